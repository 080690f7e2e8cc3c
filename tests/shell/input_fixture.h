#pragma once
// Input devices over the shared test window.

#include "shell/InputDevices.h"
#include "support/input_events.h"

#include <memory>
#include <string>

namespace vx::test {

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
