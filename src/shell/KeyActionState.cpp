#include "shell/KeyActionState.h"

#include "shell/Globals.h"
#include "shell/InputDevices.h"
#include "shell/KeyAction.h"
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

bool isGameController(int controller) { return controller >= FIRST_GAME_CONTROLLER; }

} // namespace

// Serial transmitter interfaces are not part of this build, so their buttons
// read as a closed interface and never fire.

bool keyActionPressed(int action)
{
    const KeyBinding* binding = boundInput(action);
    if (!binding)
        return false;
    const int controller = bindingController(binding->code);
    const int index = bindingIndex(binding->code);
    switch (binding->kind) {
    case BINDING_KEY:
        return inputDevices && inputDevices->keyPressed(binding->code);
    case BINDING_BUTTON:
        return isGameController(controller) && inputDevices &&
               inputDevices->joystickButtonPressed(controller - FIRST_GAME_CONTROLLER, index);
    case BINDING_CHANNEL:
        return settings.liveChannels[controller].calibratedValue(index) >= CHANNEL_SWITCH_THRESHOLD &&
               settings.previousChannels[controller].calibratedValue(index) < CHANNEL_SWITCH_THRESHOLD;
    case BINDING_POV:
        return inputDevices && inputDevices->joystickPovPressed(controller - FIRST_GAME_CONTROLLER, index);
    default:
        return false;
    }
}

bool keyActionHeld(int action)
{
    const KeyBinding* binding = boundInput(action);
    if (!binding)
        return false;
    const int controller = bindingController(binding->code);
    const int index = bindingIndex(binding->code);
    switch (binding->kind) {
    case BINDING_KEY:
        return inputDevices && inputDevices->keyDown(binding->code);
    case BINDING_BUTTON:
        return isGameController(controller) && inputDevices &&
               inputDevices->joystickButtonDown(controller - FIRST_GAME_CONTROLLER, index);
    case BINDING_CHANNEL:
        return settings.liveChannels[controller].calibratedValue(index) > CHANNEL_SWITCH_THRESHOLD;
    case BINDING_POV:
        return inputDevices && inputDevices->joystickPovActive(controller - FIRST_GAME_CONTROLLER, index);
    default:
        return false;
    }
}

int keyActionAnalog(int action)
{
    const KeyBinding* binding = boundInput(action);
    if (!binding || binding->kind != BINDING_CHANNEL)
        return 0;
    return static_cast<int>(settings.liveChannels[bindingController(binding->code)].calibratedValue(bindingIndex(binding->code)));
}

} // namespace vx
