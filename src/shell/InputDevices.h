#pragma once
// The keyboard, the mouse buttons and up to eight game controllers, each with
// the state of the latest poll and of the poll before, so callers can ask both
// "is it down" and "did it go down at the latest poll". Game controllers 0 to 7
// are controller numbers 6 to 13 elsewhere. The mouse position is not polled:
// the window's message handling stores it.

#include "host/input/Input.h"

#include <array>
#include <cstdint>
#include <memory>

namespace vx {

class Window;

class InputDevices {
public:
    explicit InputDevices(Window* window);
    ~InputDevices();

    InputDevices(const InputDevices&) = delete;
    InputDevices& operator=(const InputDevices&) = delete;

    // Creation and release; results are 0 or an INPUT_ERR_ code.
    int createDirectInput();
    int initKeyboard();
    int initMouse(bool foreground, bool exclusive);
    // Enumerates the attached controllers again; INPUT_ERR_NOT_FOUND when there is none.
    int initJoysticks();
    void releaseJoysticks();
    void releaseInputDevices();

    int pollKeyboard();
    int pollMouse();
    int pollJoystick(int j);

    // Every query answers false or 0 for an index outside its range and for a
    // controller that is not attached.
    bool keyDown(int k) const;
    bool keyPressed(int k) const;
    int mouseX() const { return mouseX_; }
    int mouseY() const { return mouseY_; }
    void setMousePosition(int x, int y);
    bool mousePressed(int b) const;
    bool mouseReleased(int b) const;
    int joystickAxis(int j, int a) const;
    bool joystickButtonDown(int j, int b) const;
    bool joystickButtonPressed(int j, int b) const;
    int joystickCount() const { return joystickCount_; }
    int joystickAxisCount(int j) const;
    bool joystickPovActive(int j, int p) const;
    bool joystickPovPressed(int j, int p) const;
    // INPUT_ERR_INVALID_ARG when j has no device.
    int joystickDeviceInfo(int j, ControllerInstance& out) const;

private:
    bool validJoystick(int j) const;
    void clearJoystickSlots();

    std::unique_ptr<InputSystem> directInput_;
    std::unique_ptr<KeyboardDevice> keyboardDevice_;
    std::unique_ptr<MouseDevice> mouseDevice_;
    std::array<std::unique_ptr<ControllerDevice>, MAX_GAME_CONTROLLERS> joystickDevices_;
    Window* window_;

    std::array<uint8_t, KEY_CODE_COUNT> keysNow_{};
    std::array<uint8_t, KEY_CODE_COUNT> keysBefore_{};
    std::array<uint8_t, KEY_CODE_COUNT> keyboardRaw_{};
    int mouseX_ = 0;
    int mouseY_ = 0;
    std::array<uint8_t, MOUSE_BUTTON_COUNT> mouseButtonsNow_{};
    std::array<uint8_t, MOUSE_BUTTON_COUNT> mouseButtonsBefore_{};
    std::array<ControllerState, MAX_GAME_CONTROLLERS> joystickNow_{};
    std::array<ControllerState, MAX_GAME_CONTROLLERS> joystickBefore_{};
    std::array<ControllerInstance, MAX_GAME_CONTROLLERS> joystickInstances_{};
    std::array<ControllerCaps, MAX_GAME_CONTROLLERS> joystickCaps_{};
    int joystickCount_ = 0;
};

} // namespace vx
