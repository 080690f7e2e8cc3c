#pragma once
// Drawing with the processor into a lockable surface: the back buffer (menu
// frames, lines, boxes) or an image surface loaded from a bitmap (height and
// bump information read back with getPixel). The current colour is packed
// once into the surface's format so the drawing loops only store words.
//
// Drawing and getPixel work on the locked surface: lock before, unlock after.
// Points outside the surface are clipped: elements that touch the screen edge
// hand over their far edge, one past the last pixel.

#include "host/gfx/GfxDevice.h"

#include <cstdint>
#include <string>

namespace vx {

class GraphicsDevice;

class Canvas {
public:
    // The surface's reference passes to the canvas.
    Canvas(GfxSurface* surface, GfxDevice* device);
    virtual ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int canvasWidth() const { return width_; }
    int canvasHeight() const { return height_; }
    GfxFormat canvasFormat() const { return format_; }
    GfxSurface* surface() const { return surface_; }

    GfxResult lockCanvas();
    GfxResult unlockCanvas();

    void setColourArgb(int alpha, int red, int green, int blue);
    void setColour(GfxColour colour);
    // The current colour as stored in the surface.
    uint32_t packedColour() const { return colour_; }

    GfxColour getPixel(int x, int y) const;
    void drawLine(int x0, int y0, int x1, int y1);
    void drawRect(int x, int y, int width, int height);
    void fillRect(int x, int y, int width, int height);

private:
    void plot(int x, int y);
    void fillSpan(int x0, int x1, int y);
    int bytesPerPixel() const;

    GfxSurface* surface_;
    GfxDevice* device_;
    int32_t pitch_ = 0;
    uint8_t* bits_ = nullptr;
    int height_ = 0, width_ = 0;
    GfxFormat format_ = FMT_UNKNOWN;
    uint32_t colour_ = 0;
};

// The canvas of an image file. The one-argument-shorter form reads data
// bitmaps (heights, bumps) at 8 bits a channel: the back-buffer format when
// that has them, else X8R8G8B8, so a 16-bit display does not quantise them.
GfxResult createCanvasFromBitmap(Canvas** out, GraphicsDevice* graphicsDevice, const std::string& fileName);
GfxResult createCanvasFromBitmapWithFormat(Canvas** out, GraphicsDevice* graphicsDevice, const std::string& fileName,
                                           GfxFormat format);

inline uint8_t redOf(GfxColour c) { return uint8_t(c >> 16); }
inline uint8_t greenOf(GfxColour c) { return uint8_t(c >> 8); }
inline uint8_t blueOf(GfxColour c) { return uint8_t(c); }

} // namespace vx
