/*
 * Reads and draws pixels directly in the memory of a 16-bit or 32-bit surface. The bits pointer
 * and pitch come from lockCanvas; without a lock, drawing does nothing and getPixel returns 0. The
 * current colour is stored already packed for the surface format, so the drawing methods copy it
 * without converting. The two creating functions load an image into a new surface and hand it to a
 * canvas, which releases it on destruction.
 */
#include "platform/Canvas.h"

#include "host/image/TextureLoader.h"
#include "platform/GraphicsDevice.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vx {

namespace {

bool is32Bit(GfxFormat f) { return f == FMT_A8R8G8B8 || f == FMT_X8R8G8B8; }
bool is16Bit(GfxFormat f) { return f == FMT_R5G6B5 || f == FMT_X1R5G5B5; }

// The single-precision factors nearest 255/31 and 255/63, both a little
// below: the products are taken in double, so a full channel reads 254.
constexpr float FIVE_BIT_SCALE = 8.225806f;
constexpr float SIX_BIT_SCALE = 4.047619f;

// Cuts off the fraction: a five-bit 16 gives 131.6 and so 131.
uint32_t expandChannel(uint32_t v, float scale) { return uint32_t(double(v) * double(scale)); }

} // namespace

// Takes over the caller's reference to the surface, which the destructor releases. A null surface
// is accepted, and locking then reports an invalid call.
Canvas::Canvas(GfxSurface* surface, GfxDevice* device) : surface_(surface), device_(device)
{
    if (surface_) {
        GfxSurfaceDesc desc;
        surface_->getDesc(desc);
        width_ = int(desc.width);
        height_ = int(desc.height);
        format_ = desc.format;
    }
}

Canvas::~Canvas()
{
    if (surface_)
        surface_->release();
    surface_ = nullptr;
}

// 0 marks a format the drawing methods can't write; they test for it and return.
int Canvas::bytesPerPixel() const { return is32Bit(format_) ? 4 : is16Bit(format_) ? 2 : 0; }

GfxResult Canvas::lockCanvas()
{
    if (!surface_)
        return GFXERR_INVALIDCALL;
    GfxLockedRect locked;
    const GfxResult r = surface_->lockRect(locked, nullptr, 0);
    if (gfxFailed(r))
        return r;
    pitch_ = locked.pitch;
    bits_ = static_cast<uint8_t*>(locked.bits);
    return GFX_OK;
}

GfxResult Canvas::unlockCanvas()
{
    if (!surface_)
        return GFXERR_INVALIDCALL;
    const GfxResult r = surface_->unlockRect();
    // The pointer is dropped only when the unlock succeeded, after which drawing is again without
    // effect.
    if (!gfxFailed(r))
        bits_ = nullptr;
    return r;
}

void Canvas::setColourArgb(int alpha, int red, int green, int blue)
{
    // Only the low eight bits count, so values wrap instead of being clamped: 256 becomes 0 and -1
    // becomes 255.
    const uint32_t a = uint32_t(alpha) & 0xFF, r = uint32_t(red) & 0xFF, g = uint32_t(green) & 0xFF,
                   b = uint32_t(blue) & 0xFF;
    // Packs by dropping low bits. Red 255, green 128, blue 8 in FMT_R5G6B5 give 0xF800 | 0x0400 |
    // 0x0001 = 0xFC01. The 16-bit formats drop alpha, and in any other format the stored colour
    // stays as it was.
    if (is32Bit(format_))
        colour_ = a << 24 | r << 16 | g << 8 | b;
    else if (format_ == FMT_R5G6B5)
        colour_ = (r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3;
    else if (format_ == FMT_X1R5G5B5)
        colour_ = (r & 0xF8) << 7 | (g & 0xF8) << 2 | b >> 3;
}

void Canvas::setColour(GfxColour c) { setColourArgb(int(c >> 24), redOf(c), greenOf(c), blueOf(c)); }

GfxColour Canvas::getPixel(int x, int y) const
{
    if (!bits_ || x < 0 || y < 0 || x >= width_ || y >= height_)
        return 0;
    const uint8_t* p = bits_ + ptrdiff_t(y) * pitch_;
    if (is32Bit(format_)) {
        uint32_t w;
        std::memcpy(&w, p + size_t(x) * 4, 4);
        // Returned as stored, including the top byte, whereas a 16-bit pixel comes back with a top
        // byte of 0.
        return w;
    }
    if (!is16Bit(format_))
        return 0;
    uint16_t w;
    std::memcpy(&w, p + size_t(x) * 2, 2);
    uint32_t r, g, b;
    // Reading doesn't undo packing exactly: 0xFC01 holds 31, 32 and 1, which expand to 254, 129
    // and 8.
    if (format_ == FMT_R5G6B5) {
        r = expandChannel(w >> 11 & 31, FIVE_BIT_SCALE);
        g = expandChannel(w >> 5 & 63, SIX_BIT_SCALE);
    } else {
        r = expandChannel(w >> 10 & 31, FIVE_BIT_SCALE);
        g = expandChannel(w >> 5 & 31, FIVE_BIT_SCALE);
    }
    b = expandChannel(w & 31u, FIVE_BIT_SCALE);
    return r << 16 | g << 8 | b;
}

// Clips to the surface but tests neither the lock nor the format. Callers must have done both,
// since any format that isn't 32-bit is written as two bytes a pixel.
void Canvas::plot(int x, int y)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    uint8_t* p = bits_ + ptrdiff_t(y) * pitch_;
    if (is32Bit(format_)) {
        std::memcpy(p + size_t(x) * 4, &colour_, 4);
    } else {
        const uint16_t w = uint16_t(colour_);
        std::memcpy(p + size_t(x) * 2, &w, 2);
    }
}

