#pragma once
// Real SDL input for the tests: key, button and focus events pushed into the
// event queue, and SDL virtual joysticks standing in for game controllers.

#include "host/window/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

namespace vx::test {

// One window for the whole run: the GL libraries behind a window lose track of
// their allocations when the last window goes and they are unloaded.
inline Window* sharedWindow()
{
    static Window* window = Window::create({.title = "input", .width = 64, .height = 48, .visible = false}).release();
    return window;
}

inline void pushEvent(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); }

inline void pushKey(SDL_Scancode scancode, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(sharedWindow()->sdlWindow());
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    pushEvent(e);
}

inline void pushMouseButton(int button, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = SDL_GetWindowID(sharedWindow()->sdlWindow());
    e.button.button = static_cast<Uint8>(button);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    pushEvent(e);
}

// Focus events of another window (windowId) do not concern ours.
inline void pushFocus(bool gained, Uint32 windowId = 0)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = windowId ? windowId : SDL_GetWindowID(sharedWindow()->sdlWindow());
    e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    pushEvent(e);
}

// A virtual flight stick with 8 axes (unless told fewer), 32 buttons and 4
// hats, detached when it goes.
class VirtualStick {
public:
    explicit VirtualStick(std::string name, int axes = 8) : name_(std::move(name))
    {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_FLIGHT_STICK;
        desc.naxes = static_cast<Uint16>(axes);
        desc.nbuttons = 32;
        desc.nhats = 4;
        desc.name = name_.c_str();
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index >= 0) {
            instanceId_ = SDL_JoystickGetDeviceInstanceID(index);
            joystick_ = SDL_JoystickOpen(index);
        }
    }
    ~VirtualStick() { detach(); }

    VirtualStick(const VirtualStick&) = delete;
    VirtualStick& operator=(const VirtualStick&) = delete;

    bool ok() const { return joystick_ != nullptr; }
    const std::string& name() const { return name_; }

    void axis(int a, Sint16 value) { SDL_JoystickSetVirtualAxis(joystick_, a, value); }
    void button(int b, bool down) { SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0); }
    void hat(int h, Uint8 value) { SDL_JoystickSetVirtualHat(joystick_, h, value); }

    void detach()
    {
        if (!joystick_)
            return;
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == instanceId_)
                SDL_JoystickDetachVirtual(i);
        SDL_JoystickUpdate();
    }

private:
    std::string name_;
    SDL_JoystickID instanceId_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

} // namespace vx::test
