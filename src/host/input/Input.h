#pragma once
// Keyboard, mouse buttons and game controllers with acquisition semantics:
// a foreground device is lost when its window loses the focus and cannot be
// acquired again until the focus returns. Readers get whole-device snapshots;
// nothing here keeps a previous state. Only the implementation sees SDL.

#include "host/input/KeyCodes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vx {

class Window;

// Result codes are shown to users and compared by callers, so they keep their
// established values. Negative means failure.
constexpr int INPUT_OK = 0;
constexpr int INPUT_NO_EFFECT = 1;
constexpr int INPUT_ERR_GENERIC = static_cast<int>(0x80004005u);
constexpr int INPUT_ERR_NOT_FOUND = static_cast<int>(0x80070002u);
constexpr int INPUT_ERR_OTHER_APP_HAS_PRIORITY = static_cast<int>(0x80070005u);
constexpr int INPUT_ERR_NOT_ACQUIRED = static_cast<int>(0x8007000Cu);
constexpr int INPUT_ERR_NOT_INITIALIZED = static_cast<int>(0x80070015u);
constexpr int INPUT_ERR_INPUT_LOST = static_cast<int>(0x8007001Eu);
constexpr int INPUT_ERR_INVALID_ARG = static_cast<int>(0x80070057u);
constexpr int INPUT_ERR_UNPLUGGED = static_cast<int>(0x80040209u);

constexpr int MOUSE_BUTTON_COUNT = 8;
constexpr int MAX_GAME_CONTROLLERS = 8;
constexpr int CONTROLLER_AXIS_COUNT = 8;
constexpr int CONTROLLER_HAT_COUNT = 4;
constexpr int CONTROLLER_BUTTON_COUNT = 32;
constexpr int CONTROLLER_AXIS_MIN = -1000;
constexpr int CONTROLLER_AXIS_MAX = 1000;
constexpr uint32_t HAT_CENTRED = 0xFFFFFFFFu;
constexpr uint8_t INPUT_DOWN = 0x80;

// Mouse buttons in reporting order: left, right, middle, then the side buttons.
constexpr int MOUSE_LEFT = 0;
constexpr int MOUSE_RIGHT = 1;
constexpr int MOUSE_MIDDLE = 2;

struct MouseState {
    std::array<uint8_t, MOUSE_BUTTON_COUNT> buttons{};
};

struct ControllerState {
    // x, y, z, rx, ry, rz, slider 0, slider 1, each -1000 .. 1000.
    std::array<int32_t, CONTROLLER_AXIS_COUNT> axes{};
    // Hundredths of a degree clockwise from north, or HAT_CENTRED; absent hats are centred.
    std::array<uint32_t, CONTROLLER_HAT_COUNT> hats{HAT_CENTRED, HAT_CENTRED, HAT_CENTRED, HAT_CENTRED};
    std::array<uint8_t, CONTROLLER_BUTTON_COUNT> buttons{};
};

struct ControllerInstance {
    int32_t instanceId = -1; // stable for as long as the device stays plugged in
    std::array<uint8_t, 16> productGuid{};
    std::string productName;
};

struct ControllerCaps {
    int axisCount = 0;
    int buttonCount = 0;
    int hatCount = 0;
};

// Conversions from SDL's raw values, public so their tables can be checked.
int scaleControllerAxis(int raw);          // -32768 .. 32767 -> -1000 .. 1000
uint32_t hatAngleFromSdl(int sdlHat);      // SDL_HAT_* bits -> hundredths of degrees
int mouseButtonIndexFromSdl(int sdlButton); // SDL_BUTTON_* -> index above, -1 when unknown

class InputDevice {
public:
    virtual ~InputDevice() = default;
    // INPUT_NO_EFFECT when already acquired; INPUT_ERR_OTHER_APP_HAS_PRIORITY for a
    // foreground device while the window lacks the focus.
    virtual int acquire() = 0;
    virtual void unacquire() = 0;
};

class KeyboardDevice : public InputDevice {
public:
    // One byte per key code, INPUT_DOWN while down. A key that went down since
    // the last read reads as down, even when it is already up again (it reads
    // up at the next read).
    virtual int readState(std::array<uint8_t, KEY_CODE_COUNT>& keys) = 0;
};

class MouseDevice : public InputDevice {
public:
    // A button that went down since the last read reads as down, even when it
    // is already up again (it reads up at the next read).
    virtual int readState(MouseState& state) = 0;
};

class ControllerDevice : public InputDevice {
public:
    // Brings the device's state up to date; INPUT_ERR_INPUT_LOST once unplugged.
    virtual int poll() = 0;
    virtual int readState(ControllerState& state) = 0;
    virtual ControllerCaps caps() const = 0;
    virtual ControllerInstance info() const = 0;
};

// The input service of one window. Devices must be released before it.
class InputSystem {
public:
    // Null window: focus follows any window of the process.
    static int create(Window* window, std::unique_ptr<InputSystem>& out);
    virtual ~InputSystem() = default;

    // Attached game controllers, at most `limit`, in the platform's order.
    virtual int enumerateControllers(std::vector<ControllerInstance>& out, int limit) = 0;
    virtual int createKeyboard(std::unique_ptr<KeyboardDevice>& out) = 0;
    virtual int createMouse(bool foreground, bool exclusive, std::unique_ptr<MouseDevice>& out) = 0;
    virtual int createController(const ControllerInstance& instance, std::unique_ptr<ControllerDevice>& out) = 0;
    virtual bool hasFocus() const = 0;
};

} // namespace vx
