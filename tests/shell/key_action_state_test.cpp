/*
 * Checks how an action's binding, a kind and a code, becomes a pressed, held and analog reading.
 * Bindings and channel records live in the global settings, keys and game controllers are reached
 * through the global inputDevices, and serial buttons through serialPorts. A test binds an action,
 * brings new input in by a poll, a port read or a direct write to the channel records, and then
 * reads the action. The fixture points the globals at its own devices and must restore them before
 * those devices are destroyed.
 */
#include "input_fixture.h"

#include "shell/Globals.h"
#include "shell/KeyAction.h"
#include "shell/KeyActionState.h"
#include "shell/SerialPortInterface.h"
#include "shell/Settings.h"
#include "support/pty_transmitter.h"

#include <ostream>

using namespace vx;
using namespace vx::test;

namespace {

// The low byte holds the controller and the bits above it the index, so controller 1, index 4
// gives 1025. The controller must stay below 256, or it would spill into the index.
constexpr int32_t bindingCode(int controller, int index) { return controller + 256 * index; }

// What the flight sees of one action in one frame.
struct Reading {
    bool pressed;
    bool held;
    int analog;
    // Compares all three values, so one EXPECT_EQ covers a whole reading.
    bool operator==(const Reading&) const = default;
};

// GoogleTest prints a Reading through this operator when a comparison fails. It sits in the same
// namespace as the type so that lookup by argument finds it.
std::ostream& operator<<(std::ostream& out, const Reading& r)
{
    return out << "{pressed " << r.pressed << ", held " << r.held << ", analog " << r.analog << "}";
}

// Does not poll, so the caller must bring the devices up to date first.
Reading readAction(int action) { return {keyActionPressed(action), keyActionHeld(action), keyActionAnalog(action)}; }

// Drives the process-wide settings and input devices; both are put back after each test.
class KeyActionStateTest : public InputFixture {
protected:
    void SetUp() override
    {
        // Has to come first, because it creates the devices whose address is stored in the global
        // below.
        InputFixture::SetUp();
        savedSettings = settings;
        savedDevices = inputDevices;
        inputDevices = devices.get();
        // Every test starts from the default bindings, whatever the settings held before.
        settings.setDefaultKeys();
    }

    void TearDown() override
    {
        // The globals are put back before the base class destroys the devices; otherwise
        // inputDevices would point at a dead object.
        settings = savedSettings;
        inputDevices = savedDevices;
        InputFixture::TearDown();
    }

    // Stores the binding without checking it, which lets the tests plant invalid kinds and codes.
    static void bind(int action, int32_t kind, int32_t code) { settings.keyBindings[action] = KeyBinding{kind, code}; }

    // A full copy, since the tests change channel records as well as key bindings.
    Settings savedSettings;
    InputDevices* savedDevices = nullptr;
};

} // namespace

TEST_F(KeyActionStateTest, KeyHeldForSeveralFramesIsPressedOnlyInTheFirst)
{
    // The default binding of the fire action is the T key.
    pushKey(SDL_SCANCODE_T, true);
    ASSERT_EQ(devices->pollKeyboard(), INPUT_OK);
    EXPECT_EQ(readAction(KEY_FIRE), (Reading{true, true, 0}));
    for (int frame = 0; frame < 4; ++frame) {
        ASSERT_EQ(devices->pollKeyboard(), INPUT_OK);
        EXPECT_EQ(readAction(KEY_FIRE), (Reading{false, true, 0})) << "frame " << frame;
    }
    pushKey(SDL_SCANCODE_T, false);
    ASSERT_EQ(devices->pollKeyboard(), INPUT_OK);
    EXPECT_EQ(readAction(KEY_FIRE), (Reading{false, false, 0}));
    // Another action's key does not fire this one.
    pushKey(SDL_SCANCODE_RETURN, true);
    ASSERT_EQ(devices->pollKeyboard(), INPUT_OK);
    EXPECT_EQ(readAction(KEY_FIRE), (Reading{false, false, 0}));
    // The same poll that leaves fire quiet reports restart, whose default key is Return. This
    // proves that the key did arrive.
    EXPECT_EQ(readAction(KEY_RESTART), (Reading{true, true, 0}));
}

