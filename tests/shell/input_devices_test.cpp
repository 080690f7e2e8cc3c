/*
 * Feeds synthetic keyboard, mouse and virtual stick input to the fixture's InputDevices and checks
 * what each poll makes of it. The tests push events, poll, then query, in that order, because the
 * queries answer from the state of the latest poll. Held states persist from poll to poll, while
 * pressed and released are edges that last for one poll. Controllers need one more step: a stick
 * must be attached before initJoysticks() runs, since only that call builds the numbered list the
 * joystick queries use.
 */
#include "input_fixture.h"

#include <vector>

using namespace vx;
using namespace vx::test;

using InputDevicesTest = InputFixture;

TEST_F(InputDevicesTest, KeyHeldAcrossPollsIsPressedOnlyAtTheFirst)
{
    pushKey(SDL_SCANCODE_U, true);
    ASSERT_EQ(devices->pollKeyboard(), INPUT_OK);
    EXPECT_TRUE(devices->keyDown(KEYCODE_U));
    EXPECT_TRUE(devices->keyPressed(KEYCODE_U));
    // No events arrive in these frames, so keyDown() must come from remembered state, and
    // keyPressed() must compare with the poll before instead of just reporting a key that is down.
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_EQ(devices->pollKeyboard(), INPUT_OK);
        EXPECT_TRUE(devices->keyDown(KEYCODE_U));
        EXPECT_FALSE(devices->keyPressed(KEYCODE_U)) << "frame " << frame;
    }
    // The release has to be seen by a poll of its own; only then does the next push count as a new
    // press.
    pushKey(SDL_SCANCODE_U, false);
    ASSERT_EQ(devices->pollKeyboard(), INPUT_OK);
    EXPECT_FALSE(devices->keyDown(KEYCODE_U));
    pushKey(SDL_SCANCODE_U, true);
    ASSERT_EQ(devices->pollKeyboard(), INPUT_OK);
    EXPECT_TRUE(devices->keyPressed(KEYCODE_U));

    // Key codes run from 0 to 255. The values just outside both ends, and one far outside, answer
    // false.
    for (int k : {-1, 256, 1000})
        EXPECT_FALSE(devices->keyDown(k) || devices->keyPressed(k)) << k;
}

TEST_F(InputDevicesTest, LostKeyboardReacquiresWithoutRepeatingTheEdge)
{
    pushKey(SDL_SCANCODE_RETURN, true);
    ASSERT_EQ(devices->pollKeyboard(), INPUT_OK);
    // An edge must exist at this point, or the checks below that it is not repeated would prove
    // nothing.
    ASSERT_TRUE(devices->keyPressed(KEYCODE_RETURN));

    // While another program has the focus the keyboard cannot be acquired,
    // and the press of the last good poll is not reported again.
    pushFocus(false);
    EXPECT_EQ(devices->pollKeyboard(), INPUT_ERR_OTHER_APP_HAS_PRIORITY);
    EXPECT_FALSE(devices->keyPressed(KEYCODE_RETURN));
    // A second failing poll shows that the error persists while the focus is away and does not
    // bring the old edge back.
    EXPECT_EQ(devices->pollKeyboard(), INPUT_ERR_OTHER_APP_HAS_PRIORITY);
    EXPECT_FALSE(devices->keyPressed(KEYCODE_RETURN));

    // The first poll with the focus back re-acquires and reports no change.
    pushFocus(true);
    EXPECT_EQ(devices->pollKeyboard(), INPUT_OK);
    // The key still counts as down because the failed polls kept the last good state. Down before
    // and down now is no change, hence no press.
    EXPECT_TRUE(devices->keyDown(KEYCODE_RETURN));
    EXPECT_FALSE(devices->keyPressed(KEYCODE_RETURN));

    // The next reads normally: the key went up while the focus was away.
    ASSERT_EQ(devices->pollKeyboard(), INPUT_OK);
    EXPECT_FALSE(devices->keyDown(KEYCODE_RETURN));
    // With the release seen by the poll above, a new push gives an edge again, so losing the
    // keyboard does not upset later edge detection.
    pushKey(SDL_SCANCODE_RETURN, true);
    ASSERT_EQ(devices->pollKeyboard(), INPUT_OK);
    EXPECT_TRUE(devices->keyPressed(KEYCODE_RETURN));
}

TEST_F(InputDevicesTest, MousePressAndRelease)
{
    pushMouseButton(SDL_BUTTON_RIGHT, true);
    ASSERT_EQ(devices->pollMouse(), INPUT_OK);
    EXPECT_TRUE(devices->mousePressed(MOUSE_RIGHT));
    EXPECT_FALSE(devices->mousePressed(MOUSE_MIDDLE));
    // With no new event the press edge ends, and its end must not be mistaken for a release: the
    // button is still held.
    ASSERT_EQ(devices->pollMouse(), INPUT_OK);
    EXPECT_FALSE(devices->mousePressed(MOUSE_RIGHT));
    EXPECT_FALSE(devices->mouseReleased(MOUSE_RIGHT));
    pushMouseButton(SDL_BUTTON_RIGHT, false);
    ASSERT_EQ(devices->pollMouse(), INPUT_OK);
    EXPECT_TRUE(devices->mouseReleased(MOUSE_RIGHT));
    EXPECT_FALSE(devices->mousePressed(-1) || devices->mouseReleased(8));
}

