/*
 * Fills textures and surfaces from images and builds their mip chains. An image file is loaded as
 * 32-bit texels, resized, colour-keyed and then packed row by row into a locked level or surface
 * in its own format. The texture path writes level 0 first and derives the smaller levels from it
 * through filterTexture. Failures come back as result codes, and a texture is handed out only
 * after its levels are written.
 */
#include "host/image/TextureLoader.h"

#include <algorithm>
#include <cstring>

namespace vx {

namespace {

// Resizes by nearest texel for FILTER_NONE and FILTER_POINT and by averaging for any other filter
// value, so linear, triangle and box give the same result here.
Image scaled(const Image& in, uint32_t w, uint32_t h, uint32_t filter)
{
    if (in.width == w && in.height == h)
        return in;
    Image out;
    out.width = w;
    out.height = h;
    out.pixels.resize(uint64_t(w) * h);
    const bool point = filter == FILTER_POINT || filter == FILTER_NONE;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            if (point) {
                // The 64-bit product keeps x * in.width from wrapping before the division. From 4
                // columns to 2, columns 0 and 1 take source columns 0 and 2.
                const uint32_t sx = uint32_t(uint64_t(x) * in.width / w), sy = uint32_t(uint64_t(y) * in.height / h);
                out.pixels[uint64_t(y) * w + x] = in.pixels[uint64_t(sy) * in.width + sx];
                continue;
            }
            // Average of the source texels under this destination texel.
            const uint32_t x0 = uint32_t(uint64_t(x) * in.width / w), y0 = uint32_t(uint64_t(y) * in.height / h);
            // The span holds at least one texel, so enlarging still has something to average and n
            // below is never 0. Shrinking 5 columns to 2 gives the spans 0..1 and 2..4, which use
            // each source column once.
            const uint32_t x1 = std::max(x0 + 1, uint32_t(uint64_t(x + 1) * in.width / w));
            const uint32_t y1 = std::max(y0 + 1, uint32_t(uint64_t(y + 1) * in.height / h));
            uint64_t sum[4] = {};
            for (uint32_t sy = y0; sy < y1; ++sy)
                for (uint32_t sx = x0; sx < x1; ++sx) {
                    const uint32_t c = in.pixels[uint64_t(sy) * in.width + sx];
                    for (int k = 0; k < 4; ++k)
                        sum[k] += (c >> (8 * k)) & 0xFF;
                }
            const uint64_t n = uint64_t(x1 - x0) * (y1 - y0);
            uint32_t c = 0;
            // Adding n / 2 rounds to nearest: four texels whose channel sums to 10 give (10 + 2) /
            // 4 = 3.
            for (int k = 0; k < 4; ++k)
                c |= uint32_t((sum[k] + n / 2) / n) << (8 * k);
            out.pixels[uint64_t(y) * w + x] = c;
        }
    return out;
}

void applyColourKey(Image& image, GfxColour key)
{
    if (key == 0)
        return;
    for (uint32_t& c : image.pixels)
        if (c == key)
            c = 0;
}

// The image must have the level's size, which the callers arrange by creating the texture from it
// or scaling it to the level.
GfxResult writeLevel(GfxTexture* texture, uint32_t level, const Image& image, GfxFormat format)
{
    GfxLockedRect locked;
    GfxResult r = texture->lockRect(level, locked, nullptr, 0);
    if (gfxFailed(r))
        return r;
    // Rows start pitch bytes apart, which can be more than a packed row takes, so each row is
    // placed on its own.
    for (uint32_t y = 0; y < image.height; ++y)
        packPixels(&image.pixels[uint64_t(y) * image.width], image.width, format,
                   static_cast<uint8_t*>(locked.bits) + uint64_t(y) * uint32_t(locked.pitch));
    return texture->unlockRect(level);
}

// The outcome goes to r. After a failed description or lock the image is empty, so r has to be
// checked before the texels are used.
Image readLevel(GfxTexture* texture, uint32_t level, GfxFormat format, GfxResult& r)
{
    Image image;
    GfxSurfaceDesc d;
    r = texture->getLevelDesc(level, d);
    if (gfxFailed(r))
        return image;
    GfxLockedRect locked;
    r = texture->lockRect(level, locked, nullptr, LOCK_READONLY);
    if (gfxFailed(r))
        return image;
    image.width = d.width;
    image.height = d.height;
    image.pixels.resize(uint64_t(d.width) * d.height);
    for (uint32_t y = 0; y < d.height; ++y)
        unpackPixels(static_cast<const uint8_t*>(locked.bits) + uint64_t(y) * uint32_t(locked.pitch), d.width, format,
                     &image.pixels[uint64_t(y) * d.width]);
    r = texture->unlockRect(level);
    return image;
}

} // namespace

