#pragma once
// A real window, device and renderer on the headless GL driver, with
// back-buffer read-back.

#include "support/test_graphics.h"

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
        ASSERT_TRUE(openTestGraphics("graphics test", width, height, true, window, graphics, renderer));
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
    std::vector<uint32_t> readBack() { return readSurfacePixels(graphics->backBuffer()); }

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
