/*
 * Keeps a bounded copy of one text and shows it until it is dismissed. The constructor stores the
 * copy, load builds the panel and label from it, and handleInput ends the page by setting done.
 * The widgets exist only between load and unload, so input and drawing test for them first.
 */
#include "screens/MessageScreen.h"

#include "screens/DrawButton.h"
#include "shell/Globals.h"
#include "shell/InputDevices.h"
#include "shell/Language.h"
#include "shell/Startup.h"
#include "widgets/Button.h"
#include "widgets/TextLabel.h"

namespace vx {

std::string messageText(const char* message)
{
    // A null message becomes an empty text, because a std::string must not be built from null.
    std::string copy = message ? message : "";
    // The limit counts bytes: 1030 are cut to the first 1023.
    if (copy.size() > MESSAGE_LENGTH_LIMIT)
        copy.resize(MESSAGE_LENGTH_LIMIT);
    return copy;
}

MessageScreen::MessageScreen(const char* message)
{
    // The base page's buttons stay off; load makes this page's own ok_.
    showCancel_ = showOk_ = showThumbs_ = saysViewerFailures_ = false;
    backgroundFile_ = "backgroundmenu.bmp";
    text_ = messageText(message);
}

int MessageScreen::load()
{
    if (int r = MenuScreen::load(); r != 0)
        return r;
    title_->setCaption(nullptr);
    ok_ = std::make_unique<Button>(text(44), 0.4f, 0.55f, 0.2f, 0.075f, graphicsDevice, commonTexture(TEXTURE_BUTTON),
                                   inputDevices);
    createMessagePanel(text_, messageLabel_, panel_);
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
    if ((ok_ && ok_->wasClicked()) || closeKeyPressed()) {
        playClickSound(clickSound);
        done = 1;
    }
}

void MessageScreen::render()
{
    MenuScreen::render();
    if (!graphicsDevice)
        return;
    drawMessagePanel(panel_.get());
    if (ok_)
        drawButton(ok_.get());
    if (messageLabel_)
        messageLabel_->drawElement(graphicsDevice, 0xFFFFFFFFu);
}

MessageScreen::~MessageScreen() { unload(); }

} // namespace vx
