/*
 * Tests the conversions from SDL values to the program's own codes, then the keyboard and mouse
 * devices built on them. The device tests share one window: they push SDL events, then read a
 * device and compare the state it reports. A device has to be acquired before it can be read, and
 * losing the focus takes that away from foreground devices.
 */
#include "host/input/Input.h"
#include "support/input_events.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <utility>

using namespace vx;
using namespace vx::test;

TEST(InputConversion, AxisEndpointsAndRest)
{
    // 32767 must reach the full 1000 although the negative side goes one step further, and -1 must
    // become 0. Values outside 16 bits are clamped, as 40000 shows.
    const std::pair<int, int> cases[] = {
        {-32768, -1000}, {32767, 1000}, {0, 0}, {-1, 0}, {16384, 500}, {-16384, -500}, {40000, 1000}, {-40000, -1000},
    };
    for (const auto& [raw, scaled] : cases)
        EXPECT_EQ(scaleControllerAxis(raw), scaled) << "raw " << raw;
}

TEST(InputConversion, NineHatStates)
{
    // Angles are hundredths of a degree clockwise from up, in steps of 4500. Up is 0, so the
    // centred state needs a value of its own.
    const std::pair<int, uint32_t> cases[] = {
        {SDL_HAT_CENTERED, HAT_CENTRED}, {SDL_HAT_UP, 0},         {SDL_HAT_RIGHTUP, 4500},
        {SDL_HAT_RIGHT, 9000},           {SDL_HAT_RIGHTDOWN, 13500}, {SDL_HAT_DOWN, 18000},
        {SDL_HAT_LEFTDOWN, 22500},       {SDL_HAT_LEFT, 27000},   {SDL_HAT_LEFTUP, 31500},
    };
    for (const auto& [hat, angle] : cases)
        EXPECT_EQ(hatAngleFromSdl(hat), angle) << "hat " << hat;
    // Contradictory bits are no direction.
    EXPECT_EQ(hatAngleFromSdl(SDL_HAT_UP | SDL_HAT_DOWN), HAT_CENTRED);
}

TEST(InputConversion, KeyCodesOfSampleKeys)
{
    // Keypad and arrow keys must stay apart: keypad 8 is 72 while the up arrow is 200, which is 72
    // + 128. Enter and keypad Enter, 28 and 156, differ in the same way. Zero means no key.
    const std::pair<SDL_Scancode, int> cases[] = {
        {SDL_SCANCODE_ESCAPE, 1},     {SDL_SCANCODE_1, 2},       {SDL_SCANCODE_0, 11},      {SDL_SCANCODE_MINUS, 12},
        {SDL_SCANCODE_EQUALS, 13},    {SDL_SCANCODE_Q, 16},      {SDL_SCANCODE_W, 17},      {SDL_SCANCODE_U, 22},
        {SDL_SCANCODE_RETURN, 28},    {SDL_SCANCODE_A, 30},      {SDL_SCANCODE_J, 36},      {SDL_SCANCODE_V, 47},
        {SDL_SCANCODE_B, 48},         {SDL_SCANCODE_SPACE, 57},  {SDL_SCANCODE_F1, 59},     {SDL_SCANCODE_F10, 68},
        {SDL_SCANCODE_KP_8, 72},      {SDL_SCANCODE_KP_4, 75},   {SDL_SCANCODE_KP_6, 77},   {SDL_SCANCODE_KP_2, 80},
        {SDL_SCANCODE_F11, 87},       {SDL_SCANCODE_F12, 88},    {SDL_SCANCODE_KP_ENTER, 156}, {SDL_SCANCODE_RCTRL, 157},
        {SDL_SCANCODE_KP_DIVIDE, 181}, {SDL_SCANCODE_RALT, 184}, {SDL_SCANCODE_UP, 200},    {SDL_SCANCODE_LEFT, 203},
        {SDL_SCANCODE_RIGHT, 205},    {SDL_SCANCODE_DOWN, 208},  {SDL_SCANCODE_DELETE, 211}, {SDL_SCANCODE_UNKNOWN, 0},
    };
    for (const auto& [scancode, code] : cases)
        EXPECT_EQ(keyCodeFromScancode(scancode), code) << SDL_GetScancodeName(scancode);
    // Values just outside the scancode range on both sides give no key.
    EXPECT_EQ(keyCodeFromScancode(-1), 0);
    EXPECT_EQ(keyCodeFromScancode(SDL_NUM_SCANCODES), 0);
}

