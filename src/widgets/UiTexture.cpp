/*
 * Loads an image file into a texture and wraps it in an object that holds one reference to it and
 * remembers the size of its top level. createUiTexture picks the format and goes through
 * createUiTextureWithFormat, which builds the wrapper only once the load has succeeded.
 */
#include "widgets/UiTexture.h"

#include "host/image/TextureLoader.h"
#include "platform/GraphicsDevice.h"
#include "platform/Renderer.h"

namespace vx {

UiTexture::UiTexture(GfxTexture* texture, GfxDevice* device) : texture_(texture), device_(device)
{
    GfxSurfaceDesc desc;
    // Without a texture or a description both sizes stay 0.
    if (texture_ && !gfxFailed(texture_->getLevelDesc(0, desc))) {
        height_ = int(desc.height);
        width_ = int(desc.width);
    }
}

UiTexture::~UiTexture()
{
    if (texture_)
        texture_->release();
    texture_ = nullptr;
}

GfxResult createUiTexture(UiTexture** out, GraphicsDevice* graphicsDevice, const std::string& fileName)
{
    return createUiTextureWithFormat(out, graphicsDevice, fileName, chooseTextureFormat(graphicsDevice), 0);
}

// The caller owns the object in *out; deleting it releases the texture.
GfxResult createUiTextureWithFormat(UiTexture** out, GraphicsDevice* graphicsDevice, const std::string& fileName,
                                    GfxFormat format, uint32_t mipLevels)
{
    GfxDevice* device = graphicsDevice->device();
    GfxTexture* texture = nullptr;
    const GfxResult r = createTextureFromFileEx(device, fileName, IMAGE_DEFAULT, IMAGE_DEFAULT, mipLevels, 0, format,
                                                POOL_MANAGED, IMAGE_DEFAULT, IMAGE_DEFAULT, 0, &texture);
    if (gfxFailed(r))
        return r;
    *out = new UiTexture(texture, device);
    return GFX_OK;
}

} // namespace vx
