#include "screens/MessageScreen.h"

#include "host/input/KeyCodes.h"
#include "screens/DrawButton.h"
#include "shell/Globals.h"
#include "shell/InputDevices.h"
#include "shell/Language.h"
#include "shell/Startup.h"
#include "widgets/Button.h"
#include "widgets/TextLabel.h"

namespace vx {

MessageScreen::MessageScreen(const char* message)
{
    showCancel_ = showOk_ = showThumbs_ = false;
    backgroundFile_ = "backgroundmenu.bmp";
    text_ = message ? message : "";
    if (text_.size() > MESSAGE_LENGTH_LIMIT)
        text_.resize(MESSAGE_LENGTH_LIMIT);
}

int MessageScreen::load()
{
    if (int r = MenuScreen::load(); r != 0)
        return r;
    title_->setCaption(nullptr);
    ok_ = std::make_unique<Button>(text(44), 0.4f, 0.55f, 0.2f, 0.075f, graphicsDevice, commonTexture(TEXTURE_BUTTON),
                                   inputDevices);
    messageLabel_ = std::make_unique<TextLabel>(text_.c_str(), 0.2f, 0.1f, 0.6f, 0.5f, graphicsDevice, inputDevices);
    messageLabel_->setTextAlignment(ALIGN_CENTRE, ALIGN_CENTRE);
    panel_ = std::make_unique<ScreenElement>(0.1f, 0.1f, 0.8f, 0.6f, graphicsDevice, commonTexture(TEXTURE_BLACK),
                                             inputDevices);
    return 0;
}

void MessageScreen::unload()
{
    ok_.reset();
    messageLabel_.reset();
    panel_.reset();
    MenuScreen::unload();
}

void MessageScreen::handleInput()
{
    MenuScreen::handleInput();
    if (!inputDevices)
        return;
    if ((ok_ && ok_->wasClicked()) || inputDevices->keyPressed(KEYCODE_ESCAPE) ||
        inputDevices->keyPressed(KEYCODE_RETURN) || inputDevices->keyPressed(KEYCODE_KEYPAD_ENTER)) {
        playClickSound(clickSound);
        done = 1;
    }
}

void MessageScreen::render()
{
    MenuScreen::render();
    if (!graphicsDevice)
        return;
    if (panel_)
        panel_->drawElement(graphicsDevice, 0x99FFFFFFu);
    drawPanelFrames();
    if (ok_)
        drawButton(ok_.get());
    if (messageLabel_)
        messageLabel_->drawElement(graphicsDevice, 0xFFFFFFFFu);
}

MessageScreen::~MessageScreen() { unload(); }

} // namespace vx
