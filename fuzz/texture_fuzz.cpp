// Image files as the program turns them into textures, surfaces and canvases:
// the first four bytes choose the texture's format, size, mip chain, filter and
// colour key, the rest is the file. Anything loads or is refused, and a texture
// that loads has the size and levels asked for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "host/gfx/GfxDevice.h"
#include "host/image/TextureLoader.h"
#include "platform/Canvas.h"
#include "platform/GraphicsDevice.h"
#include "support/FuzzSupport.h"

namespace {

// The formats the program asks textures and canvases in.
const vx::GfxFormat FORMATS[] = {vx::FMT_A8R8G8B8, vx::FMT_X8R8G8B8, vx::FMT_A4R4G4B4, vx::FMT_A1R5G5B5,
                                 vx::FMT_R5G6B5,   vx::FMT_X1R5G5B5, vx::FMT_L8,       vx::FMT_A8L8};
const uint32_t FILTERS[] = {vx::IMAGE_DEFAULT, vx::FILTER_NONE, vx::FILTER_POINT, vx::FILTER_LINEAR,
                            vx::FILTER_TRIANGLE, vx::FILTER_BOX};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vx::GraphicsDevice* graphics = vx::fuzz::graphics();
    if (!graphics || size < 4)
        return 0;
    const vx::GfxFormat format = FORMATS[data[0] % std::size(FORMATS)];
    // Sizes from the file, or powers of two up to 256, as the content asks.
    const uint32_t width = data[1] & 0x80 ? vx::IMAGE_DEFAULT : 1u << (data[1] % 9);
    const uint32_t height = data[1] & 0x80 ? vx::IMAGE_DEFAULT : 1u << ((data[1] >> 4) % 9);
    const uint32_t mipLevels = data[2] % 4;
    const uint32_t filter = FILTERS[(data[2] >> 2) % std::size(FILTERS)];
    const vx::GfxColour colourKey = data[3] & 1 ? 0xFF000000u | uint32_t(data[3]) << 16 : 0;
    const std::string file = vx::fuzz::scratchFolder("texture") + "/input.img";
    vx::fuzz::writeFile(file, data + 4, size - 4);

    vx::GfxTexture* texture = nullptr;
    if (!vx::gfxFailed(vx::createTextureFromFileEx(graphics->device(), file, width, height, mipLevels, 0, format,
                                                   vx::POOL_MANAGED, filter, vx::IMAGE_DEFAULT, colourKey,
                                                   &texture))) {
        vx::GfxSurfaceDesc top;
        if (!texture || vx::gfxFailed(texture->getLevelDesc(0, top)) ||
            (width != vx::IMAGE_DEFAULT && top.width != width) || (height != vx::IMAGE_DEFAULT && top.height != height))
            std::abort();
        for (uint32_t level = 0; level < texture->levelCount(); ++level) {
            vx::GfxLockedRect locked;
            if (vx::gfxFailed(texture->lockRect(level, locked, nullptr, 0)))
                std::abort();
            texture->unlockRect(level);
        }
        texture->release();
    }

    vx::Canvas* canvas = nullptr;
    if (!vx::gfxFailed(vx::createCanvasFromBitmap(&canvas, graphics, file))) {
        if (!vx::gfxFailed(canvas->lockCanvas())) {
            canvas->getPixel(0, 0);
            canvas->getPixel(canvas->canvasWidth() - 1, canvas->canvasHeight() - 1);
            canvas->unlockCanvas();
        }
        delete canvas;
    }
    return 0;
}
