#pragma once
// A hidden window with a windowed device and renderer on the headless GL
// driver, and pixel read-back from what it renders.

#include "host/gfx/GfxDevice.h"
#include "host/window/Window.h"
#include "platform/GraphicsDevice.h"
#include "platform/Renderer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vx::test {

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
    if (!window)
        return false;
    graphics = std::make_unique<GraphicsDevice>(window.get());
    if (gfxFailed(graphics->initDirect3D()) || gfxFailed(graphics->createDevice(false, 0, 0, true, false))) {
        graphics.reset();
        return false;
    }
    renderer = std::make_unique<Renderer>(graphics.get());
    return true;
}

// The surface as 0xAARRGGBB words, top row first.
inline std::vector<std::uint32_t> readSurfacePixels(GfxSurface* surface)
{
    const GfxSurfaceDesc& d = surface->desc();
    std::vector<std::uint32_t> out(std::size_t(d.width) * d.height);
    GfxLockedRect locked;
    EXPECT_EQ(surface->lockRect(locked, nullptr, LOCK_READONLY), GFX_OK);
    for (std::uint32_t y = 0; y < d.height; ++y)
        unpackPixels(static_cast<const std::uint8_t*>(locked.bits) + std::size_t(y) * std::uint32_t(locked.pitch),
                     d.width, d.format, &out[std::size_t(y) * d.width]);
    surface->unlockRect();
    return out;
}

} // namespace vx::test
