#pragma once
// Textures and surfaces filled from image files, with the utility library's
// filter choices.

#include "host/gfx/GfxDevice.h"
#include "host/image/ImageFile.h"

#include <string>

namespace vx {

constexpr uint32_t IMAGE_DEFAULT = 0xFFFFFFFFu; // size from the file, default filter
constexpr uint32_t FILTER_NONE = 1;
constexpr uint32_t FILTER_POINT = 2;
constexpr uint32_t FILTER_LINEAR = 3;
constexpr uint32_t FILTER_TRIANGLE = 4;
constexpr uint32_t FILTER_BOX = 5;

// width/height 0 or IMAGE_DEFAULT take the file's size; mipLevels 0 makes a
// full chain, each level filtered from the one above. colourKey 0 means none;
// otherwise texels of that colour (alpha included) become transparent black.
GfxResult createTextureFromFileEx(GfxDevice* device, const std::string& fileName, uint32_t width, uint32_t height,
                                  uint32_t mipLevels, uint32_t usage, GfxFormat format, GfxPool pool, uint32_t filter,
                                  uint32_t mipFilter, GfxColour colourKey, GfxTexture** texture);
GfxResult createTextureFromImage(GfxDevice* device, const Image& image, uint32_t mipLevels, GfxFormat format,
                                 GfxPool pool, GfxTexture** texture);

// Fills the whole surface. FILTER_NONE copies texel for texel (what lies
// outside the image stays untouched); other filters scale the image to fit.
GfxResult loadSurfaceFromFile(GfxSurface* surface, const std::string& fileName, uint32_t filter, GfxColour colourKey);
GfxResult loadSurfaceFromImage(GfxSurface* surface, const Image& image, uint32_t filter, GfxColour colourKey);

// Recomputes every level below sourceLevel from the level above it (2 x 2 box).
GfxResult filterTexture(GfxTexture* texture, uint32_t sourceLevel, uint32_t filter);

} // namespace vx
