/*
 * Owns the keyboard, mouse and game controller devices and turns their readings into "down now"
 * and "just pressed" answers. createDirectInput has to succeed before the init methods, which
 * otherwise return INPUT_ERR_NOT_INITIALIZED. Each poll moves the current state into a "before"
 * copy and reads a new one, and the query methods compare the two without touching a device. An
 * edge therefore lasts until the next poll of that device, so polling twice in one frame would
 * lose it. Queries with an index out of range answer 0 or false.
 */
#include "shell/InputDevices.h"

#include <vector>

namespace vx {

namespace {

bool inRange(int value, int count) { return value >= 0 && value < count; }

// The two results that acquiring the device again can cure; other errors go back to the caller.
bool deviceLost(int result) { return result == INPUT_ERR_INPUT_LOST || result == INPUT_ERR_NOT_ACQUIRED; }

} // namespace

InputDevices::InputDevices(Window* window) : window_(window) {}

InputDevices::~InputDevices() { releaseInputDevices(); }

// ---------------------------------------------------------------------------
// Creation and release

int InputDevices::createDirectInput()
{
    // A repeated call keeps the existing system, and with it the devices already made from it.
    if (directInput_)
        return INPUT_OK;
    return InputSystem::create(window_, directInput_);
}

int InputDevices::initKeyboard()
{
    if (!directInput_)
        return INPUT_ERR_NOT_INITIALIZED;
    int result = directInput_->createKeyboard(keyboardDevice_);
    if (result < 0)
        return result;
    // If acquiring fails the device object is kept, so pollKeyboard can try again later when a
    // read reports the loss.
    result = keyboardDevice_->acquire();
    return result < 0 ? result : INPUT_OK;
}

int InputDevices::initMouse(bool foreground, bool exclusive)
{
    if (!directInput_)
        return INPUT_ERR_NOT_INITIALIZED;
    int result = directInput_->createMouse(foreground, exclusive, mouseDevice_);
    if (result < 0)
        return result;
    result = mouseDevice_->acquire();
    return result < 0 ? result : INPUT_OK;
}

// Fills the slots from 0 without gaps, in enumeration order. The first failure ends the loop with
// its error, while controllers set up before it stay counted and usable.
int InputDevices::initJoysticks()
{
    // Devices of an earlier enumeration go first: a call without
    // releaseJoysticks must not leave stale controllers counted.
    releaseJoysticks();
    if (!directInput_)
        return INPUT_ERR_NOT_INITIALIZED;
    std::vector<ControllerInstance> found;
    // The limit keeps the result within the fixed slot arrays that are indexed below.
    int result = directInput_->enumerateControllers(found, MAX_GAME_CONTROLLERS);
    if (result < 0)
        return result;
    if (found.empty())
        return INPUT_ERR_NOT_FOUND;
    for (size_t i = 0; i < found.size(); ++i)
        joystickInstances_[i] = found[i];
    for (size_t i = 0; i < found.size(); ++i) {
        std::unique_ptr<ControllerDevice>& device = joystickDevices_[joystickCount_];
        result = directInput_->createController(found[i], device);
        if (result < 0)
            return result;
        // Counted before acquire, so a device that exists but could not be acquired is still valid
        // for pollJoystick, which can acquire it later.
        const int slot = joystickCount_++;
        result = device->acquire();
        if (result < 0)
            return result;
        joystickCaps_[slot] = device->caps();
    }
    return INPUT_OK;
}

void InputDevices::releaseJoysticks()
{
    // Goes over all slots and not just the counted ones, because a failed creation is not included
    // in joystickCount_.
    for (auto& device : joystickDevices_) {
        if (device)
            device->unacquire();
        device.reset();
    }
    joystickCount_ = 0;
    clearJoystickSlots();
}

// Both states are reset together; clearing just one could show up as a press on the first poll of
// a new controller.
void InputDevices::clearJoystickSlots()
{
    // Freed slots read as absent controllers: axes 0, buttons up, hats centred.
    joystickNow_.fill(ControllerState{});
    joystickBefore_.fill(ControllerState{});
    joystickInstances_.fill(ControllerInstance{});
    joystickCaps_.fill(ControllerCaps{});
}

// The devices go first and the system that created them last. Also run by the destructor; it tests
// each device, so calling it again is harmless.
void InputDevices::releaseInputDevices()
{
    if (keyboardDevice_)
        keyboardDevice_->unacquire();
    keyboardDevice_.reset();
    if (mouseDevice_)
        mouseDevice_->unacquire();
    mouseDevice_.reset();
    releaseJoysticks();
    directInput_.reset();
}

// ---------------------------------------------------------------------------
// Polling

namespace {

// One poll of a device that reports bytes with INPUT_DOWN set while down. A
// failed read is no new reading: the edge of the last good poll must not be
// reported again, so before := now; a lost device is acquired again.
template <size_t N>
int takeReading(InputDevice& device, int readResult, const std::array<uint8_t, N>& raw,
                std::array<uint8_t, N>& now, std::array<uint8_t, N>& before)
{
    // Done before the result is looked at, so keys held during a failed read stay down but are no
    // longer newly pressed.
    before = now;
    if (readResult < 0)
        return deviceLost(readResult) ? device.acquire() : readResult;
    for (size_t i = 0; i < N; ++i)
        now[i] = (raw[i] & INPUT_DOWN) ? 1 : 0;
    return INPUT_OK;
}

} // namespace

int InputDevices::pollKeyboard()
{
    if (!keyboardDevice_)
        return INPUT_ERR_NOT_INITIALIZED;
    const int result = keyboardDevice_->readState(keyboardRaw_);
    return takeReading(*keyboardDevice_, result, keyboardRaw_, keysNow_, keysBefore_);
}

int InputDevices::pollMouse()
{
    if (!mouseDevice_)
        return INPUT_ERR_NOT_INITIALIZED;
    MouseState state;
    const int result = mouseDevice_->readState(state);
    // Only the buttons are taken from the reading; the pointer position comes in through
    // setMousePosition.
    return takeReading(*mouseDevice_, result, state.buttons, mouseButtonsNow_, mouseButtonsBefore_);
}

int InputDevices::pollJoystick(int j)
{
    if (!validJoystick(j))
        return INPUT_ERR_INVALID_ARG;
    ControllerDevice& device = *joystickDevices_[j];
    int result = device.poll();
    // A lost device is let through to readState, whose own result then decides whether it is
    // acquired again.
    if (result < 0 && !deviceLost(result))
        return result;
    // A failed read leaves the current state as it was, so before equals now
    // and no edge is reported twice.
    joystickBefore_[j] = joystickNow_[j];
    result = device.readState(joystickNow_[j]);
    if (deviceLost(result))
        return device.acquire();
    return result;
}

// ---------------------------------------------------------------------------
// Queries

bool InputDevices::validJoystick(int j) const
{
    // The count alone bounds the index, and the null test covers a counted slot without a device.
    return inRange(j, joystickCount_) && joystickDevices_[j] != nullptr;
}

bool InputDevices::keyDown(int k) const { return inRange(k, KEY_CODE_COUNT) && keysNow_[k] == 1; }

bool InputDevices::keyPressed(int k) const
{
    // True for the one poll in which the key went from up to down; holding it gives no further
    // presses.
    return keyDown(k) && keysBefore_[k] == 0;
}

void InputDevices::setMousePosition(int x, int y)
{
    mouseX_ = x;
    mouseY_ = y;
}

bool InputDevices::mousePressed(int b) const
{
    return inRange(b, MOUSE_BUTTON_COUNT) && mouseButtonsNow_[b] && !mouseButtonsBefore_[b];
}

bool InputDevices::mouseReleased(int b) const
{
    // The mirror image of mousePressed: down at the poll before, up at the latest one.
    return inRange(b, MOUSE_BUTTON_COUNT) && !mouseButtonsNow_[b] && mouseButtonsBefore_[b];
}

int InputDevices::joystickAxis(int j, int a) const
{
    if (!validJoystick(j) || !inRange(a, CONTROLLER_AXIS_COUNT))
        return 0;
    return joystickNow_[j].axes[a];
}

bool InputDevices::joystickButtonDown(int j, int b) const
{
    return validJoystick(j) && inRange(b, CONTROLLER_BUTTON_COUNT) &&
           joystickNow_[j].buttons[b] != 0;
}

bool InputDevices::joystickButtonPressed(int j, int b) const
{
    // joystickButtonDown has already checked both indices, and the && keeps joystickBefore_ from
    // being indexed when it fails.
    return joystickButtonDown(j, b) && joystickBefore_[j].buttons[b] == 0;
}

int InputDevices::joystickAxisCount(int j) const
{
    return validJoystick(j) ? joystickCaps_[j].axisCount : 0;
}

namespace {

// Only the low 16 bits decide, so 0xFFFF and 0xFFFFFFFF both mean centred, while 0 counts as a
// direction.
bool hatCentred(uint32_t value) { return (value & 0xFFFFu) == 0xFFFFu; }

} // namespace

bool InputDevices::joystickPovActive(int j, int p) const
{
    return validJoystick(j) && inRange(p, CONTROLLER_HAT_COUNT) &&
           !hatCentred(joystickNow_[j].hats[p]);
}

bool InputDevices::joystickPovPressed(int j, int p) const
{
    // Reports leaving the centre; rolling from one direction to another is not a new press.
    return joystickPovActive(j, p) && hatCentred(joystickBefore_[j].hats[p]);
}

// For an invalid j the caller's out is left as it was.
int InputDevices::joystickDeviceInfo(int j, ControllerInstance& out) const
{
    if (!validJoystick(j))
        return INPUT_ERR_INVALID_ARG;
    out = joystickDevices_[j]->info();
    return INPUT_OK;
}

} // namespace vx
