// The flight's key actions for the engines, gear and flaps, the second view,
// the stand-zoom and chase distances, the simulation speed and the thermal
// markers, pressed on the real keyboard of a running flight, and a two-axis
// game controller that takes its throttle from the keyboard.

#include "FlightFixture.h"

#include <cmath>
#include <filesystem>

#include "aircraft/EnginePart.h"
#include "aircraft/FlyingModel.h"
#include "screens/FlightKeys.h"
#include "shell/ControllerChannels.h"
#include "shell/KeyAction.h"
#include "widgets/Button.h"
#include "shell/input_fixture.h"
#include "support/input_events.h"

namespace vx::test {
namespace {

// What the servo mixer makes of a control input on a channel.
int32_t mixedFor(const ServoMixer& mixer, int channel, int value)
{
    ServoMixer copy = mixer;
    copy.setControlInput(channel, value);
    return copy.mixedValue[channel];
}

class FlightKeyActions : public FlightTest {
protected:
    void SetUp() override
    {
        FlightTest::SetUp();
        if (HasFatalFailure())
            return;
        std::filesystem::copy(std::filesystem::path(VOLANTRIX_TEST_DATA) / "models" / "TestHeli",
                              install.path / "models" / "TestHeli", std::filesystem::copy_options::recursive);
        modelNames = {"TestTrainer", "TestHeli"};
    }

    SinglePilotFlightScreen& begin(int aircraft = 0)
    {
        settings.singlePilot.aircraft = aircraft;
        flight = std::make_unique<SinglePilotFlightScreen>();
        driver = std::make_unique<FlightDriver>(*flight);
        EXPECT_EQ(driver->load(), 0);
        driver->frameMs = 20;
        return *flight;
    }

    // Past the intro text of the first seven seconds, which takes the status line.
    void flyPastIntro() { driver->frames(7200 / driver->frameMs); }

    // The key held down for `frames` frames, then let go. A repeating action
    // fires in every frame that finds its repeat clock full.
    void hold(int action, int frames)
    {
        pushAction(action, true);
        driver->frames(frames);
        pushAction(action, false);
        driver->frame();
    }

    EnginePart& engine() { return *flight->aircraft->engines[0]; }

    // Engine speed in percent of its top speed after `seconds` more of flight.
    float engineSpeedAfter(float seconds)
    {
        driver->frames(static_cast<int>(seconds * 1000 / float(driver->frameMs)));
        return engine().engineSpeedPercent();
    }

