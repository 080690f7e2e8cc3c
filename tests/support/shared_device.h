#pragma once
// One hidden 800 x 600 window with its graphics device and renderer for a
// whole test binary: the GL libraries lose track of their allocations when
// windows come and go, so a run keeps a single one.

#include "host/fonts/FontRenderer.h"
#include "support/test_graphics.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vx::test {

// The program's font from the build's content folder, or the system copy it is made from.
inline std::string testFontFile()
{
    const std::string shipped = std::string(VOLANTRIX_CONTENT_DIR) + "/fonts/Tallowmere.ttf";
    std::error_code error;
    if (std::filesystem::is_regular_file(shipped, error))
        return shipped;
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

struct SharedDevice {
    std::unique_ptr<Window> window;
    std::unique_ptr<GraphicsDevice> graphics;
    std::unique_ptr<Renderer> renderer;
    GfxDevice* device = nullptr;
    // Made current again for each test: one with a window of its own leaves
    // its GL context current, or none once it closed.
    SDL_GLContext context = nullptr;
};

constexpr int SHARED_WIDTH = 800;
constexpr int SHARED_HEIGHT = 600;

// Kept for the life of the process, never torn down.
inline SharedDevice& sharedDevice()
{
    static SharedDevice* shared = [] {
        auto* s = new SharedDevice;
        setProgramFontFile(testFontFile());
        if (openTestGraphics("device test", SHARED_WIDTH, SHARED_HEIGHT, false, s->window, s->graphics, s->renderer)) {
            s->device = s->graphics->device();
            s->context = SDL_GL_GetCurrentContext();
        }
        return s;
    }();
    return *shared;
}

// The back buffer as 0xAARRGGBB words, top row first.
inline std::vector<uint32_t> readBackBuffer(GraphicsDevice& graphics) { return readSurfacePixels(graphics.backBuffer()); }

// A texture filled with 0xAARRGGBB texels, top row first.
inline GfxTexture* makeTexture(GfxDevice* device, uint32_t width, uint32_t height, const std::vector<uint32_t>& texels)
{
    GfxTexture* texture = nullptr;
    if (gfxFailed(device->createTexture(width, height, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &texture)))
        return nullptr;
    GfxLockedRect locked;
    if (gfxFailed(texture->lockRect(0, locked, nullptr, 0))) {
        texture->release();
        return nullptr;
    }
    for (uint32_t y = 0; y < height; ++y)
        packPixels(&texels[size_t(y) * width], width, FMT_A8R8G8B8,
                   static_cast<uint8_t*>(locked.bits) + size_t(y) * uint32_t(locked.pitch));
    texture->unlockRect(0);
    return texture;
}

class SharedDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SharedDevice& s = sharedDevice();
        ASSERT_NE(s.graphics, nullptr) << "no GL device";
        ASSERT_EQ(SDL_GL_MakeCurrent(s.window->sdlWindow(), s.context), 0) << SDL_GetError();
        graphics = s.graphics.get();
        renderer = s.renderer.get();
        device = s.device;
    }

    GraphicsDevice* graphics = nullptr;
    Renderer* renderer = nullptr;
    GfxDevice* device = nullptr;
};

} // namespace vx::test
