/*
 * Answers what the displays and formats can do, and creates the device. Display questions go to
 * SDL each time, with nothing cached, and adapter numbers are SDL's display indices. Format
 * questions are answered from fixed lists, without asking the driver. Creating a device checks the
 * parameters first, then switches the window, makes the GL context and passes it in a shared
 * GfxContext to the new device. A built-in arrow cursor is drawn here as well.
 */
#include "host/gfx/GfxDevice.h"
#include "host/gfx/GfxGl.h"
#include "host/window/Window.h"

#include <SDL.h>

#include <algorithm>
#include <tuple>

namespace vx {

namespace {

GfxFormat formatOfSdl(Uint32 sdlFormat)
{
    // SDL counts the bits that carry colour, so XRGB with an unused byte reports 24. That and the
    // remaining depths land in the default.
    switch (SDL_BITSPERPIXEL(sdlFormat)) {
    case 15: return FMT_X1R5G5B5;
    case 16: return sdlFormat == SDL_PIXELFORMAT_RGB555 ? FMT_X1R5G5B5 : FMT_R5G6B5;
    default: return FMT_X8R8G8B8;
    }
}

bool isDisplayFormat(GfxFormat f) { return f == FMT_X8R8G8B8 || f == FMT_R5G6B5 || f == FMT_X1R5G5B5; }

// Formats accepted for textures and plain surfaces. R8G8B8 is not among them, although the pixel
// conversions handle it.
bool isTextureFormat(GfxFormat f)
{
    switch (f) {
    case FMT_A8R8G8B8: case FMT_X8R8G8B8: case FMT_R5G6B5: case FMT_X1R5G5B5: case FMT_A1R5G5B5:
    case FMT_A4R4G4B4: case FMT_L8: case FMT_A8L8: case FMT_V8U8:
        return true;
    default:
        return false;
    }
}

// The display formats plus A8R8G8B8, the one with an alpha channel.
bool isRenderTargetFormat(GfxFormat f)
{
    return f == FMT_A8R8G8B8 || f == FMT_X8R8G8B8 || f == FMT_R5G6B5 || f == FMT_X1R5G5B5;
}

} // namespace

std::unique_ptr<GfxSystem> GfxSystem::create()
{
    // A video subsystem that is already running is left as it is. If it cannot be started the
    // caller gets null.
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return nullptr;
    // Keep the GL library loaded for the life of the process: SDL would
    // otherwise unload the driver with the last window, at every device
    // restore, and reload it afterwards.
    static const bool glLoaded = SDL_GL_LoadLibrary(nullptr) == 0;
    (void)glLoaded;
    return std::unique_ptr<GfxSystem>(new GfxSystem());
}

GfxSystem::~GfxSystem() = default;

uint32_t GfxSystem::adapterCount() const
{
    const int n = SDL_GetNumVideoDisplays();
    // SDL reports an error as a negative number. It becomes 0, so that the adapter checks below
    // refuse every index.
    return n > 0 ? uint32_t(n) : 0;
}

std::vector<GfxDisplayMode> GfxSystem::modes(uint32_t adapter) const
{
    std::vector<GfxDisplayMode> list;
    if (adapter >= adapterCount())
        return list;
    const int n = SDL_GetNumDisplayModes(int(adapter));
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(int(adapter), i, &m) != 0)
            continue;
        if (m.w <= 0 || m.h <= 0)
            continue;
        GfxDisplayMode mode{uint32_t(m.w), uint32_t(m.h), uint32_t(m.refresh_rate), formatOfSdl(m.format)};
        // Different SDL formats can map to the same one here, so two of SDL's modes may become
        // equal; they are listed once.
        if (std::find(list.begin(), list.end(), mode) == list.end())
            list.push_back(mode);
    }
    // A display always offers its current mode, even when the driver lists none.
    GfxDisplayMode desktop;
    if (!gfxFailed(adapterDisplayMode(adapter, desktop)) && std::find(list.begin(), list.end(), desktop) == list.end())
        list.push_back(desktop);
    // Smallest first, as the options page lists them.
    std::sort(list.begin(), list.end(), [](const GfxDisplayMode& a, const GfxDisplayMode& b) {
        // Format comes before size, so modes of one format stand together, and within it 640x480
        // at 60 Hz comes before 640x480 at 75 and 800x600.
        return std::tie(a.format, a.width, a.height, a.refreshRate) < std::tie(b.format, b.width, b.height, b.refreshRate);
    });
    return list;
}

