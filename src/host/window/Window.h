#pragma once
// The main window: an SDL window that GL can draw into. Only host/ sees SDL;
// callers above host/ hold a Window and never an SDL type.

#include <memory>
#include <string>

struct SDL_Window;

namespace vx {

struct WindowConfig {
    std::string title; // code page 1252
    int x = 0, y = 0, width = 640, height = 480;
    bool fullScreen = false;
    // A framed, resizable window; off gives a bare popup (the full-screen style).
    bool resizable = true;
    bool visible = true;
};

class Window {
public:
    // Null when no video driver can open a window (no display).
    static std::unique_ptr<Window> create(const WindowConfig& config);
    virtual ~Window();

    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // True when a video driver can be started (a display exists).
    static bool videoAvailable();
    // Size of the primary display; false without a display.
    static bool desktopSize(int& width, int& height);
    // True when a window of this rectangle can be opened on the displays:
    // it overlaps one of them and is no larger than all of them together.
    static bool rectangleFitsDisplays(int x, int y, int width, int height);

    void clientSize(int& width, int& height) const;
    // Position and client size (what create() takes back).
    void geometry(int& x, int& y, int& width, int& height) const;
    void setGeometry(int x, int y, int width, int height);
    void setClientSize(int width, int height);
    void setFramed(bool framed);
    // Full screen on the display in its mode closest to width x height at the
    // refresh rate: true only when the window system did it and the window
    // really has that size. Otherwise the window is left windowed.
    bool enterFullScreen(int display, int width, int height, int refreshRate);
    bool isMinimised() const;
    bool hasFocus() const;
    void setTitle(const std::string& title);
    SDL_Window* sdlWindow() const { return window_; }

protected:
    explicit Window(SDL_Window* window) : window_(window) {}
    // The window system's part of a switch to or from full screen: 0 when it
    // accepted the request (which it may still not carry out).
    virtual int requestFullScreen(bool on);

private:
    SDL_Window* window_ = nullptr;
};

// Code page 1252 text as UTF-8 (what SDL shows).
std::string cp1252ToUtf8(const std::string& text);

} // namespace vx
