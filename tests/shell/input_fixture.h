#pragma once
// Real SDL input for the tests: key and focus events pushed into the event
// queue, and SDL virtual joysticks standing in for game controllers.

#include "host/window/Window.h"
#include "shell/InputDevices.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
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

inline void pushFocus(bool gained)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(sharedWindow()->sdlWindow());
    e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    pushEvent(e);
}

// A virtual flight stick with 8 axes, 32 buttons and 4 hats, detached when it goes.
class VirtualStick {
public:
    explicit VirtualStick(std::string name) : name_(std::move(name))
    {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_FLIGHT_STICK;
        desc.naxes = 8;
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

// The game controller number of the device with this product name, or -1.
inline int findController(const InputDevices& devices, const std::string& name)
{
    for (int j = 0; j < devices.joystickCount(); ++j) {
        ControllerInstance info;
        if (devices.joystickDeviceInfo(j, info) == INPUT_OK && info.productName == name)
            return j;
    }
    return -1;
}

// Input devices over the shared window, with the joystick subsystem kept up
// so virtual joysticks can be attached before the devices enumerate.
class InputFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sharedWindow());
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        devices = std::make_unique<InputDevices>(sharedWindow());
        ASSERT_EQ(devices->createDirectInput(), INPUT_OK);
        ASSERT_EQ(devices->initKeyboard(), INPUT_OK);
        ASSERT_EQ(devices->initMouse(true, false), INPUT_OK);
    }

    void TearDown() override
    {
        devices.reset();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    std::unique_ptr<InputDevices> devices;
};

} // namespace vx::test
