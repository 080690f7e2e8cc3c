#pragma once
// One hidden window, graphics device and renderer for the whole test program,
// made at first use and closed when the program's tests end: opening and
// closing GL windows test after test leaks inside the GL libraries.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/GraphicsFixture.h"
#include "support/test_graphics.h"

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
        if (!openTestGraphics("render test", width, height, true, window, graphics, renderer)) {
            close();
            return false;
        }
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
    std::vector<std::uint32_t> out = readSurfacePixels(surface);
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
