/*
 * Shows a question with a keep and a revert button, and ends with the result of a click, Escape or
 * the time-out. The time-out is watched twice: update() catches it while frames run, and the event
 * source installed by run() catches it while the frame loop waits for window messages. Both set
 * result 0 and done, so it does not matter which of them acts.
 */
#include "screens/DisplayModeConfirmScreen.h"

#include "host/input/KeyCodes.h"
#include "screens/DeadlineEventSource.h"
#include "screens/DrawButton.h"
#include "screens/MessageScreen.h"
#include "screens/PageClock.h"
#include "shell/Globals.h"
#include "shell/InputDevices.h"
#include "shell/Language.h"
#include "shell/Startup.h"
#include "widgets/Button.h"
#include "widgets/TextLabel.h"

namespace vx {

DisplayModeConfirmScreen::DisplayModeConfirmScreen(const char* message, uint32_t timeoutMs) : timeout_(timeoutMs)
{
    showCancel_ = showOk_ = showThumbs_ = saysViewerFailures_ = false;
    backgroundFile_ = "backgroundmenu.bmp";
    text_ = messageText(message);
}

int DisplayModeConfirmScreen::load()
{
    if (int r = MenuScreen::load(); r != 0)
        return r;
    title_->setCaption(nullptr);
    keep_ = std::make_unique<Button>(text(18), 0.6f, 0.5f, 0.2f, 0.075f, graphicsDevice,
                                     commonTexture(TEXTURE_BUTTON), inputDevices);
    revert_ = std::make_unique<Button>(text(216), 0.2f, 0.5f, 0.2f, 0.075f, graphicsDevice,
                                       commonTexture(TEXTURE_BUTTON), inputDevices);
    createMessagePanel(text_, messageLabel_, panel_);
    // Taken after the widgets are built, so elapsed_ leaves out the time spent loading.
    startTime_ = pageMillis();
    elapsed_ = 0;
    return 0;
}

void DisplayModeConfirmScreen::unload()
{
    revert_.reset();
    keep_.reset();
    messageLabel_.reset();
    panel_.reset();
    MenuScreen::unload();
}

int DisplayModeConfirmScreen::run()
{
    // Time runs from the start of the question, also behind a minimised window.
    DeadlineEventSource deadline(pageMillis() + timeout_ + 1, [this] {
        result = 0;
        done = 1;
    });
    return MenuScreen::run();
}

void DisplayModeConfirmScreen::handleInput()
{
    MenuScreen::handleInput();
    // Keep is tested first, so it wins if both buttons report a click in the same pass.
    if (keep_ && keep_->wasClicked()) {
        playClickSound(clickSound);
        result = 1;
        done = 1;
    } else if ((revert_ && revert_->wasClicked()) || (inputDevices && inputDevices->keyPressed(KEYCODE_ESCAPE))) {
        playClickSound(clickSound);
        result = 0;
        done = 1;
    }
}

void DisplayModeConfirmScreen::update()
{
    MenuScreen::update();
    // Unsigned subtraction stays right when the millisecond counter wraps between the two
    // readings.
    elapsed_ = pageMillis() - startTime_;
    // Strictly greater, to match the + 1 in run(): with a time-out of 10000 both act from 10001 ms
    // on, each counted from its own start.
    if (elapsed_ > timeout_) {
        result = 0;
        done = 1;
    }
}

void DisplayModeConfirmScreen::render()
{
    MenuScreen::render();
    if (!graphicsDevice)
        return;
    drawMessagePanel(panel_.get());
    if (revert_)
        drawButton(revert_.get());
    if (keep_)
        drawButton(keep_.get());
    if (messageLabel_)
        messageLabel_->drawElement(graphicsDevice, 0xFFFFFFFFu);
}

DisplayModeConfirmScreen::~DisplayModeConfirmScreen() { unload(); }

} // namespace vx