GfxResult createTextureFromImage(GfxDevice* device, const Image& image, uint32_t mipLevels, GfxFormat format,
                                 GfxPool pool, GfxTexture** texture)
{
    if (!device || !texture || image.width == 0 || image.height == 0)
        return GFXERR_INVALIDCALL;
    GfxTexture* t = nullptr;
    GfxResult r = device->createTexture(image.width, image.height, mipLevels, 0, format, pool, &t);
    if (gfxFailed(r))
        return r;
    r = writeLevel(t, 0, image, format);
    if (!gfxFailed(r) && t->levelCount() > 1)
        r = filterTexture(t, 0, FILTER_BOX);
    // The new texture is still owned here, so a failed fill releases it and leaves the caller's
    // pointer unwritten.
    if (gfxFailed(r)) {
        t->release();
        return r;
    }
    *texture = t;
    return GFX_OK;
}

GfxResult createTextureFromFileEx(GfxDevice* device, const std::string& fileName, uint32_t width, uint32_t height,
                                  uint32_t mipLevels, uint32_t usage, GfxFormat format, GfxPool pool, uint32_t filter,
                                  uint32_t, GfxColour colourKey, GfxTexture** texture)
{
    if (!device || !texture || (usage & USAGE_RENDERTARGET))
        return GFXERR_INVALIDCALL;
    Image image;
    GfxResult r = loadImageFile(fileName, image);
    if (gfxFailed(r))
        return r;
    const uint32_t w = width == 0 || width == IMAGE_DEFAULT ? image.width : width;
    const uint32_t h = height == 0 || height == IMAGE_DEFAULT ? image.height : height;
    // Checked once the defaults are resolved, so the limit also covers sizes taken from the file,
    // and before scaled allocates w * h texels.
    if (w > MAX_IMAGE_EDGE || h > MAX_IMAGE_EDGE)
        return GFXERR_INVALIDCALL;
    image = scaled(image, w, h, filter == IMAGE_DEFAULT ? FILTER_TRIANGLE : filter);
    applyColourKey(image, colourKey);
    if (format == FMT_UNKNOWN)
        format = FMT_A8R8G8B8;
    return createTextureFromImage(device, image, mipLevels == IMAGE_DEFAULT ? 0 : mipLevels, format, pool, texture);
}

GfxResult loadSurfaceFromImage(GfxSurface* surface, const Image& source, uint32_t filter, GfxColour colourKey)
{
    if (!surface || source.width == 0)
        return GFXERR_INVALIDCALL;
    const GfxSurfaceDesc& d = surface->desc();
    // Works on a copy, because the colour key changes texels and source belongs to the caller.
    Image image = filter == FILTER_NONE ? source : scaled(source, d.width, d.height, filter);
    applyColourKey(image, colourKey);
    GfxLockedRect locked;
    GfxResult r = surface->lockRect(locked, nullptr, 0);
    if (gfxFailed(r))
        return r;
    // An unscaled image can differ from the surface in size, so only the shared part is copied:
    // 100 x 50 texels on a 64 x 64 surface write 64 x 50.
    const uint32_t w = std::min(image.width, d.width), h = std::min(image.height, d.height);
    for (uint32_t y = 0; y < h; ++y)
        packPixels(&image.pixels[uint64_t(y) * image.width], w, d.format,
                   static_cast<uint8_t*>(locked.bits) + uint64_t(y) * uint32_t(locked.pitch));
    return surface->unlockRect();
}

GfxResult loadSurfaceFromFile(GfxSurface* surface, const std::string& fileName, uint32_t filter, GfxColour colourKey)
{
    if (!surface)
        return GFXERR_INVALIDCALL;
    Image image;
    const GfxResult r = loadImageFile(fileName, image);
    if (gfxFailed(r))
        return r;
    return loadSurfaceFromImage(surface, image, filter == IMAGE_DEFAULT ? FILTER_TRIANGLE : filter, colourKey);
}

// Reads back only the source level. Each further level is scaled from the image kept in memory,
// not from packed texels, so the rounding of a coarse format does not build up down the chain. The
// last argument is not used.
GfxResult filterTexture(GfxTexture* texture, uint32_t sourceLevel, uint32_t)
{
    if (!texture || sourceLevel >= texture->levelCount())
        return GFXERR_INVALIDCALL;
    GfxSurfaceDesc d;
    texture->getLevelDesc(0, d);
    GfxResult r = GFX_OK;
    Image above = readLevel(texture, sourceLevel, d.format, r);
    // A failed read or write ends the loop and r carries it out. If sourceLevel is the last level,
    // nothing is written.
    for (uint32_t level = sourceLevel + 1; level < texture->levelCount() && !gfxFailed(r); ++level) {
        GfxSurfaceDesc ld;
        texture->getLevelDesc(level, ld);
        above = scaled(above, ld.width, ld.height, FILTER_BOX);
        r = writeLevel(texture, level, above, d.format);
    }
    return r;
}

} // namespace vx
