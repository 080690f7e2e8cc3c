#include "host/window/DisplayLoss.h"

#include "host/window/Window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

namespace vx {

namespace {

DisplayLostHandler lostHandler = nullptr;
pid_t ownerProcess = 0;

[[noreturn]] void endForLostDisplay()
{
    static volatile sig_atomic_t ending = 0;
    // A forked helper (a message box) shares the handler but not the program's duties.
    if (!ending && ::getpid() == ownerProcess && lostHandler) {
        ending = 1;
        lostHandler();
    }
    ::_exit(1);
}

// Xlib ends the process itself when this returns, through exit() and the exit handlers.
int connectionLost(Display*) { endForLostDisplay(); }

} // namespace

void onDisplayLost(DisplayLostHandler handler)
{
    lostHandler = handler;
    ownerProcess = ::getpid();
    XSetIOErrorHandler(connectionLost);
}

void checkDisplayConnection(const Window* window)
{
    if (!window || !window->sdlWindow())
        return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window->sdlWindow(), &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return;
    pollfd connection{ConnectionNumber(info.info.x11.display), POLLIN | POLLRDHUP, 0};
    if (::poll(&connection, 1, 0) == 1 && (connection.revents & (POLLRDHUP | POLLHUP | POLLERR)))
        endForLostDisplay();
}

} // namespace vx
