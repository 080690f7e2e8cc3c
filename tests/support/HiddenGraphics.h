#pragma once
// A hidden window with a windowed device and renderer on the headless GL
// driver, for the tests and the fuzz targets (no test framework needed).

#include "host/gfx/GfxDevice.h"
#include "host/window/Window.h"
#include "platform/GraphicsDevice.h"
#include "platform/Renderer.h"

#include <memory>

namespace vx::test {

// A windowed device and renderer with the window's client size; false when
// the device cannot be made.
inline bool openTestDevice(Window* window, std::unique_ptr<GraphicsDevice>& graphics, std::unique_ptr<Renderer>& renderer)
{
    graphics = std::make_unique<GraphicsDevice>(window);
    if (gfxFailed(graphics->initDirect3D()) || gfxFailed(graphics->createDevice(false, 0, 0, true, false))) {
        graphics.reset();
        return false;
    }
    renderer = std::make_unique<Renderer>(graphics.get());
    return true;
}

// False when the window or the device cannot be made; a window that opened is kept.
inline bool openTestGraphics(const char* title, int width, int height, bool resizable, std::unique_ptr<Window>& window,
                             std::unique_ptr<GraphicsDevice>& graphics, std::unique_ptr<Renderer>& renderer)
{
    WindowConfig config;
    config.title = title;
    config.width = width;
    config.height = height;
    config.visible = false;
    config.resizable = resizable;
    window = Window::create(config);
    return window && openTestDevice(window.get(), graphics, renderer);
}

} // namespace vx::test
