#pragma once
// The one rendering device of the simulator: adapter and display mode,
// device creation, presentation, clears, the information font slot, the
// device cursor and the back buffer the menu pages draw on.

#include "host/gfx/GfxDevice.h"

#include <array>
#include <memory>

namespace vx {

class Window;
class Canvas;
class BitmapFont;

constexpr int FONT_SLOTS = 4;

class GraphicsDevice {
public:
    explicit GraphicsDevice(Window* window);
    virtual ~GraphicsDevice();
    GraphicsDevice(const GraphicsDevice&) = delete;
    GraphicsDevice& operator=(const GraphicsDevice&) = delete;

    GfxResult initDirect3D();
    uint32_t adapterCount() const;
    uint32_t adapterModeCount(uint32_t adapter) const;
    // Outputs stay untouched when the query fails (callers preset them).
    void adapterDisplayMode(uint32_t adapter, uint32_t& width, uint32_t& height, GfxFormat& format,
                            uint32_t& refreshRate) const;
    int findMode(uint32_t adapter, uint32_t width, uint32_t height, GfxFormat format, uint32_t refreshRate) const;
    GfxResult createDevice(bool fullScreen, int modeIndex, uint32_t adapter, bool immediate, bool preserveBackBuffer);

    GfxResult present();
    // 0 while usable; the lost and not-reset codes drive the frame loop's restore.
    GfxResult testCooperativeLevel() const;
    void clearTarget(GfxColour colour);
    void clearDepth(float z);
    void clearTargetAndDepth(GfxColour colour, float z);

    GfxDevice* const* devicePointer() const { return &device_; }
    GfxDevice* device() const { return device_; }
    GfxSystem* system() const { return system_.get(); }
    uint32_t adapter() const { return adapter_; }
    GfxFormat backBufferFormat() const { return backBufferFormat_; }
    int screenWidth() const { return width_; }
    int screenHeight() const { return height_; }
    const GfxCaps* deviceCaps() const { return &caps_; }
    Canvas* backBufferCanvas() const { return canvas_; }
    // The back-buffer surface (the canvas's surface once it exists).
    GfxSurface* backBuffer() const { return backBuffer_; }
    BitmapFont* font(int slot) const { return slot >= 0 && slot < FONT_SLOTS ? fonts_[size_t(slot)] : nullptr; }

    GfxResult createInfoFont();
    // The information font's height for a back buffer of that size.
    static int infoFontHeight(int width, int height);
    GfxResult setDeviceCursor(const GfxCursorBitmap& cursor);

private:
    GfxResult windowedParameters(GfxPresentParameters& p);
    GfxResult fullScreenParameters(GfxPresentParameters& p, int modeIndex, uint32_t adapter, bool immediate,
                                   bool preserve);
    GfxResult initDeviceObjects(const GfxPresentParameters& p);
    void clear(uint32_t flags, GfxColour colour, float z);

    std::unique_ptr<GfxSystem> system_;
    GfxDevice* device_ = nullptr;
    uint32_t adapter_ = 0;
    Window* window_;
    // Owned: slot 0 holds the information font; the canvas holds the back
    // buffer's reference.
    std::array<BitmapFont*, FONT_SLOTS> fonts_{};
    GfxSurface* backBuffer_ = nullptr;
    Canvas* canvas_ = nullptr;
    GfxFormat backBufferFormat_ = FMT_UNKNOWN;
    GfxCaps caps_{};
    int height_ = 0, width_ = 0;
};

} // namespace vx
