/*
 * Checks the default key table and the rules for a valid binding on plain values, without any
 * input device.
 */
#include "shell/KeyAction.h"
#include "shell/Settings.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

TEST(KeyAction, DefaultKeysAreTheKeyboardTable)
{
    Settings s;
    // Fills every entry with something that is not a key, so one that setDefaultKeys() skipped
    // would show up in the kind check.
    for (KeyBinding& b : s.keyBindings)
        b = KeyBinding{BINDING_CHANNEL, 5};
    s.setDefaultKeys();
    for (int a = 0; a < KEY_ACTION_COUNT; ++a)
        EXPECT_EQ(s.keyBindings[a].kind, BINDING_KEY) << a;
    const struct {
        int action, code;
    } samples[] = {{KEY_THROTTLE_UP, 22},  {KEY_ELEVATOR_INCREASE, 208}, {KEY_GEAR, 17},        {KEY_RESERVED_22, 87},
                   {KEY_RESTART, 28},      {KEY_NEXT_START, 57},         {KEY_FASTER, 13},      {KEY_SLOWER, 12},
                   {KEY_SHOW_THERMALS, 2}, {KEY_PILOT_RIGHT, 77},        {KEY_MULTICAM_VIEW, 62}};
    for (auto c : samples)
        EXPECT_EQ(s.keyBindings[c.action].code, c.code) << c.action;
    // A number without a default key gives 0.
    EXPECT_EQ(defaultKeyCode(43), 0);
    EXPECT_EQ(defaultKeyCode(-1), 0);
}

TEST(KeyAction, DefaultsAreDistinctKeys)
{
    // Compares each pair once. If two actions shared a key, one press would trigger both.
    for (int a = 0; a < KEY_ACTION_COUNT; ++a)
        for (int b = a + 1; b < KEY_ACTION_COUNT; ++b)
            EXPECT_NE(defaultKeyCode(a), defaultKeyCode(b)) << a << " " << b;
}

TEST(KeyAction, BindingValidityTable)
{
    // A code is controller + 256 * index, and the index limit depends on the controller.
    // Controller 6 has 32 buttons, so 6 + 31 * 256 = 7942 is valid and 8198 is not, while
    // controller 1 stops at button 7. The pairs stand on either side of such limits.
    const struct {
        KeyBinding binding;
        bool valid;
    } cases[] = {
        {{BINDING_KEY, 0}, true},
        {{BINDING_KEY, 255}, true},
        {{BINDING_KEY, 256}, false},
        {{BINDING_KEY, -1}, false},
        {{BINDING_BUTTON, 6 + 31 * 256}, true},
        {{BINDING_BUTTON, 6 + 32 * 256}, false},
        {{BINDING_BUTTON, 1 + 7 * 256}, true},
        {{BINDING_BUTTON, 1 + 8 * 256}, false},
        {{BINDING_BUTTON, 14}, false},
        {{BINDING_CHANNEL, 5 + 7 * 256}, true},
        {{BINDING_CHANNEL, 5 + 8 * 256}, false},
        {{BINDING_CHANNEL, 13}, true},
        {{BINDING_CHANNEL, 0x10000 + 1}, false},
        {{BINDING_POV, 13 + 3 * 256}, true},
        {{BINDING_POV, 13 + 4 * 256}, false},
        {{BINDING_POV, 2}, false},
        {{4, 0}, false},
        {{-1, 0}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidBinding(c.binding), c.valid) << c.binding.kind << " " << c.binding.code;
}

} // namespace
} // namespace vx