// Button events between two polls and what each of the next two polls reports:
// a press that is over before the poll still counts once.
TEST_F(InputDevicesTest, QuickClicksBetweenPollsAreNotLost)
{
    struct Poll {
        bool pressed, released;
    };
    // A poll reports one edge at most in these cases, so a press and release in one frame are
    // split over two polls. Four events of a double click collapse the same way: pressed at the
    // first poll, released at the second. Release and press again while held ends where it began
    // and reports nothing.
    const struct {
        const char* name;
        bool startDown;
        std::vector<bool> events; // left button down (true) or up, in order
        Poll first, second;
    } cases[] = {
        {"press and release in one frame", false, {true, false}, {true, false}, {false, true}},
        {"two clicks in one frame", false, {true, false, true, false}, {true, false}, {false, true}},
        {"release and press again while held", true, {false, true}, {false, false}, {false, false}},
        {"press only", false, {true}, {true, false}, {false, false}},
        {"release only", true, {false}, {false, true}, {false, false}},
        {"nothing", false, {}, {false, false}, {false, false}},
    };
    for (const auto& c : cases) {
        // Brings the button to the case's starting state, which may differ from how the case
        // before left it. The first poll takes that change as an edge and the second clears it, so
        // neither leaks into the expectations.
        test::pushMouseButton(SDL_BUTTON_LEFT, c.startDown);
        ASSERT_EQ(devices->pollMouse(), INPUT_OK);
        ASSERT_EQ(devices->pollMouse(), INPUT_OK);
        for (bool down : c.events)
            test::pushMouseButton(SDL_BUTTON_LEFT, down);
        // No events are pushed between these two polls, so whatever the second one reports was
        // held over by the first.
        for (const Poll& expected : {c.first, c.second}) {
            ASSERT_EQ(devices->pollMouse(), INPUT_OK);
            EXPECT_EQ(devices->mousePressed(MOUSE_LEFT), expected.pressed) << c.name;
            EXPECT_EQ(devices->mouseReleased(MOUSE_LEFT), expected.released) << c.name;
        }
    }
    test::pushMouseButton(SDL_BUTTON_LEFT, false);
}

TEST_F(InputDevicesTest, WithoutControllersEveryQueryIsAbsent)
{
    // The expectations below hold only on a machine with no controller. The count is available
    // here because the fixture has already started the joystick subsystem.
    if (SDL_NumJoysticks() != 0)
        GTEST_SKIP() << "a real game controller is attached";
    EXPECT_EQ(devices->initJoysticks(), INPUT_ERR_NOT_FOUND);
    EXPECT_EQ(devices->joystickCount(), 0);
    // Numbers 0 and 7 lie within the limit of eight controllers, while -1 and 8 lie outside it.
    // With none connected all four must be refused, so checking against the limit alone would not
    // be enough.
    for (int j : {-1, 0, 7, 8}) {
        EXPECT_EQ(devices->pollJoystick(j), INPUT_ERR_INVALID_ARG);
        EXPECT_FALSE(devices->joystickPovActive(j, 0));
        EXPECT_FALSE(devices->joystickPovPressed(j, 0));
        EXPECT_FALSE(devices->joystickButtonDown(j, 0));
        EXPECT_EQ(devices->joystickAxis(j, 0), 0);
        EXPECT_EQ(devices->joystickAxisCount(j), 0);
        ControllerInstance info;
        EXPECT_EQ(devices->joystickDeviceInfo(j, info), INPUT_ERR_INVALID_ARG);
    }
}