uint32_t GfxSystem::adapterModeCount(uint32_t adapter) const { return uint32_t(modes(adapter).size()); }

GfxResult GfxSystem::enumAdapterModes(uint32_t adapter, uint32_t mode, GfxDisplayMode& out) const
{
    // The list is built anew for each call, so an index means the same mode only while the
    // displays stay as they are. One past the end fails, which lets a caller count up until then.
    const std::vector<GfxDisplayMode> list = modes(adapter);
    if (mode >= list.size())
        return GFXERR_INVALIDCALL;
    out = list[mode];
    return GFX_OK;
}

GfxResult GfxSystem::adapterDisplayMode(uint32_t adapter, GfxDisplayMode& out) const
{
    SDL_DisplayMode m;
    if (adapter >= adapterCount() || SDL_GetDesktopDisplayMode(int(adapter), &m) != 0)
        return GFXERR_INVALIDCALL;
    out = {uint32_t(m.w), uint32_t(m.h), uint32_t(m.refresh_rate), formatOfSdl(m.format)};
    return GFX_OK;
}

// Two kinds of refusal: GFXERR_INVALIDCALL for a question that makes no sense, such as an unknown
// adapter or a format no display uses, and GFXERR_NOTAVAILABLE for a proper question whose answer
// is no. With both usage bits set, depth decides.
GfxResult GfxSystem::checkDeviceFormat(uint32_t adapter, GfxDeviceType type, GfxFormat adapterFormat, uint32_t usage,
                                       GfxResourceType resourceType, GfxFormat format) const
{
    if (adapter >= adapterCount() || type != DEVTYPE_HAL || !isDisplayFormat(adapterFormat))
        return GFXERR_INVALIDCALL;
    bool ok = false;
    if (usage & USAGE_DEPTHSTENCIL)
        ok = formatIsDepth(format) && resourceType == RTYPE_SURFACE;
    else if (usage & USAGE_RENDERTARGET)
        ok = isRenderTargetFormat(format) &&
             (resourceType == RTYPE_SURFACE || resourceType == RTYPE_TEXTURE || resourceType == RTYPE_CUBETEXTURE);
    else
        ok = isTextureFormat(format) &&
             (resourceType == RTYPE_TEXTURE || resourceType == RTYPE_CUBETEXTURE || resourceType == RTYPE_SURFACE);
    return ok ? GFX_OK : GFXERR_NOTAVAILABLE;
}

GfxResult GfxSystem::checkDepthStencilMatch(uint32_t adapter, GfxDeviceType type, GfxFormat adapterFormat,
                                            GfxFormat renderTargetFormat, GfxFormat depthFormat) const
{
    if (adapter >= adapterCount() || type != DEVTYPE_HAL || !isDisplayFormat(adapterFormat))
        return GFXERR_INVALIDCALL;
    // Any accepted render target goes with any depth format, so the two are tested apart.
    return isRenderTargetFormat(renderTargetFormat) && formatIsDepth(depthFormat) ? GFX_OK : GFXERR_NOTAVAILABLE;
}