TEST_F(KeyActionStateTest, ChannelUsedAsSwitch)
{
    // Raw channel 4 of the first serial interface's record, read without the channel map.
    const int controller = 1;
    bind(KEY_GEAR, BINDING_CHANNEL, bindingCode(controller, 4));
    // Gives the channel map an entry that involves channel 4. The readings below must not follow
    // it.
    settings.liveChannels[controller].setChannelOf(4, 0);
    struct Case {
        float previous, live;
        Reading expected;
    };
    // The switch point is 500. Pressed needs a previous value below it and a live value at or
    // above it, while held needs a live value above it. So 400 to 500 is pressed but not held, and
    // 500 to 500 is neither. The analog value drops the fraction towards zero: 499.9 gives 499 and
    // -750.9 gives -750.
    const Case cases[] = {
        {400, 600, {true, true, 600}},
        {600, 600, {false, true, 600}},
        {400, 500, {true, false, 500}},
        {500, 500, {false, false, 500}},
        {600, 400, {false, false, 400}},
        {0, 499.9f, {false, false, 499}},
        {0, -750.9f, {false, false, -750}},
    };
    for (const Case& c : cases) {
        // Both records are written directly. A channel binding reads them from the settings, so no
        // device has to be polled here.
        settings.previousChannels[controller].setCalibratedValue(4, c.previous);
        settings.liveChannels[controller].setCalibratedValue(4, c.live);
        EXPECT_EQ(readAction(KEY_GEAR), c.expected) << c.previous << " -> " << c.live;
    }
    // Other kinds have no analog value.
    EXPECT_EQ(keyActionAnalog(KEY_FIRE), 0);
}

TEST_F(KeyActionStateTest, JoystickButtonAndHat)
{
    VirtualStick stick("Volantrix Binding Stick");
    ASSERT_TRUE(stick.ok()) << SDL_GetError();
    ASSERT_EQ(devices->initJoysticks(), INPUT_OK);
    const int j = findController(*devices, stick.name());
    ASSERT_GE(j, 0);
    // Bindings number serial interfaces and game controllers in one range, so the joystick number
    // is shifted to where the game controllers begin.
    const int controller = FIRST_GAME_CONTROLLER + j;
    bind(KEY_FIRE, BINDING_BUTTON, bindingCode(controller, 5));
    bind(KEY_GEAR, BINDING_POV, bindingCode(controller, 1));

    // Sets a baseline with everything released, against which the next poll can show an edge.
    ASSERT_EQ(devices->pollJoystick(j), INPUT_OK);
    EXPECT_EQ(readAction(KEY_FIRE), (Reading{false, false, 0}));
    EXPECT_EQ(readAction(KEY_GEAR), (Reading{false, false, 0}));

    stick.button(5, true);
    stick.hat(1, SDL_HAT_UP);
    ASSERT_EQ(devices->pollJoystick(j), INPUT_OK);
    EXPECT_EQ(readAction(KEY_FIRE), (Reading{true, true, 0}));
    EXPECT_EQ(readAction(KEY_GEAR), (Reading{true, true, 0}));

    ASSERT_EQ(devices->pollJoystick(j), INPUT_OK);
    EXPECT_EQ(readAction(KEY_FIRE), (Reading{false, true, 0}));
    EXPECT_EQ(readAction(KEY_GEAR), (Reading{false, true, 0}));

    // Moving round the hat is no new press; centring it releases.
    stick.hat(1, SDL_HAT_RIGHTUP);
    // The button goes up in the same poll in which the hat turns, so the two bindings must be
    // judged separately.
    stick.button(5, false);
    ASSERT_EQ(devices->pollJoystick(j), INPUT_OK);
    EXPECT_EQ(readAction(KEY_GEAR), (Reading{false, true, 0}));
    EXPECT_EQ(readAction(KEY_FIRE), (Reading{false, false, 0}));
    stick.hat(1, SDL_HAT_CENTERED);
    ASSERT_EQ(devices->pollJoystick(j), INPUT_OK);
    EXPECT_EQ(readAction(KEY_GEAR), (Reading{false, false, 0}));

    // An axis moved through the stick reaches a channel binding once the
    // flight has calibrated it into the controller's record.
    stick.axis(3, 32767);
    ASSERT_EQ(devices->pollJoystick(j), INPUT_OK);
    // Polling alone leaves the channel record untouched. This step copies the scaled axis value,
    // 1000 at full deflection, into it as the flight would.
    settings.liveChannels[controller].convertRawChannel(3, devices->joystickAxis(j, 3));
    bind(KEY_FLAPS, BINDING_CHANNEL, bindingCode(controller, 3));
    EXPECT_EQ(readAction(KEY_FLAPS), (Reading{true, true, 1000}));
}

