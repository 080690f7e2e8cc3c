#include "FirstScreen.h"

#include "shell/Globals.h"
#include "shell/InputDevices.h"

namespace vx {

namespace {
constexpr int KEY_ESCAPE = 1;
}

void FirstScreen::pollInput()
{
    if (!inputDevices)
        return;
    inputDevices->pollKeyboard();
    if (inputDevices->keyPressed(KEY_ESCAPE))
        done = 1;
}

} // namespace vx
