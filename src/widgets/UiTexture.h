#pragma once
// The image of a screen element: a texture of its own (not shared through the
// renderer's cache), with the size of its top level.

#include "host/gfx/GfxDevice.h"

#include <string>

namespace vx {

class GraphicsDevice;

class UiTexture {
public:
    // Takes the texture's reference.
    UiTexture(GfxTexture* texture, GfxDevice* device);
    virtual ~UiTexture();
    UiTexture(const UiTexture&) = delete;
    UiTexture& operator=(const UiTexture&) = delete;

    GfxTexture* const* texturePointer() const { return &texture_; }
    GfxTexture* texture() const { return texture_; }
    int textureWidth() const { return width_; }
    int textureHeight() const { return height_; }

private:
    GfxTexture* texture_;
    GfxDevice* device_;
    int height_ = 0, width_ = 0;
};

// A full mip chain in the renderer's preferred format. On failure the
// loader's code is returned and *out is left as it was.
GfxResult createUiTexture(UiTexture** out, GraphicsDevice* graphicsDevice, const std::string& fileName);
GfxResult createUiTextureWithFormat(UiTexture** out, GraphicsDevice* graphicsDevice, const std::string& fileName,
                                    GfxFormat format, uint32_t mipLevels);

} // namespace vx