TEST(InputConversion, KeyCodesAreDistinctExceptSharedPositions)
{
    // Holds the last scancode seen for a code, with zero meaning free. That works because the loop
    // starts at 1, so zero is never a real owner.
    int owner[KEY_CODE_COUNT] = {};
    int shared = 0;
    for (int scancode = 1; scancode < SDL_NUM_SCANCODES; ++scancode) {
        const int code = keyCodeFromScancode(scancode);
        if (code == 0)
            continue;
        // Each scancode that lands on a taken code counts once, so three keys on one code would
        // add two.
        if (owner[code] != 0)
            ++shared;
        owner[code] = scancode;
    }
    // The ISO hash key, the second mute key and SysRq share a position with another key.
    EXPECT_EQ(shared, 3);
}

// SDL numbers the middle button 2 and the right one 3, while the program puts right before middle.
// The others are the SDL number minus one, up to index 7 for button 8, and numbers outside 1 to 8
// give -1.
TEST(InputConversion, MouseButtonOrder)
{
    EXPECT_EQ(mouseButtonIndexFromSdl(SDL_BUTTON_LEFT), 0);
    EXPECT_EQ(mouseButtonIndexFromSdl(SDL_BUTTON_RIGHT), 1);
    EXPECT_EQ(mouseButtonIndexFromSdl(SDL_BUTTON_MIDDLE), 2);
    EXPECT_EQ(mouseButtonIndexFromSdl(SDL_BUTTON_X1), 3);
    EXPECT_EQ(mouseButtonIndexFromSdl(SDL_BUTTON_X2), 4);
    EXPECT_EQ(mouseButtonIndexFromSdl(8), 7);
    EXPECT_EQ(mouseButtonIndexFromSdl(0), -1);
    EXPECT_EQ(mouseButtonIndexFromSdl(9), -1);
}

namespace {

// Gives each test a new InputSystem on a window that is shared between tests and not owned here.
class InputSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = sharedWindow();
        ASSERT_TRUE(window);
        ASSERT_EQ(InputSystem::create(window, system), INPUT_OK);
    }

    void TearDown() override
    {
        system.reset();
        // Events a test pushed but did not read would otherwise reach the next test's devices.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    Window* window = nullptr;
    std::unique_ptr<InputSystem> system;
};

} // namespace

TEST_F(InputSystemTest, KeyboardFollowsKeyEvents)
{
    std::unique_ptr<KeyboardDevice> keyboard;
    ASSERT_EQ(system->createKeyboard(keyboard), INPUT_OK);
    std::array<uint8_t, KEY_CODE_COUNT> keys{};
    // Reading before acquire is an error, and a second acquire below reports that it changed
    // nothing.
    EXPECT_EQ(keyboard->readState(keys), INPUT_ERR_NOT_ACQUIRED);
    ASSERT_EQ(keyboard->acquire(), INPUT_OK);
    EXPECT_EQ(keyboard->acquire(), INPUT_NO_EFFECT);

    pushKey(SDL_SCANCODE_RETURN, true);
    pushKey(SDL_SCANCODE_LEFT, true);
    ASSERT_EQ(keyboard->readState(keys), INPUT_OK);
    EXPECT_EQ(keys[KEYCODE_RETURN], INPUT_DOWN);
    EXPECT_EQ(keys[KEYCODE_LEFT], INPUT_DOWN);
    EXPECT_EQ(keys[KEYCODE_SPACE], 0);

    pushKey(SDL_SCANCODE_RETURN, false);
    ASSERT_EQ(keyboard->readState(keys), INPUT_OK);
    EXPECT_EQ(keys[KEYCODE_RETURN], 0);
    // No new event arrived for this key. The device keeps a state, so a held key stays down until
    // its release.
    EXPECT_EQ(keys[KEYCODE_LEFT], INPUT_DOWN);
}

