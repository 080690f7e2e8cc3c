#pragma once
// A real window, device and renderer on the headless GL driver, with
// back-buffer read-back.

#include "host/window/Window.h"
#include "platform/GraphicsDevice.h"
#include "platform/Renderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vx::test {

class GraphicsFixture : public ::testing::Test {
protected:
    void SetUp() override { open(64, 64); }
    void TearDown() override { close(); }

    void open(int width, int height)
    {
        WindowConfig config;
        config.title = "graphics test";
        config.width = width;
        config.height = height;
        config.visible = false;
        window = Window::create(config);
        ASSERT_NE(window, nullptr);
        graphics = std::make_unique<GraphicsDevice>(window.get());
        ASSERT_EQ(graphics->initDirect3D(), GFX_OK);
        ASSERT_EQ(graphics->createDevice(false, 0, 0, true, false), GFX_OK);
        renderer = std::make_unique<Renderer>(graphics.get());
        device = graphics->device();
    }

    void close()
    {
        renderer.reset();
        graphics.reset();
        window.reset();
        device = nullptr;
    }

    // The back buffer as 0xAARRGGBB words, top row first.
    std::vector<uint32_t> readBack()
    {
        GfxSurface* bb = graphics->backBuffer();
        const GfxSurfaceDesc& d = bb->desc();
        std::vector<uint32_t> out(size_t(d.width) * d.height);
        GfxLockedRect locked;
        EXPECT_EQ(bb->lockRect(locked, nullptr, LOCK_READONLY), GFX_OK);
        for (uint32_t y = 0; y < d.height; ++y)
            unpackPixels(static_cast<const uint8_t*>(locked.bits) + size_t(y) * uint32_t(locked.pitch), d.width,
                         d.format, &out[size_t(y) * d.width]);
        bb->unlockRect();
        return out;
    }

    uint32_t pixel(int x, int y)
    {
        const std::vector<uint32_t> p = readBack();
        return p[size_t(y) * size_t(graphics->screenWidth()) + size_t(x)] & 0xFFFFFFu;
    }

    std::unique_ptr<Window> window;
    std::unique_ptr<GraphicsDevice> graphics;
    std::unique_ptr<Renderer> renderer;
    GfxDevice* device = nullptr;
};

// Channel distance of two 0xRRGGBB colours.
inline int colourDistance(uint32_t a, uint32_t b)
{
    int d = 0;
    for (int s = 0; s < 24; s += 8) {
        const int x = int((a >> s) & 0xFF) - int((b >> s) & 0xFF);
        d = std::max(d, x < 0 ? -x : x);
    }
    return d;
}

} // namespace vx::test
