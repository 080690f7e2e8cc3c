#pragma once
// The main window: an SDL window that GL can draw into. Only host/ sees SDL;
// callers above host/ hold a Window and never an SDL type.

#include <memory>
#include <string>

struct SDL_Window;

namespace vx {

struct WindowConfig {
    std::string title;
    int x = 0, y = 0, width = 640, height = 480;
    bool fullScreen = false;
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

    void clientSize(int& width, int& height) const;
    SDL_Window* sdlWindow() const { return window_; }

protected:
    explicit Window(SDL_Window* window) : window_(window) {}

private:
    SDL_Window* window_ = nullptr;
};

} // namespace vx