    Vector3 eyeOf(int mode) const { return flight->scene->views[0].cameraEye[mode]; }
    // How far the camera is from the aircraft over the ground (a camera kept
    // above the ground moves up, not away).
    float groundGap(int mode)
    {
        Vector3 gap = eyeOf(mode) - aircraftPosition();
        gap.y = 0;
        return vector3Length(gap);
    }
    Vector3 aircraftPosition() const { return flight->aircraft->getModelPosition(); }
};

TEST_F(FlightKeyActions, EngineKeyStopsAndStartsTheEngine)
{
    begin();
    ASSERT_GE(flight->aircraft->engineCount, 1);
    ASSERT_TRUE(engine().running) << "engines start at the start position";
    // Idle, so the aircraft stays put: a moving engine is not started again.
    hold(KEY_THROTTLE_DOWN, 20);
    const float idle = engineSpeedAfter(2.0f);
    EXPECT_GT(idle, 5.0f);

    tap(KEY_ENGINE);
    EXPECT_FALSE(engine().running);
    EXPECT_LT(engineSpeedAfter(2.0f), 0.5f) << "a stopped engine runs down";

    tap(KEY_ENGINE);
    EXPECT_TRUE(engine().running);
    EXPECT_NEAR(engineSpeedAfter(2.0f), idle, idle * 0.1f) << "and picks up again";

    // An aeroplane has no kill switch.
    tap(KEY_ENGINE_KILL);
    EXPECT_FALSE(engine().killSwitch);
    EXPECT_NEAR(engineSpeedAfter(1.0f), idle, idle * 0.1f);
}

TEST_F(FlightKeyActions, KillSwitchRunsTheHelicoptersEngineDownAndBackUp)
{
    begin(1);
    ASSERT_EQ(flight->aircraft->modelKind, MODEL_HELICOPTER);
    ASSERT_GE(flight->aircraft->engineCount, 1);
    // The keyboard's throttle starts centred: half way between idle and full.
    const float running = engineSpeedAfter(2.0f);
    EXPECT_GT(running, 30.0f);

    tap(KEY_ENGINE_KILL);
    EXPECT_TRUE(engine().killSwitch);
    const float killed = engineSpeedAfter(2.0f);
    EXPECT_LT(killed, running * 0.5f);
    EXPECT_LT(killed, 15.0f) << "held at the idle demand";
    EXPECT_TRUE(engine().running);

    tap(KEY_ENGINE_KILL);
    EXPECT_FALSE(engine().killSwitch);
    EXPECT_GT(engineSpeedAfter(3.0f), running * 0.8f);
}

// Gear (servo input 4) and flaps (5) in each of their three ways of working.
TEST_F(FlightKeyActions, GearAndFlapsToggleHoldOrFollowAChannel)
{
    begin();
    const ServoMixer& servos = flight->aircraft->servoMixer;
    // The control input each channel was given, known by what the mixer made of it.
    auto given = [&](int channel) {
        for (int value : {-1000, -250, 0, 300, 1000})
            if (servos.mixedValue[channel] == mixedFor(servos, channel, value))
                return value;
        return -1;
    };
    auto gear = [&] { return given(ServoMixer::CHANNEL_GEAR); };
    auto flaps = [&] { return given(ServoMixer::CHANNEL_FLAPS); };
    driver->frame();
    EXPECT_EQ(gear(), -1000);
    EXPECT_EQ(flaps(), 1000);

    // Toggle mode: each press flips, letting go changes nothing.
    tap(KEY_GEAR);
    EXPECT_EQ(gear(), 1000);
    tap(KEY_FLAPS);
    EXPECT_EQ(flaps(), -1000);
    driver->frames(3);
    EXPECT_EQ(gear(), 1000);
    EXPECT_EQ(flaps(), -1000);
    tap(KEY_GEAR);
    tap(KEY_FLAPS);
    EXPECT_EQ(gear(), -1000);
    EXPECT_EQ(flaps(), 1000);

    // Hold mode: down while the key is held.
    settings.singlePilot.toggleGear = false;
    settings.singlePilot.toggleFlaps = false;
    pushAction(KEY_GEAR, true);
    pushAction(KEY_FLAPS, true);
    driver->frames(2);
    EXPECT_EQ(gear(), 1000);
    EXPECT_EQ(flaps(), -1000);
    pushAction(KEY_GEAR, false);
    pushAction(KEY_FLAPS, false);
    driver->frame();
    EXPECT_EQ(gear(), -1000);
    EXPECT_EQ(flaps(), 1000);

    // Bound to a channel of the transmitter on COM1: flaps follow it, the
    // gear switches beyond half travel and holds its place in between.
    settings.keyBindings[KEY_GEAR] = {BINDING_CHANNEL, 1 | (6 << 8)};
    settings.keyBindings[KEY_FLAPS] = {BINDING_CHANNEL, 1 | (7 << 8)};
    struct Step {
        float gearChannel, flapsChannel;
        int gear, flaps;
    };
    const Step steps[] = {{800, 300, 1000, 300}, {0, -250, 1000, -250}, {-600, 1000, -1000, 1000}, {400, 0, -1000, 0}};
    for (const Step& s : steps) {
        driver->script = [&](FlightScreenBase&) {
            settings.liveChannels[1].setCalibratedValue(6, s.gearChannel);
            settings.liveChannels[1].setCalibratedValue(7, s.flapsChannel);
        };
        driver->frame();
        EXPECT_EQ(gear(), s.gear) << s.gearChannel;
        EXPECT_EQ(flaps(), s.flaps) << s.flapsChannel;
    }
    driver->script = nullptr;

    // The servos follow the inputs: the gear's servo travels to the down end.
    driver->frames(50);
    EXPECT_NEAR(servos.position(ServoMixer::CHANNEL_GEAR), servos.target(ServoMixer::CHANNEL_GEAR), 1e-3f);
    EXPECT_LT(servos.position(ServoMixer::CHANNEL_GEAR) * servos.multiplier[ServoMixer::CHANNEL_GEAR], 0);
}

TEST_F(FlightKeyActions, SecondViewKeysStepItsPositionSizeAndViewRoundTheirRanges)
{
    begin();
    settings.singlePilot.multicamPos = 2;
    settings.singlePilot.multicamSize = 3;
    settings.singlePilot.multicamView = 3;
    const struct {
        int action;
        int SinglePilotSettings::*stored;
        int Scene::*shown;
        int after;
    } keys[] = {
        {KEY_MULTICAM_POSITION, &SinglePilotSettings::multicamPos, &Scene::multicamCorner, 3},
        {KEY_MULTICAM_POSITION, &SinglePilotSettings::multicamPos, &Scene::multicamCorner, 0},
        {KEY_MULTICAM_SIZE, &SinglePilotSettings::multicamSize, &Scene::multicamSize, 4},
        {KEY_MULTICAM_SIZE, &SinglePilotSettings::multicamSize, &Scene::multicamSize, 0},
        {KEY_MULTICAM_VIEW, &SinglePilotSettings::multicamView, &Scene::multicamMode, 0},
        {KEY_MULTICAM_VIEW, &SinglePilotSettings::multicamView, &Scene::multicamMode, 1},
    };
    for (const auto& k : keys) {
        tap(k.action);
        EXPECT_EQ(settings.singlePilot.*k.stored, k.after) << k.action;
        EXPECT_EQ(flight->scene->*k.shown, k.after) << k.action;
    }
}

// The stand-zoom eye keeps half the "Stand Zoom" distance from an aircraft
// beyond it; the chase camera settles behind at a distance in proportion to
// "Chase View".
TEST_F(FlightKeyActions, ZoomMovesTheStandZoomAndChaseCameras)
{
    SinglePilotFlightScreen& f = begin();
    flyPastIntro();
    while (f.scene->views[0].cameraMode != CAMERA_STAND_ZOOM)
        tap(KEY_NEXT_VIEW);
    // One metre each 40 ms: every other 20 ms frame.
    settings.views.standZoom = 8;
    hold(KEY_ZOOM_OUT, 10);
    EXPECT_FLOAT_EQ(settings.views.standZoom, 5.0f) << "never below 5 metres";
    EXPECT_FLOAT_EQ(f.scene->standZoom, 5.0f);
    EXPECT_STREQ(f.statusLine->caption(), (std::string(text(351)) + " 5 metres").c_str());
    driver->frame();
    const float standGap = groundGap(CAMERA_STAND_ZOOM);
    EXPECT_NEAR(standGap, 2.5f, 0.15f);
    // The aircraft within the distance: the eye goes halfway out to it.
    hold(KEY_ZOOM_IN, 40);
    EXPECT_FLOAT_EQ(settings.views.standZoom, 25.0f);
    EXPECT_GT(groundGap(CAMERA_STAND_ZOOM), standGap * 1.5f);

    tap(KEY_NEXT_VIEW);
    ASSERT_EQ(f.scene->views[0].cameraMode, CAMERA_CHASE);
    auto settledChaseGap = [&] {
        driver->frames(150);
        return groundGap(CAMERA_CHASE);
    };
    settings.views.chaseView = 12;
    hold(KEY_ZOOM_IN, 6);
    EXPECT_FLOAT_EQ(settings.views.chaseView, 15.0f);
    EXPECT_STREQ(f.statusLine->caption(), (std::string(text(352)) + " 15 metres").c_str());
    EXPECT_FLOAT_EQ(f.scene->chaseDistanceSq, 225.0f);
    const float far = settledChaseGap();
    hold(KEY_ZOOM_OUT, 24);
    EXPECT_FLOAT_EQ(settings.views.chaseView, 5.0f);
    const float near = settledChaseGap();
    EXPECT_GT(near, 0.5f);
    EXPECT_NEAR(far / near, 15.0f / 5.0f, 0.3f);
}

TEST_F(FlightKeyActions, SlowerKeyRunsFewerStepsDownToHalfSpeed)
{
    SinglePilotFlightScreen& f = begin();
    driver->frameMs = 40;
    flyPastIntro();
    // One percent each 40 ms frame.
    hold(KEY_SLOWER, 10);
    EXPECT_EQ(f.speedPercent, 90);
    EXPECT_STREQ(f.statusLine->caption(), (std::string(text(349)) + " 90%").c_str());
    hold(KEY_SLOWER, 60);
    EXPECT_EQ(f.speedPercent, 50);
    EXPECT_FLOAT_EQ(f.simulationSpeed, 0.5f);
    // 400 ms of frames at half speed simulate 200 ms.
    const int before = f.stepCount;
    driver->frames(10);
    EXPECT_EQ(f.stepCount - before, 20);
}

TEST_F(FlightKeyActions, ThermalKeyShowsAndHidesTheMarkers)
{
    SinglePilotFlightScreen& f = begin();
    EXPECT_FALSE(f.scene->thermalsShown);
    tap(KEY_SHOW_THERMALS);
    EXPECT_TRUE(f.scene->thermalsShown);
    driver->frames(3);
    EXPECT_TRUE(f.scene->thermalsShown) << "a toggle, not a hold";
    tap(KEY_SHOW_THERMALS);
    EXPECT_FALSE(f.scene->thermalsShown);
}

// A game controller with only two axes flies aileron and elevator from its
// stick and the throttle from the keyboard; one with more axes keeps its own.
TEST_F(FlightKeyActions, TwoAxisControllerTakesItsThrottleFromTheKeyboard)
{
    for (int axes : {2, 8}) {
        VirtualStick stick("Stick " + std::to_string(axes), axes);
        ASSERT_TRUE(stick.ok()) << SDL_GetError();
        InputDevices& input = *sharedKeyboard();
        ASSERT_EQ(input.initJoysticks(), INPUT_OK);
        const int joystick = findController(input, stick.name());
        ASSERT_GE(joystick, 0);
        ASSERT_EQ(input.joystickAxisCount(joystick), axes);
        const int controller = FIRST_GAME_CONTROLLER + joystick;
        settings.singlePilot.controller = controller;
        // Aileron on the first axis, elevator on the second, throttle on the third.
        ControllerChannels& map = settings.liveChannels[controller];
        map.setChannelOf(4, 0);
        map.setChannelOf(3, 1);
        map.setChannelOf(1, 2);
        for (int a = 0; a < axes; ++a)
            stick.axis(a, 0);

        // The third axis of the larger stick a quarter of the way: throttle -500.
        if (axes > 2)
            stick.axis(2, -16384);
        begin();
        const ControllerChannels& record = settings.liveChannels[controller];
        hold(KEY_THROTTLE_UP, 20);
        const ServoMixer& servos = flight->aircraft->servoMixer;
        if (axes == 2) {
            EXPECT_EQ(flight->keyboardThrottle, 1000);
            EXPECT_EQ(record.mappedValue(1), 1000.0f) << "the keyboard's throttle, clamped";
            EXPECT_EQ(servos.mixedValue[ServoMixer::CHANNEL_THROTTLE], mixedFor(servos, ServoMixer::CHANNEL_THROTTLE, 1000));
            EXPECT_GT(engineSpeedAfter(2.0f), 50.0f) << "the engine answers";
        } else {
            EXPECT_NEAR(record.mappedValue(1), -500.0f, 1.0f) << "the stick's own throttle";
            EXPECT_EQ(servos.mixedValue[ServoMixer::CHANNEL_THROTTLE],
                      mixedFor(servos, ServoMixer::CHANNEL_THROTTLE, int(record.mappedValue(1))));
        }
        // The stick still flies the aileron (function 4, given reversed to the servo).
        stick.axis(record.channelOf(4), 32767);
        driver->frames(2);
        EXPECT_GT(std::abs(record.mappedValue(4)), 900.0f) << axes;
        EXPECT_EQ(servos.mixedValue[0], mixedFor(servos, 0, -int(record.mappedValue(4)))) << axes;

        flight.reset();
        input.releaseJoysticks();
    }
}

} // namespace
} // namespace vx::test
