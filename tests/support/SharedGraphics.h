#pragma once
// One hidden window, graphics device and renderer for the whole test program,
// made at first use and closed when the program's tests end: opening and
// closing GL windows test after test leaks inside the GL libraries.

#include <SDL.h>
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
    // A fixture with a window of its own leaves its GL context current, or
    // none once it closed: each use makes this device's context current again.
    SDL_GLContext context = nullptr;

    static SharedGraphics& instance()
    {
        static SharedGraphics shared;
        return shared;
    }

    // A device whose back buffer has the given size; false when none could
    // be made. Another size keeps the window and makes the device anew for
    // its new client size, as the program does after a resize.
    bool open(int width, int height)
    {
        if (renderer && graphics->screenWidth() == width && graphics->screenHeight() == height)
            return SDL_GL_MakeCurrent(window->sdlWindow(), context) == 0;
        bool opened = false;
        if (window) {
            renderer.reset();
            graphics.reset();
            window->setClientSize(width, height);
            opened = openTestDevice(window.get(), graphics, renderer);
        } else {
            opened = openTestGraphics("render test", width, height, true, window, graphics, renderer);
        }
        if (!opened)
            close();
        context = opened ? SDL_GL_GetCurrentContext() : nullptr;
        return opened;
    }

    void close()
    {
        context = nullptr;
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