TEST_F(KeyActionStateTest, SerialInterfaceButtons)
{
    PtyTransmitter tx(3);
    auto* port = new SerialPortInterface;
    // Interface numbers in bindings start at 1 and the array at 0, so slot 2 is interface 3. The
    // test does not touch the pointer again once closeInterfaceDevices() has run.
    serialPorts[2] = port;
    ASSERT_EQ(port->openPort(3), PORT_OK);
    // The stick bytes stay the same in every packet, so only the button bits can change a reading.
    const std::array<uint8_t, 8> sticks = {120, 120, 120, 120, 120, 120, 120, 120};
    // Button n is bit n of the packet's button byte: fire follows 0x04 and gear follows 0x01.
    bind(KEY_FIRE, BINDING_BUTTON, bindingCode(3, 2));
    bind(KEY_GEAR, BINDING_BUTTON, bindingCode(3, 0));
    // Button bits of each frame's packet and what fire (button 2) reads.
    const struct {
        uint8_t bits;
        Reading fire;
    } frames[] = {
        {0x00, {false, false, 0}},
        {0x04, {true, true, 0}},
        {0x05, {false, true, 0}},
        {0x01, {false, false, 0}},
        {0x04, {true, true, 0}},
    };
    for (size_t f = 0; f < std::size(frames); ++f) {
        deliver(tx, *port, serialPacket(sticks, frames[f].bits));
        // Reading the port takes the place of a poll: it turns the delivered packet into the
        // button state that the action reads.
        ASSERT_TRUE(port->readPort());
        EXPECT_EQ(readAction(KEY_FIRE), frames[f].fire) << f;
    }
    // The last packet is 0x04, so button 0 is up again although the two packets before it had it
    // down.
    EXPECT_FALSE(keyActionHeld(KEY_GEAR));
    // Another interface's buttons, and a closed or missing interface, never fire.
    bind(KEY_FIRE, BINDING_BUTTON, bindingCode(2, 2));
    EXPECT_EQ(readAction(KEY_FIRE), (Reading{false, false, 0}));
    // The last packet still had button 2 down and the closed port stays in its slot, so a stale
    // button state must not be reported.
    port->closePort();
    ASSERT_FALSE(port->readPort());
    bind(KEY_FIRE, BINDING_BUTTON, bindingCode(3, 2));
    EXPECT_EQ(readAction(KEY_FIRE), (Reading{false, false, 0}));
    // Now the slot is covered too: with the interface devices shut down, the same binding must
    // still read as quiet.
    closeInterfaceDevices();
    EXPECT_EQ(readAction(KEY_FIRE), (Reading{false, false, 0}));
}

TEST_F(KeyActionStateTest, UnknownKindsAndOutOfRangeCodesAreUnbound)
{
    // Every key and channel 0 of every record is active, so only the binding
    // itself can keep an action quiet.
    for (SDL_Scancode key : {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_1, SDL_SCANCODE_T})
        pushKey(key, true);
    ASSERT_EQ(devices->pollKeyboard(), INPUT_OK);
    for (ControllerChannels& record : settings.liveChannels)
        record.setCalibratedValue(0, 1000);

    struct Case {
        int32_t kind, code;
    };
    // Several codes would hit something active if they were cut to a byte. 256 + KEYCODE_T would
    // become T, and 65536 added to controller 1 makes index 256, which would become channel 0.
    // Others break a limit by one, such as button 32 on controller 6, or name a controller without
    // that input, such as a hat on controller 5.
    const Case cases[] = {
        {4, KEYCODE_T},
        {-1, KEYCODE_T},
        {BINDING_KEY, 256 + KEYCODE_T},
        {BINDING_KEY, -1},
        {BINDING_KEY, INT32_MIN},
        {BINDING_BUTTON, bindingCode(14, 0)},
        {BINDING_BUTTON, bindingCode(255, 0)},
        {BINDING_BUTTON, bindingCode(6, 32)},
        {BINDING_BUTTON, bindingCode(1, 8)},
        {BINDING_BUTTON, bindingCode(0, 0)},
        {BINDING_CHANNEL, bindingCode(14, 0)},
        {BINDING_CHANNEL, bindingCode(200, 0)},
        {BINDING_CHANNEL, bindingCode(1, 8)},
        {BINDING_CHANNEL, bindingCode(1, 0) + 65536},
        {BINDING_CHANNEL, -256},
        {BINDING_POV, bindingCode(5, 0)},
        {BINDING_POV, bindingCode(6, 4)},
        {BINDING_POV, bindingCode(13, 255)},
        {BINDING_POV, bindingCode(14, 0)},
    };
    for (const Case& c : cases) {
        bind(KEY_FIRE, c.kind, c.code);
        EXPECT_EQ(readAction(KEY_FIRE), (Reading{false, false, 0})) << "kind " << c.kind << " code " << c.code;
    }
    // In range, the same channel does fire.
    bind(KEY_FIRE, BINDING_CHANNEL, bindingCode(13, 0));
    // Controller 13 is the last valid one. This reading proves that the channel values set above
    // really do fire.
    EXPECT_EQ(readAction(KEY_FIRE), (Reading{true, true, 1000}));

    // Action numbers outside the table read as quiet too, so they must be caught before a binding
    // is looked up.
    for (int action : {-1, KEY_ACTION_COUNT, 1000})
        EXPECT_EQ(readAction(action), (Reading{false, false, 0})) << action;
}
