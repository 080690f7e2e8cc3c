#include "shell/KeyAction.h"

namespace vx {

namespace {

// DirectInput key codes of the default keyboard table, by action.
constexpr int DEFAULT_KEYS[KEY_ACTION_COUNT] = {
    22,  // U: throttle up
    36,  // J: throttle down
    208, // Down: elevator increase
    200, // Up: elevator decrease
    203, // Left: aileron decrease
    205, // Right: aileron increase
    35,  // H: rudder decrease
    37,  // K: rudder increase
    16,  // Q: flaps
    17,  // W: gear
    18,  // E: engine
    19,  // R: engine kill
    20,  // T: fire
    47,  // V: next view
    67,  // F9: launch
    68,  // F10: launch fast
    30,  // A
    31,  // S
    32,  // D
    33,  // F
    34,  // G
    48,  // B
    87,  // F11
    88,  // F12
    63,  // F5: zoom in
    64,  // F6: zoom out
    72,  // keypad 8: pilot forward
    80,  // keypad 2: pilot back
    75,  // keypad 4: pilot left
    77,  // keypad 6: pilot right
    66,  // F8: save start
    28,  // Return: restart
    57,  // Space: next start
    13,  // =: faster
    12,  // -: slower
    60,  // F2: multicam size
    61,  // F3: multicam position
    62,  // F4: multicam view
    3,   // 2: wind icon
    4,   // 3: dials
    5,   // 4
    6,   // 5
    2,   // 1: show thermals
};

} // namespace

int defaultKeyCode(int action) { return action >= 0 && action < KEY_ACTION_COUNT ? DEFAULT_KEYS[action] : 0; }

void setDefaultKeys(KeyBinding (&bindings)[KEY_ACTION_COUNT])
{
    for (int a = 0; a < KEY_ACTION_COUNT; ++a)
        bindings[a] = KeyBinding{BINDING_KEY, DEFAULT_KEYS[a]};
}

bool isValidBinding(const KeyBinding& binding)
{
    if (binding.kind == BINDING_KEY)
        return binding.code >= 0 && binding.code <= 255;
    if (binding.code < 0 || binding.code > 0xFFFF)
        return false;
    int controller = bindingController(binding.code);
    int index = bindingIndex(binding.code);
    if (controller >= CONTROLLER_COUNT)
        return false;
    switch (binding.kind) {
    case BINDING_BUTTON:
        return index < (controller >= FIRST_GAME_CONTROLLER ? 32 : 8);
    case BINDING_CHANNEL:
        return index < 8;
    case BINDING_POV:
        return controller >= FIRST_GAME_CONTROLLER && index < 4;
    default:
        return false;
    }
}

} // namespace vx
