#pragma once
// The commands a user gives during a flight, and what each is bound to.

#include <cstdint>

namespace vx {

enum KeyAction {
    KEY_THROTTLE_UP = 0,
    KEY_THROTTLE_DOWN = 1,
    KEY_ELEVATOR_INCREASE = 2,
    KEY_ELEVATOR_DECREASE = 3,
    KEY_AILERON_DECREASE = 4,
    KEY_AILERON_INCREASE = 5,
    KEY_RUDDER_DECREASE = 6,
    KEY_RUDDER_INCREASE = 7,
    KEY_FLAPS = 8,
    KEY_GEAR = 9,
    KEY_ENGINE = 10,
    KEY_ENGINE_KILL = 11,
    KEY_FIRE = 12,
    KEY_NEXT_VIEW = 13,
    KEY_LAUNCH = 14,
    KEY_LAUNCH_FAST = 15,
    KEY_RESERVED_16 = 16,
    KEY_RESERVED_17 = 17,
    KEY_RESERVED_18 = 18,
    KEY_RESERVED_19 = 19,
    KEY_RESERVED_20 = 20,
    KEY_RESERVED_21 = 21,
    KEY_RESERVED_22 = 22,
    KEY_RESERVED_23 = 23,
    KEY_ZOOM_IN = 24,
    KEY_ZOOM_OUT = 25,
    KEY_PILOT_FORWARD = 26,
    KEY_PILOT_BACK = 27,
    KEY_PILOT_LEFT = 28,
    KEY_PILOT_RIGHT = 29,
    KEY_SAVE_START = 30,
    KEY_RESTART = 31,
    KEY_NEXT_START = 32,
    KEY_FASTER = 33,
    KEY_SLOWER = 34,
    KEY_MULTICAM_SIZE = 35,
    KEY_MULTICAM_POSITION = 36,
    KEY_MULTICAM_VIEW = 37,
    KEY_WIND_ICON = 38,
    KEY_DIALS = 39,
    KEY_RESERVED_40 = 40,
    KEY_RESERVED_41 = 41,
    KEY_SHOW_THERMALS = 42,
};

inline constexpr int KEY_ACTION_COUNT = 43;

// What a binding's code addresses. Codes other than keys are
// controller number + 256 x index.
enum BindingKind {
    BINDING_KEY = 0,     // DirectInput key code 0 to 255
    BINDING_BUTTON = 1,  // game controller (6-13) buttons 0-31, serial interface (1-4) buttons 0-7
    BINDING_CHANNEL = 2, // raw channel 0-7 of the controller's record, used as a switch
    BINDING_POV = 3,     // hat 0-3 of a game controller (6-13)
};

inline constexpr int CONTROLLER_COUNT = 14;
inline constexpr int FIRST_GAME_CONTROLLER = 6;

struct KeyBinding {
    int32_t kind = BINDING_KEY;
    int32_t code = 0;
    bool operator==(const KeyBinding&) const = default;
};

inline int bindingController(int32_t code) { return code & 255; }
inline int bindingIndex(int32_t code) { return (code >> 8) & 255; }

// The default key code of an action (all defaults are keyboard keys); 0 for
// an action outside the table.
int defaultKeyCode(int action);

// Every binding := the keyboard default of its action.
void setDefaultKeys(KeyBinding (&bindings)[KEY_ACTION_COUNT]);

// True when the kind is known and the code addresses only things that exist:
// a stored binding that fails this keeps its default.
bool isValidBinding(const KeyBinding& binding);

} // namespace vx
