#pragma once
// One hidden window, graphics device and renderer for the whole test program,
// made at first use and closed when the program's tests end: opening and
// closing GL windows test after test leaks inside the GL libraries.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "host/gfx/GfxDevice.h"
#include "host/window/Window.h"
#include "platform/GraphicsDevice.h"
#include "platform/GraphicsFixture.h"
#include "platform/Renderer.h"

namespace vx::test {

struct SharedGraphics {
    std::unique_ptr<Window> window;
    std::unique_ptr<GraphicsDevice> graphics;
    std::unique_ptr<Renderer> renderer;

    static SharedGraphics& instance()
    {
        static SharedGraphics shared;
        return shared;
    }

    // False when no device could be made; the window stays as first opened.
    bool open(int width, int height)
    {
        if (renderer)
            return true;
        WindowConfig config;
        config.title = "render test";
        config.width = width;
        config.height = height;
        config.visible = false;
        window = Window::create(config);
        if (!window)
            return false;
        graphics = std::make_unique<GraphicsDevice>(window.get());
        if (graphics->initDirect3D() != GFX_OK || graphics->createDevice(false, 0, 0, true, false) != GFX_OK) {
            close();
            return false;
        }
        renderer = std::make_unique<Renderer>(graphics.get());
        return true;
    }

    void close()
    {
        renderer.reset();
        graphics.reset();
        window.reset();
    }

    std::vector<std::uint32_t> readBack() const;
};

// A surface as 0xRRGGBB words, top row first.
inline std::vector<std::uint32_t> readSurface(GfxSurface* surface)
{
    const GfxSurfaceDesc& d = surface->desc();
    std::vector<std::uint32_t> out(std::size_t(d.width) * d.height);
    GfxLockedRect locked;
    EXPECT_EQ(surface->lockRect(locked, nullptr, LOCK_READONLY), GFX_OK);
    for (std::uint32_t y = 0; y < d.height; ++y)
        unpackPixels(static_cast<const std::uint8_t*>(locked.bits) + std::size_t(y) * std::uint32_t(locked.pitch),
                     d.width, d.format, &out[std::size_t(y) * d.width]);
    surface->unlockRect();
    for (std::uint32_t& p : out)
        p &= 0xFFFFFFu;
    return out;
}

inline std::vector<std::uint32_t> SharedGraphics::readBack() const { return readSurface(graphics->backBuffer()); }

class SharedGraphicsEnvironment : public ::testing::Environment {
public:
    void TearDown() override { SharedGraphics::instance().close(); }
};

inline const ::testing::Environment* const sharedGraphicsEnvironment =
    ::testing::AddGlobalTestEnvironment(new SharedGraphicsEnvironment);

} // namespace vx::test
