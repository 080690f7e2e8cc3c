#include "host/window/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>

namespace vx {

namespace {

// How long a full-screen switch may take to show in the window's size: 0.5 s.
constexpr int FULL_SCREEN_WAITS = 50;
constexpr Uint32 FULL_SCREEN_WAIT_MS = 10;

// Code page 1252 bytes 0x80 to 0x9F; 0 where the code page leaves a hole.
constexpr unsigned short CP1252_HIGH[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

void appendUtf8(std::string& out, unsigned code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

bool startVideo()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    // Held for the process: destroying the last GL window would otherwise
    // unload the GL driver and every later window would load it afresh.
    SDL_GL_LoadLibrary(nullptr);
    return true;
}

} // namespace

std::string cp1252ToUtf8(const std::string& text)
{
    std::string out;
    for (char c : text) {
        unsigned b = static_cast<unsigned char>(c);
        unsigned code = b >= 0x80 && b < 0xA0 ? CP1252_HIGH[b - 0x80] : b;
        appendUtf8(out, code ? code : 0xFFFD);
    }
    return out;
}

std::unique_ptr<Window> Window::create(const WindowConfig& config)
{
    if (!startVideo())
        return nullptr;
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (config.fullScreen)
        flags |= SDL_WINDOW_FULLSCREEN;
    flags |= config.resizable ? SDL_WINDOW_RESIZABLE : SDL_WINDOW_BORDERLESS;
    flags |= config.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    SDL_Window* w = SDL_CreateWindow(cp1252ToUtf8(config.title).c_str(), config.x, config.y, config.width, config.height, flags);
    if (!w)
        return nullptr;
    return std::unique_ptr<Window>(new Window(w));
}

Window::~Window()
{
    if (window_)
        SDL_DestroyWindow(window_);
}

bool Window::videoAvailable()
{
    if (!startVideo())
        return false;
    // SDL falls back to its offscreen driver when no display exists; that
    // counts as a display only when asked for by name (headless tests).
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    bool headless = driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    return !headless || (requested && SDL_strcasecmp(requested, driver) == 0);
}

bool Window::desktopSize(int& width, int& height)
{
    SDL_DisplayMode mode;
    if (!startVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return false;
    width = mode.w;
    height = mode.h;
    return true;
}

bool Window::rectangleFitsDisplays(int x, int y, int width, int height)
{
    if (!startVideo() || width <= 0 || height <= 0)
        return false;
    // In 64 bits: a stored corner near the end of the int range must not wrap.
    const int64_t left = x, top = y, right = left + width, bottom = top + height;
    int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
    bool overlaps = false;
    for (int d = 0; d < SDL_GetNumVideoDisplays(); ++d) {
        SDL_Rect b;
        if (SDL_GetDisplayBounds(d, &b) != 0)
            continue;
        const int64_t bx = b.x, by = b.y, br = bx + b.w, bb = by + b.h;
        minX = std::min(minX, bx), minY = std::min(minY, by), maxX = std::max(maxX, br), maxY = std::max(maxY, bb);
        overlaps = overlaps || (left < br && bx < right && top < bb && by < bottom);
    }
    return overlaps && width <= maxX - minX && height <= maxY - minY;
}

void Window::clientSize(int& width, int& height) const { SDL_GetWindowSize(window_, &width, &height); }

void Window::geometry(int& x, int& y, int& width, int& height) const
{
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_GetWindowSize(window_, &width, &height);
}

void Window::setGeometry(int x, int y, int width, int height)
{
    SDL_SetWindowPosition(window_, x, y);
    SDL_SetWindowSize(window_, width, height);
}

void Window::setClientSize(int width, int height) { SDL_SetWindowSize(window_, width, height); }

void Window::setFramed(bool framed)
{
    SDL_SetWindowBordered(window_, framed ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(window_, framed ? SDL_TRUE : SDL_FALSE);
}

int Window::requestFullScreen(bool on) { return SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN : 0); }

bool Window::enterFullScreen(int display, int width, int height, int refreshRate)
{
    SDL_DisplayMode wanted{};
    wanted.w = width;
    wanted.h = height;
    wanted.refresh_rate = refreshRate;
    SDL_DisplayMode closest;
    if (SDL_GetClosestDisplayMode(display, &wanted, &closest))
        SDL_SetWindowDisplayMode(window_, &closest);
    if (requestFullScreen(true) == 0) {
        // A window manager answers in its own time; one that declines leaves the size as it was.
        // A hidden window takes its full-screen size only once it is shown.
        for (int wait = 0; wait < FULL_SCREEN_WAITS; ++wait) {
            SDL_PumpEvents();
            int w = 0, h = 0;
            SDL_GetWindowSize(window_, &w, &h);
            const Uint32 flags = SDL_GetWindowFlags(window_);
            if ((flags & SDL_WINDOW_FULLSCREEN) && (!(flags & SDL_WINDOW_SHOWN) || (w == width && h == height)))
                return true;
            SDL_Delay(FULL_SCREEN_WAIT_MS);
        }
    }
    requestFullScreen(false);
    return false;
}

bool Window::isMinimised() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0; }

bool Window::hasFocus() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0; }

void Window::setTitle(const std::string& title) { SDL_SetWindowTitle(window_, cp1252ToUtf8(title).c_str()); }

} // namespace vx