// Columns x0 to x1 of row y, clipped.
void Canvas::fillSpan(int x0, int x1, int y)
{
    if (y < 0 || y >= height_)
        return;
    // A span wholly outside the surface ends with x0 greater than x1, and then none of the stores
    // below run.
    x0 = std::max(x0, 0);
    x1 = std::min(x1, width_ - 1);
    uint8_t* p = bits_ + ptrdiff_t(y) * pitch_;
    if (is32Bit(format_)) {
        for (int x = x0; x <= x1; ++x)
            std::memcpy(p + size_t(x) * 4, &colour_, 4);
        return;
    }
    // Two pixels a store, the colour in both halves; an odd end pixel singly.
    const uint16_t w = uint16_t(colour_);
    // Both halves are equal, so the byte order of the machine doesn't matter. Columns 3 to 7 are
    // written as 3-4 and 5-6 in pairs and 7 alone.
    const uint32_t pair = uint32_t(w) | uint32_t(w) << 16;
    int x = x0;
    for (; x + 1 <= x1; x += 2)
        std::memcpy(p + size_t(x) * 2, &pair, 4);
    if (x == x1)
        std::memcpy(p + size_t(x) * 2, &w, 2);
}

void Canvas::drawLine(int x0, int y0, int x1, int y1)
{
    if (!bits_ || bytesPerPixel() == 0)
        return;
    // The longer axis moves at every step and e decides when the other one follows. From (0,0) to
    // (4,2) the pixels are (0,0), (1,1), (2,1), (3,2), (4,2).
    const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const int sx = x1 > x0 ? 1 : -1, sy = y1 > y0 ? 1 : -1;
    int x = x0, y = y0, e = 0;
    // Both branches step the minor axis as soon as the error turns positive,
    // so each ends on its end pixel and a line and its transpose plot
    // transposed pixels.
    if (dx > dy) {
        for (int i = 0; i <= dx; ++i) {
            e += dy;
            plot(x, y);
            x += sx;
            if (e > 0) {
                e -= dx;
                y += sy;
            }
        }
    } else {
        // Also handles equal distances. A line whose ends coincide plots its one pixel, as the
        // loop runs once for dy = 0.
        for (int i = 0; i <= dy; ++i) {
            e += dx;
            plot(x, y);
            y += sy;
            if (e > 0) {
                e -= dy;
                x += sx;
            }
        }
    }
}

void Canvas::drawRect(int x, int y, int width, int height)
{
    if (!bits_ || bytesPerPixel() == 0 || width <= 0 || height <= 0)
        return;
    // The last column and row belong to the rectangle, hence the -1: x = 2 with width 3 covers
    // columns 2 to 4.
    const int right = x + width - 1, bottom = y + height - 1;
    fillSpan(x, right, y);
    fillSpan(x, right, bottom);
    // Only rows on the surface are visited, so a rectangle reaching far outside costs no extra
    // steps. The corners are written again in the same colour, which changes nothing.
    for (int row = std::max(y, 0); row <= std::min(bottom, height_ - 1); ++row) {
        plot(x, row);
        plot(right, row);
    }
}

void Canvas::fillRect(int x, int y, int width, int height)
{
    if (!bits_ || bytesPerPixel() == 0 || width <= 0 || height <= 0)
        return;
    for (int row = std::max(y, 0); row <= std::min(y + height - 1, height_ - 1); ++row)
        fillSpan(x, x + width - 1, row);
}

GfxResult createCanvasFromBitmap(Canvas** out, GraphicsDevice* graphicsDevice, const std::string& fileName)
{
    const GfxFormat backBuffer = graphicsDevice->backBufferFormat();
    // A back buffer that isn't 32-bit is not followed; the canvas then gets FMT_X8R8G8B8, so the
    // image isn't reduced to 16-bit colour.
    const GfxFormat format = is32Bit(backBuffer) ? backBuffer : FMT_X8R8G8B8;
    return createCanvasFromBitmapWithFormat(out, graphicsDevice, fileName, format);
}

// Every kind of load failure is reported as GFX_E_FAIL, while later errors pass through unchanged.
// `out` is written only on success, and the caller then owns the canvas.
GfxResult createCanvasFromBitmapWithFormat(Canvas** out, GraphicsDevice* graphicsDevice, const std::string& fileName,
                                           GfxFormat format)
{
    Image image;
    if (gfxFailed(loadImageFile(fileName, image)))
        return GFX_E_FAIL;
    GfxDevice* device = graphicsDevice->device();
    GfxSurface* surface = nullptr;
    // Made at the size of the image, so the copy below needs no scaling and can go without a
    // filter.
    GfxResult r = device->createImageSurface(image.width, image.height, format, &surface);
    if (gfxFailed(r))
        return r;
    r = loadSurfaceFromImage(surface, image, FILTER_NONE, 0);
    if (gfxFailed(r)) {
        // No canvas owns the surface yet, so it has to be released here.
        surface->release();
        return r;
    }
    *out = new Canvas(surface, device);
    return GFX_OK;
}

} // namespace vx
