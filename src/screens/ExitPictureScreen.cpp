#include "screens/ExitPictureScreen.h"

#include "host/input/KeyCodes.h"
#include "screens/DeadlineEventSource.h"
#include "screens/PageClock.h"
#include "shell/Globals.h"
#include "shell/InputDevices.h"
#include "widgets/TextLabel.h"

namespace vx {

ExitPictureScreen::ExitPictureScreen()
{
    showCancel_ = showOk_ = showThumbs_ = saysViewerFailures_ = false;
    backgroundFile_ = "backgrounddemo.bmp";
    quitBlocked = 1;
}

// A picture that never showed (its load failed) must not leave close requests blocked.
ExitPictureScreen::~ExitPictureScreen() { quitBlocked = 0; }

int ExitPictureScreen::load()
{
    if (int r = MenuScreen::load(); r != 0)
        return r;
    title_->setCaption(nullptr);
    startTime_ = pageMillis();
    return 0;
}

void ExitPictureScreen::finish()
{
    done = 1;
    quitBlocked = 0;
    quitRequested = 1;
}

int ExitPictureScreen::run()
{
    DeadlineEventSource deadline(pageMillis() + displayTime_, [this] { finish(); });
    pollInput();
    pollInput();
    MenuScreen::run();
    pollInput();
    pollInput();
    return result;
}

void ExitPictureScreen::pollInput()
{
    MenuScreen::pollInput();
    // A key counts as pressed only when it went down between these two reads,
    // so a key held from the menu does not skip the picture.
    MenuScreen::pollInput();
}

void ExitPictureScreen::handleInput()
{
    MenuScreen::handleInput();
    if (inputDevices && inputDevices->keyPressed(KEYCODE_ESCAPE))
        done = 1;
}

void ExitPictureScreen::update()
{
    MenuScreen::update();
    if (pageMillis() - startTime_ >= displayTime_)
        finish();
}

} // namespace vx