// Fills in a missing windowed back buffer size in params, so the caller can read the size used.
// The device pointer is written only on success and the caller then owns the device.
GfxResult GfxSystem::createDevice(uint32_t adapter, GfxDeviceType type, Window* focusWindow, uint32_t behaviour,
                                  GfxPresentParameters& params, GfxDevice** device)
{
    if (!device || !focusWindow || adapter >= adapterCount() || type != DEVTYPE_HAL)
        return GFXERR_INVALIDCALL;
    if (!(behaviour & (CREATE_SOFTWARE_VERTEXPROCESSING | CREATE_HARDWARE_VERTEXPROCESSING |
                       CREATE_MIXED_VERTEXPROCESSING)))
        return GFXERR_INVALIDCALL;
    Window* window = params.deviceWindow ? params.deviceWindow : focusWindow;
    // Only a windowed device may leave the size out, and one side can be given without the other.
    // A window with no client area still yields 0 and is refused below, as is a full-screen
    // request without a size.
    if (params.windowed && (params.backBufferWidth == 0 || params.backBufferHeight == 0)) {
        int w = 0, h = 0;
        window->clientSize(w, h);
        if (params.backBufferWidth == 0)
            params.backBufferWidth = uint32_t(std::max(w, 0));
        if (params.backBufferHeight == 0)
            params.backBufferHeight = uint32_t(std::max(h, 0));
    }
    if (params.backBufferWidth == 0 || params.backBufferHeight == 0 || !isDisplayFormat(params.backBufferFormat))
        return GFXERR_INVALIDCALL;
    if (params.enableAutoDepthStencil && !formatIsDepth(params.autoDepthStencilFormat))
        return GFXERR_INVALIDCALL;

    // The parameter checks are done by now, so a bad request is refused before the window is
    // touched.
    SDL_Window* sdlWindow = window->sdlWindow();
    // A window system that refuses, or keeps the window's size, gives no full-screen device:
    // the back buffer would be drawn cropped, with clicks off their buttons.
    if (!params.windowed && !window->enterFullScreen(int(adapter), int(params.backBufferWidth),
                                                     int(params.backBufferHeight), int(params.fullScreenRefreshRate)))
        return GFXERR_NOTAVAILABLE;

    // The profile and version must be set before the context is made. The compatibility profile is
    // needed for the luminance texture formats, which the core profile dropped.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GLContext gl = SDL_GL_CreateContext(sdlWindow);
    if (!gl)
        return GFXERR_NOTAVAILABLE;
    // The swap interval applies to the current context, so this comes first. An interval other
    // than PRESENT_INTERVAL_ONE presents without waiting for the display.
    SDL_GL_MakeCurrent(sdlWindow, gl);
    SDL_GL_SetSwapInterval(params.presentationInterval == PRESENT_INTERVAL_ONE ? 1 : 0);

    // Shared, because a resource may be released after its device: it keeps the context's record
    // and finds alive cleared.
    auto context = std::make_shared<GfxContext>();
    context->gl = gl;
    context->window = sdlWindow;
    context->alive = true;
    std::unique_ptr<GfxDevice> created(new GfxDevice(context, window, adapter, params));
    // Until initialise succeeds the device belongs to the unique_ptr, so a failure deletes it on
    // return.
    const GfxResult r = created->initialise();
    if (gfxFailed(r))
        return r;
    *device = created.release();
    return GFX_OK;
}

} // namespace vx

namespace vx {

// Draws the arrow as a 32 by 64 mask, one byte per pixel: the AND half in the upper 32 rows and
// the XOR half in the lower 32. The hot spot is not set here.
GfxCursorBitmap standardArrowCursor()
{
    // '#' black outline, '.' white fill, ' ' transparent.
    static const char* const rows[] = {
        "#", "##", "#.#", "#..#", "#...#", "#....#", "#.....#", "#......#", "#.......#", "#........#",
        "#.....#####", "#..#..#", "#.# #..#", "##  #..#", "#    #..#", "     #..#", "      #..#", "      ###",
    };
    GfxCursorBitmap c;
    c.width = 32;
    c.maskHeight = 64;
    c.mask.assign(size_t(32) * 64, 0);
    // AND mask 1 (keep the screen) everywhere but the arrow; XOR image 1 for white.
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x)
            c.mask[y * 32 + x] = 1;
    // Rows differ in length, so the terminating zero ends each one. Pixels beyond it, and the rows
    // below the arrow, stay transparent.
    for (uint32_t y = 0; y < sizeof rows / sizeof rows[0]; ++y)
        for (uint32_t x = 0; rows[y][x]; ++x) {
            if (rows[y][x] == ' ')
                continue;
            // AND 0 blanks the screen pixel and XOR then sets the colour: 1 for white, 0 for
            // black. In row 2, "#.#", the dot at x = 1 clears entry 2 * 32 + 1 = 65 and sets entry
            // 34 * 32 + 1 = 1089.
            c.mask[y * 32 + x] = 0;
            c.mask[(32 + y) * 32 + x] = rows[y][x] == '.' ? 1 : 0;
        }
    return c;
}

} // namespace vx
