/*
 * Answers whether a key action is held, has just gone active, or what channel value it carries.
 * Each query goes through boundInput(), which looks the action up in `settings` and drops a
 * binding that fails isValidBinding(), so the later code can index controllers and channels
 * without range checks. Keys, buttons and hats leave the comparison of two polls to the devices,
 * while a channel is compared here with its previous record.
 */
#include "shell/KeyActionState.h"

#include "shell/Globals.h"
#include "shell/InputDevices.h"
#include "shell/KeyAction.h"
#include "shell/SerialPortInterface.h"
#include "shell/Settings.h"

namespace vx {

namespace {

// A channel used as a switch is on above this value.
constexpr float CHANNEL_SWITCH_THRESHOLD = 500.0f;

// The action's binding when it addresses something that exists, else null.
const KeyBinding* boundInput(int action)
{
    if (action < 0 || action >= KEY_ACTION_COUNT)
        return nullptr;
    const KeyBinding& binding = settings.keyBindings[action];
    return isValidBinding(binding) ? &binding : nullptr;
}

// Pressed (went active at the latest poll) when `pressed`, else held.
bool bindingActive(int action, bool pressed)
{
    const KeyBinding* binding = boundInput(action);
    if (!binding)
        return false;
    // For kinds other than keys the code splits in two: 774 is 6 + 256 x 3, so controller 6, index
    // 3, joystick 0.
    const int controller = bindingController(binding->code);
    const int index = bindingIndex(binding->code);
    const int joystick = controller - FIRST_GAME_CONTROLLER;
    switch (binding->kind) {
    case BINDING_KEY:
        if (!inputDevices)
            return false;
        return pressed ? inputDevices->keyPressed(binding->code) : inputDevices->keyDown(binding->code);
    case BINDING_BUTTON:
        if (controller >= 1 && controller <= SERIAL_INTERFACE_COUNT) {
            const SerialPortInterface* port = serialPorts[controller - 1];
            return port && (pressed ? port->buttonPressed(index) : port->buttonHeld(index));
        }
        // Controllers 0 and 5 pass isValidBinding() for buttons but give a negative joystick, so
        // they read as off.
        if (!inputDevices || joystick < 0)
            return false;
        return pressed ? inputDevices->joystickButtonPressed(joystick, index)
                       : inputDevices->joystickButtonDown(joystick, index);
    case BINDING_CHANNEL: {
        const float live = settings.liveChannels[controller].calibratedValue(index);
        if (!pressed)
            return live > CHANNEL_SWITCH_THRESHOLD;
        // Fires on the upward crossing only: 480 then 620 counts, 620 then 700 does not.
        return live >= CHANNEL_SWITCH_THRESHOLD &&
               settings.previousChannels[controller].calibratedValue(index) < CHANNEL_SWITCH_THRESHOLD;
    }
    case BINDING_POV:
        if (!inputDevices)
            return false;
        return pressed ? inputDevices->joystickPovPressed(joystick, index) : inputDevices->joystickPovActive(joystick, index);
    default:
        return false;
    }
}

} // namespace

bool keyActionPressed(int action) { return bindingActive(action, true); }

bool keyActionHeld(int action) { return bindingActive(action, false); }

int keyActionAnalog(int action)
{
    const KeyBinding* binding = boundInput(action);
    if (!binding || binding->kind != BINDING_CHANNEL)
        return 0;
    const int controller = bindingController(binding->code);
    return static_cast<int>(settings.liveChannels[controller].calibratedValue(bindingIndex(binding->code)));
}

} // namespace vx
