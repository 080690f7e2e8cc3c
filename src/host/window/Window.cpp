#include "host/window/Window.h"

#include <SDL.h>

namespace vx {

std::unique_ptr<Window> Window::create(const WindowConfig& config)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return nullptr;
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (config.fullScreen)
        flags |= SDL_WINDOW_FULLSCREEN;
    if (config.resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    flags |= config.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    SDL_Window* w = SDL_CreateWindow(config.title.c_str(), config.x, config.y, config.width, config.height, flags);
    if (!w)
        return nullptr;
    return std::unique_ptr<Window>(new Window(w));
}

Window::~Window()
{
    if (window_)
        SDL_DestroyWindow(window_);
}

void Window::clientSize(int& width, int& height) const { SDL_GetWindowSize(window_, &width, &height); }

} // namespace vx
