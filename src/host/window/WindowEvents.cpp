/*
 * Supplies window messages from SDL's queue or from a script, through the same poll and wait
 * calls. The system source passes each SDL event to translate(), drops those it rejects and
 * carries on until one is accepted, so one call may consume several events. The scripted source
 * never touches SDL.
 */
#include "host/window/WindowEvents.h"

#include "host/process/TerminationSignals.h"

#include <SDL.h>

namespace vx {

namespace {

// Writes out only when it returns true; after a rejected event the caller's message is unchanged.
bool translate(const SDL_Event& e, WindowEvent& out)
{
    switch (e.type) {
    case SDL_QUIT:
        out = WindowEvent{WindowMessage::CLOSE};
        return true;
    case SDL_MOUSEMOTION:
        out = WindowEvent{WindowMessage::MOUSE_MOVE, e.motion.x, e.motion.y};
        return true;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            out = WindowEvent{WindowMessage::CLOSE};
            return true;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // The zeros fill x and y, so that data1 and data2 land in width and height.
            out = WindowEvent{WindowMessage::SIZE, 0, 0, e.window.data1, e.window.data2};
            return true;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            out = WindowEvent{WindowMessage::MINIMISE};
            return true;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
            out = WindowEvent{WindowMessage::RESTORE};
            return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            out = WindowEvent{WindowMessage::FOCUS_GAINED};
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            out = WindowEvent{WindowMessage::FOCUS_LOST};
            return true;
        case SDL_WINDOWEVENT_EXPOSED:
            out = WindowEvent{WindowMessage::PAINT};
            return true;
        default:
            return false;
        }
    default:
        return false;
    }
}

} // namespace

bool SystemEventSource::poll(WindowEvent& event)
{
    SDL_Event e;
    while (SDL_PollEvent(&e))
        if (translate(e, event))
            return true;
    return false;
}

bool SystemEventSource::wait(WindowEvent& event)
{
    // In slices: a termination signal does not wake the window system's wait.
    constexpr int WAIT_SLICE_MS = 100;
    SDL_Event e;
    // A timeout and a rejected event both come back to this test, so an idle wait notices a signal
    // within about 100 ms. The signal also wins over messages still queued.
    while (!terminationSignal())
        if (SDL_WaitEventTimeout(&e, WAIT_SLICE_MS) && translate(e, event))
            return true;
    return false;
}

bool ScriptedEventSource::poll(WindowEvent& event)
{
    ++polls;
    if (script_.empty())
        return false;
    event = script_.front();
    script_.pop_front();
    return true;
}

bool ScriptedEventSource::wait(WindowEvent& event)
{
    ++waits;
    if (script_.empty()) {
        // This CLOSE is not queued: each further wait gives another, while poll() still reports
        // nothing.
        event = WindowEvent{WindowMessage::CLOSE};
        return true;
    }
    event = script_.front();
    script_.pop_front();
    return true;
}

} // namespace vx
