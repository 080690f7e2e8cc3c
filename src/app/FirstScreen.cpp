/*
 * Polls the keyboard, setting done on Escape, and clears the target to opaque black on each
 * render; either step is skipped while its device pointer is null.
 */
#include "FirstScreen.h"

#include "shell/Globals.h"
#include "platform/GraphicsDevice.h"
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

void FirstScreen::render()
{
    if (graphicsDevice)
        graphicsDevice->clearTarget(0xFF000000);
}

} // namespace vx
