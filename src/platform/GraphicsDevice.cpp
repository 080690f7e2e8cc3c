/*
 * Brings up the rendering device and owns what hangs from it. Control runs from initDirect3D
 * through the adapter and mode queries to createDevice, which fills the present parameters for a
 * window or a full screen and then builds the canvas, sizes and font on the new device. The
 * queries, present, testCooperativeLevel and the clears also cope with being called too early:
 * they report nothing, return an error or do nothing. Teardown runs in the reverse order of
 * creation, because the fonts and the canvas hold objects made by the device.
 */
#include "platform/GraphicsDevice.h"

#include "host/window/Window.h"
#include "platform/BitmapFont.h"
#include "platform/Canvas.h"

namespace vx {

GraphicsDevice::GraphicsDevice(Window* window) : window_(window) {}

GraphicsDevice::~GraphicsDevice()
{
    // The fonts go first: their glyph textures were made on device_, so the device must still
    // exist here.
    for (BitmapFont*& font : fonts_) {
        delete font;
        font = nullptr;
    }
    // The canvas holds the back buffer's reference.
    delete canvas_;
    canvas_ = nullptr;
    // Only a second pointer to the canvas's surface, so it is cleared and not released.
    backBuffer_ = nullptr;
    delete device_;
    device_ = nullptr;
    system_.reset();
}

GfxResult GraphicsDevice::initDirect3D()
{
    // Has to succeed before createDevice, which refuses to run without a system.
    system_ = GfxSystem::create();
    return system_ ? GFX_OK : GFX_E_FAIL;
}

uint32_t GraphicsDevice::adapterCount() const { return system_ ? system_->adapterCount() : 0; }

uint32_t GraphicsDevice::adapterModeCount(uint32_t adapter) const
{
    return system_ ? system_->adapterModeCount(adapter) : 0;
}

void GraphicsDevice::adapterDisplayMode(uint32_t adapter, uint32_t& width, uint32_t& height, GfxFormat& format,
                                        uint32_t& refreshRate) const
{
    GfxDisplayMode mode;
    if (!system_ || gfxFailed(system_->adapterDisplayMode(adapter, mode)))
        return;
    width = mode.width;
    height = mode.height;
    format = mode.format;
    refreshRate = mode.refreshRate;
}

int GraphicsDevice::findMode(uint32_t adapter, uint32_t width, uint32_t height, GfxFormat format,
                             uint32_t refreshRate) const
{
    // Without a system the count is 0, so the loop that uses system_ is not entered.
    const uint32_t n = adapterModeCount(adapter);
    for (uint32_t i = 0; i < n; ++i) {
        GfxDisplayMode m;
        // A mode that cannot be read is skipped but still counts. If mode 0 fails and mode 2
        // matches, the result is 2, the same index that createDevice passes on to
        // enumAdapterModes.
        if (gfxFailed(system_->enumAdapterModes(adapter, i, m)))
            continue;
        if (m.width == width && m.height == height && m.format == format && m.refreshRate == refreshRate)
            return int(i);
    }
    // fullScreenParameters turns down a negative index, so a failed search can be handed straight
    // to createDevice.
    return -1;
}

GfxResult GraphicsDevice::windowedParameters(GfxPresentParameters& p)
{
    GfxDisplayMode desktop;
    GfxResult r = system_->adapterDisplayMode(0, desktop);
    if (gfxFailed(r))
        return r;
    int w = 0, h = 0;
    window_->clientSize(w, h);
    // A minimised window has no client area; a back buffer of it would be
    // empty and every aspect ratio taken from it a division by zero.
    if (w <= 0 || h <= 0)
        return GFXERR_INVALIDCALL;
    p.windowed = true;
    p.backBufferWidth = uint32_t(w);
    p.backBufferHeight = uint32_t(h);
    p.backBufferFormat = desktop.format;
    p.backBufferCount = 1;
    // Canvas draws by locking the back buffer, which the device only permits when this flag is set
    // at creation.
    p.flags = PRESENTFLAG_LOCKABLE_BACKBUFFER;
    p.deviceWindow = window_;
    p.enableAutoDepthStencil = true;
    p.autoDepthStencilFormat = FMT_D16;
    // 16-bit depth is the fallback. The 24-bit format with stencil replaces it only if the adapter
    // offers it as a depth buffer and it can also be paired with the desktop's colour format.
    if (!gfxFailed(system_->checkDeviceFormat(0, DEVTYPE_HAL, desktop.format, USAGE_DEPTHSTENCIL, RTYPE_SURFACE,
                                              FMT_D24S8)) &&
        !gfxFailed(system_->checkDepthStencilMatch(0, DEVTYPE_HAL, desktop.format, desktop.format, FMT_D24S8)))
        p.autoDepthStencilFormat = FMT_D24S8;
    p.swapEffect = SWAPEFFECT_DISCARD;
    return GFX_OK;
}

GfxResult GraphicsDevice::fullScreenParameters(GfxPresentParameters& p, int modeIndex, uint32_t adapter,
                                               bool immediate, bool preserve)
{
    GfxDisplayMode mode;
    if (modeIndex < 0)
        return GFXERR_INVALIDCALL;
    GfxResult r = system_->enumAdapterModes(adapter, uint32_t(modeIndex), mode);
    if (gfxFailed(r))
        return r;
    p.windowed = false;
    p.backBufferWidth = mode.width;
    p.backBufferHeight = mode.height;
    p.backBufferFormat = mode.format;
    p.fullScreenRefreshRate = mode.refreshRate;
    p.backBufferCount = 1;
    p.flags = PRESENTFLAG_LOCKABLE_BACKBUFFER;
    p.deviceWindow = window_;
    p.enableAutoDepthStencil = true;
    // Chosen from the colour format alone, without asking the adapter: 32-bit modes get 24-bit
    // depth with stencil, the others 16-bit depth.
    p.autoDepthStencilFormat =
        mode.format == FMT_X8R8G8B8 || mode.format == FMT_A8R8G8B8 ? FMT_D24S8 : FMT_D16;
    p.presentationInterval = immediate ? PRESENT_INTERVAL_IMMEDIATE : PRESENT_INTERVAL_ONE;
    // Discard lets the driver drop the picture after present, so preserving it needs one of the
    // copy effects. Which one follows the same immediate flag as the presentation interval: plain
    // copy when not waiting, the vsync copy otherwise.
    p.swapEffect = preserve ? (immediate ? SWAPEFFECT_COPY : SWAPEFFECT_COPY_VSYNC) : SWAPEFFECT_DISCARD;
    return GFX_OK;
}

GfxResult GraphicsDevice::createDevice(bool fullScreen, int modeIndex, uint32_t adapter, bool immediate,
                                       bool preserveBackBuffer)
{
    // One device per object: a second call is refused while device_ is set.
    if (!system_ || device_)
        return GFXERR_INVALIDCALL;
    GfxPresentParameters p;
    GfxResult r = fullScreen ? fullScreenParameters(p, modeIndex, adapter, immediate, preserveBackBuffer)
                             : windowedParameters(p);
    if (gfxFailed(r))
        return r;
    // windowedParameters is not told about preserving and sets discard, so the override has to
    // follow it.
    if (!fullScreen && preserveBackBuffer)
        p.swapEffect = SWAPEFFECT_FLIP;
    // A windowed device always goes on the first adapter, whatever was asked.
    const uint32_t used = fullScreen ? adapter : 0;
    // Mixed vertex processing is tried first. If that fails, the same parameters are tried again
    // with software processing, and the second result is the one reported.
    r = system_->createDevice(used, DEVTYPE_HAL, window_, CREATE_MIXED_VERTEXPROCESSING, p, &device_);
    if (gfxFailed(r))
        r = system_->createDevice(used, DEVTYPE_HAL, window_, CREATE_SOFTWARE_VERTEXPROCESSING, p, &device_);
    if (gfxFailed(r))
        return r;
    r = initDeviceObjects(p);
    if (gfxFailed(r))
        return r;
    // The adapter the device really uses, so the texture-format check asks it.
    adapter_ = used;
    return GFX_OK;
}

// The order matters: the canvas takes over the back buffer, the screen size is read from the
// canvas, and createInfoFont picks its height from that size.
GfxResult GraphicsDevice::initDeviceObjects(const GfxPresentParameters& p)
{
    GfxResult r = device_->getBackBuffer(0, &backBuffer_);
    if (gfxFailed(r))
        return r;
    canvas_ = new Canvas(backBuffer_, device_);
    backBufferFormat_ = p.backBufferFormat;
    width_ = canvas_->canvasWidth();
    height_ = canvas_->canvasHeight();
    createInfoFont();
    device_->showCursor(true);
    device_->getDeviceCaps(caps_);
    return GFX_OK;
}

GfxResult GraphicsDevice::present()
{
    return device_ ? device_->present() : GFXERR_INVALIDCALL;
}

GfxResult GraphicsDevice::testCooperativeLevel() const
{
    return device_ ? device_->testCooperativeLevel() : GFXERR_INVALIDCALL;
}

void GraphicsDevice::clear(uint32_t flags, GfxColour colour, float z)
{
    // No rectangles means the whole viewport is cleared. The flags decide which buffers are
    // touched, so the depth passed by clearTarget and the colour passed by clearDepth have no
    // effect.
    if (device_)
        device_->clear(0, nullptr, flags, colour, z, 0);
}

void GraphicsDevice::clearTarget(GfxColour colour) { clear(CLEAR_TARGET, colour, 1.0f); }
void GraphicsDevice::clearDepth(float z) { clear(CLEAR_ZBUFFER, 0, z); }
void GraphicsDevice::clearTargetAndDepth(GfxColour colour, float z) { clear(CLEAR_TARGET | CLEAR_ZBUFFER, colour, z); }

int GraphicsDevice::infoFontHeight(int width, int height)
{
    // The shorter side decides, and each limit belongs to the next step up: 800 by 600 gives 600,
    // which is not below 600, so the height is 8.
    const int m = width < height ? width : height;
    if (m < 300)
        return 5;
    if (m < 480)
        return 6;
    if (m < 600)
        return 7;
    if (m < 768)
        return 8;
    if (m < 1200)
        return 10;
    return 12;
}

GfxResult GraphicsDevice::createInfoFont()
{
    // Deleting the old font first lets this be called again, for instance after the size has
    // changed.
    delete fonts_[0];
    fonts_[0] = new BitmapFont("Verdana", uint32_t(infoFontHeight(width_, height_)), 0);
    return fonts_[0]->createGlyphTexture(device_);
}

GfxResult GraphicsDevice::setDeviceCursor(const GfxCursorBitmap& cursor)
{
    // The mask has one entry per pixel. The product is formed in size_t so that large dimensions
    // do not wrap and match a short mask.
    if (!device_ || cursor.width == 0 || cursor.maskHeight == 0 ||
        cursor.mask.size() != size_t(cursor.width) * cursor.maskHeight)
        return GFX_E_FAIL;
    const bool monochrome = cursor.colour.empty();
    // A monochrome cursor stacks two masks of equal height: a mask of 32 by 64 describes a cursor
    // of 32 by 32. A mask height of 1 halves to 0 and is refused below.
    const uint32_t height = monochrome ? cursor.maskHeight / 2 : cursor.maskHeight;
    if (height == 0 || (!monochrome && cursor.colour.size() != size_t(cursor.width) * height))
        return GFX_E_FAIL;
    GfxSurface* image = nullptr;
    GfxResult r = device_->createImageSurface(cursor.width, height, FMT_A8R8G8B8, &image);
    if (gfxFailed(r))
        return r;
    GfxLockedRect locked;
    r = image->lockRect(locked, nullptr, 0);
    if (!gfxFailed(r)) {
        for (uint32_t y = 0; y < height; ++y) {
            // Rows are stepped by the surface's pitch, which may be larger than width times 4.
            auto* row = reinterpret_cast<uint8_t*>(locked.bits) + size_t(y) * uint32_t(locked.pitch);
            for (uint32_t x = 0; x < cursor.width; ++x) {
                uint32_t c = 0;
                // A non-zero mask entry leaves the pixel fully transparent. For a zero entry the
                // colour comes from the second mask, white or black, or from the colour array.
                if (cursor.mask[size_t(y) * cursor.width + x] == 0) {
                    const uint32_t colour =
                        monochrome ? (cursor.mask[size_t(height + y) * cursor.width + x] ? 0xFFFFFFu : 0u)
                                   : cursor.colour[size_t(y) * cursor.width + x];
                    // Alpha is forced to 255, so whatever the colour array holds in its top byte
                    // is ignored.
                    c = 0xFF000000u | (colour & 0xFFFFFFu);
                }
                packPixels(&c, 1, FMT_A8R8G8B8, row + x * 4);
            }
        }
        image->unlockRect();
        r = device_->setCursorProperties(cursor.hotX, cursor.hotY, image);
    }
    // Reached whether or not the lock succeeded, so the image is given back on both paths.
    image->release();
    return r;
}

} // namespace vx