TEST_F(InputSystemTest, ForegroundDevicesAreLostWithTheFocus)
{
    std::unique_ptr<KeyboardDevice> keyboard;
    std::unique_ptr<MouseDevice> foregroundMouse, backgroundMouse;
    ASSERT_EQ(system->createKeyboard(keyboard), INPUT_OK);
    ASSERT_EQ(system->createMouse(true, false, foregroundMouse), INPUT_OK);
    ASSERT_EQ(system->createMouse(false, false, backgroundMouse), INPUT_OK);
    ASSERT_EQ(keyboard->acquire(), INPUT_OK);
    ASSERT_EQ(foregroundMouse->acquire(), INPUT_OK);
    ASSERT_EQ(backgroundMouse->acquire(), INPUT_OK);
    // Both are pressed while the focus is held, so the checks below can show that losing it
    // releases them without any release event.
    pushKey(SDL_SCANCODE_W, true);
    pushMouseButton(SDL_BUTTON_RIGHT, true);

    // Another window's focus change is not ours.
    pushFocus(false, SDL_GetWindowID(window->sdlWindow()) + 100);
    EXPECT_TRUE(system->hasFocus());

    pushFocus(false);
    EXPECT_FALSE(system->hasFocus());
    std::array<uint8_t, KEY_CODE_COUNT> keys{};
    MouseState mouse;
    // The loss is reported once. After that the device simply counts as not acquired, and it
    // cannot be acquired again while the focus is away.
    EXPECT_EQ(keyboard->readState(keys), INPUT_ERR_INPUT_LOST);
    EXPECT_EQ(keyboard->readState(keys), INPUT_ERR_NOT_ACQUIRED);
    EXPECT_EQ(keyboard->acquire(), INPUT_ERR_OTHER_APP_HAS_PRIORITY);
    EXPECT_EQ(foregroundMouse->readState(mouse), INPUT_ERR_INPUT_LOST);
    // The background mouse stays acquired; the focus loss released its button.
    ASSERT_EQ(backgroundMouse->readState(mouse), INPUT_OK);
    EXPECT_EQ(mouse.buttons[MOUSE_RIGHT], 0);

    pushFocus(true);
    // Getting the focus back does not acquire the device by itself; the caller has to do it. W
    // must then read up, since the loss cleared it.
    ASSERT_EQ(keyboard->acquire(), INPUT_OK);
    ASSERT_EQ(keyboard->readState(keys), INPUT_OK);
    EXPECT_EQ(keys[KEYCODE_W], 0);
}

// Middle and right are the two whose order differs from SDL's. Each is pressed while the other is
// up, so a swap would show in both reads.
TEST_F(InputSystemTest, MouseButtonsInReportingOrder)
{
    std::unique_ptr<MouseDevice> mouse;
    ASSERT_EQ(system->createMouse(true, false, mouse), INPUT_OK);
    ASSERT_EQ(mouse->acquire(), INPUT_OK);
    pushMouseButton(SDL_BUTTON_MIDDLE, true);
    MouseState state;
    ASSERT_EQ(mouse->readState(state), INPUT_OK);
    EXPECT_EQ(state.buttons[MOUSE_MIDDLE], INPUT_DOWN);
    EXPECT_EQ(state.buttons[MOUSE_RIGHT], 0);
    pushMouseButton(SDL_BUTTON_MIDDLE, false);
    pushMouseButton(SDL_BUTTON_RIGHT, true);
    ASSERT_EQ(mouse->readState(state), INPUT_OK);
    EXPECT_EQ(state.buttons[MOUSE_MIDDLE], 0);
    EXPECT_EQ(state.buttons[MOUSE_RIGHT], INPUT_DOWN);
}

TEST_F(InputSystemTest, AKeyTappedBetweenTwoReadsReadsDownOnce)
{
    std::unique_ptr<KeyboardDevice> keyboard;
    ASSERT_EQ(system->createKeyboard(keyboard), INPUT_OK);
    ASSERT_EQ(keyboard->acquire(), INPUT_OK);
    std::array<uint8_t, KEY_CODE_COUNT> keys{};
    // Press and release both come before the read, so a device that kept only the latest state
    // would miss the tap.
    pushKey(SDL_SCANCODE_V, true);
    pushKey(SDL_SCANCODE_V, false);
    ASSERT_EQ(keyboard->readState(keys), INPUT_OK);
    EXPECT_EQ(keys[KEYCODE_V], INPUT_DOWN) << "the tap is kept until read";
    ASSERT_EQ(keyboard->readState(keys), INPUT_OK);
    EXPECT_EQ(keys[KEYCODE_V], 0) << "and read once";

    // A key held with its repeats reads down at every read and up once released.
    pushKey(SDL_SCANCODE_V, true);
    // This time the press is read before the release arrives. It has then been reported already,
    // so the release must not yield one more down.
    ASSERT_EQ(keyboard->readState(keys), INPUT_OK);
    EXPECT_EQ(keys[KEYCODE_V], INPUT_DOWN);
    pushKey(SDL_SCANCODE_V, false);
    ASSERT_EQ(keyboard->readState(keys), INPUT_OK);
    EXPECT_EQ(keys[KEYCODE_V], 0);
}