TEST_F(InputDevicesTest, VirtualStickAxesButtonsAndHats)
{
    VirtualStick stick("Volantrix Test Stick");
    ASSERT_TRUE(stick.ok()) << SDL_GetError();
    ASSERT_EQ(devices->initJoysticks(), INPUT_OK);
    // Looked up by name because a real controller may be attached too and take the lower number.
    const int j = findController(*devices, stick.name());
    ASSERT_GE(j, 0);
    EXPECT_EQ(devices->joystickAxisCount(j), 8);

    // Never-moved hats are centred after the first poll.
    ASSERT_EQ(devices->pollJoystick(j), INPUT_OK);
    for (int p = 0; p < 4; ++p)
        EXPECT_FALSE(devices->joystickPovActive(j, p)) << p;

    // Raw axis values are scaled to -1000..1000. Both ends reach the full value although the raw
    // range is one longer on the negative side, and half deflection, 16384, gives 500. Axis 2 is
    // not moved and must stay at 0.
    stick.axis(0, 32767);
    stick.axis(1, -32768);
    stick.axis(6, 16384);
    stick.axis(7, -16384);
    stick.button(5, true);
    stick.hat(1, SDL_HAT_UP);
    ASSERT_EQ(devices->pollJoystick(j), INPUT_OK);
    EXPECT_EQ(devices->joystickAxis(j, 0), 1000);
    EXPECT_EQ(devices->joystickAxis(j, 1), -1000);
    EXPECT_EQ(devices->joystickAxis(j, 2), 0);
    EXPECT_EQ(devices->joystickAxis(j, 6), 500);
    EXPECT_EQ(devices->joystickAxis(j, 7), -500);
    EXPECT_TRUE(devices->joystickButtonPressed(j, 5));
    EXPECT_FALSE(devices->joystickButtonDown(j, 4));
    EXPECT_TRUE(devices->joystickPovPressed(j, 1));
    EXPECT_FALSE(devices->joystickPovActive(j, 0));

    // Polling again with the stick unchanged keeps the button and hat active but ends their
    // pressed edges, just as for keys.
    ASSERT_EQ(devices->pollJoystick(j), INPUT_OK);
    EXPECT_TRUE(devices->joystickButtonDown(j, 5));
    EXPECT_FALSE(devices->joystickButtonPressed(j, 5));
    EXPECT_TRUE(devices->joystickPovActive(j, 1));
    EXPECT_FALSE(devices->joystickPovPressed(j, 1));

    stick.button(5, false);
    stick.hat(1, SDL_HAT_CENTERED);
    ASSERT_EQ(devices->pollJoystick(j), INPUT_OK);
    EXPECT_FALSE(devices->joystickButtonDown(j, 5));
    EXPECT_FALSE(devices->joystickPovActive(j, 1));

    // A controller has axes 0 to 7, buttons 0 to 31 and hats 0 to 3. Numbers outside these ranges
    // read as neutral.
    for (int a : {-1, 8})
        EXPECT_EQ(devices->joystickAxis(j, a), 0);
    for (int b : {-1, 32})
        EXPECT_FALSE(devices->joystickButtonDown(j, b));
    for (int p : {-1, 4})
        EXPECT_FALSE(devices->joystickPovActive(j, p));
}

TEST_F(InputDevicesTest, ReEnumerationFollowsHotPlug)
{
    auto first = std::make_unique<VirtualStick>("Volantrix Stick A");
    ASSERT_TRUE(first->ok());
    ASSERT_EQ(devices->initJoysticks(), INPUT_OK);
    // Real controllers may be included, so later counts are compared with this one and not with
    // fixed numbers.
    const int before = devices->joystickCount();
    int a = findController(*devices, "Volantrix Stick A");
    ASSERT_GE(a, 0);

    VirtualStick second("Volantrix Stick B");
    ASSERT_TRUE(second.ok());
    // Attaching a stick does not change the list by itself; it is found only after the next
    // initJoysticks().
    EXPECT_EQ(findController(*devices, "Volantrix Stick B"), -1);
    // Enumerating again replaces the list. Appending would count stick A twice and give more than
    // one extra controller. Numbers may shift, so stick A is looked up again below.
    ASSERT_EQ(devices->initJoysticks(), INPUT_OK);
    EXPECT_EQ(devices->joystickCount(), before + 1);
    EXPECT_GE(findController(*devices, "Volantrix Stick B"), 0);

    // An unplugged controller fails its polls and keeps its last state; the
    // next enumeration drops it.
    a = findController(*devices, "Volantrix Stick A");
    // Gives the last good poll a pressed edge, so that the check after the failed polls can show
    // it is not reported again.
    first->button(0, true);
    ASSERT_EQ(devices->pollJoystick(a), INPUT_OK);
    first->detach();
    EXPECT_EQ(devices->pollJoystick(a), INPUT_ERR_UNPLUGGED);
    EXPECT_EQ(devices->pollJoystick(a), INPUT_ERR_UNPLUGGED);
    EXPECT_FALSE(devices->joystickButtonPressed(a, 0));
    // Until this call the unplugged stick keeps its number, which is why the polls above say
    // unplugged and not invalid argument.
    ASSERT_EQ(devices->initJoysticks(), INPUT_OK);
    EXPECT_EQ(devices->joystickCount(), before);
    EXPECT_EQ(findController(*devices, "Volantrix Stick A"), -1);
    EXPECT_GE(findController(*devices, "Volantrix Stick B"), 0);
}

TEST_F(InputDevicesTest, AtMostEightControllers)
{
    // Nine sticks are one more than the limit. They stay in the vector because each must still be
    // attached when the devices enumerate.
    std::vector<std::unique_ptr<VirtualStick>> sticks;
    for (int i = 0; i < 9; ++i) {
        sticks.push_back(std::make_unique<VirtualStick>("Volantrix Stick " + std::to_string(i)));
        ASSERT_TRUE(sticks.back()->ok());
    }
    ASSERT_EQ(devices->initJoysticks(), INPUT_OK);
    EXPECT_EQ(devices->joystickCount(), 8);
    devices->releaseJoysticks();
    EXPECT_EQ(devices->joystickCount(), 0);
    // After the release no number is valid, so polling gives an invalid argument error although
    // the sticks themselves are still attached.
    EXPECT_EQ(devices->pollJoystick(0), INPUT_ERR_INVALID_ARG);
}
