// A transmitter on a serial interface flying the one-pilot flight: the
// interfaces open with the flight, close around its pause menu and at its
// end, and the packet's sticks reach the servo mixer.

#include "FlightFixture.h"

#include "aircraft/FlyingModel.h"
#include "screens/MenuScreen.h"
#include "shell/SerialPortInterface.h"
#include "shell/TpPortInterface.h"
#include "support/pty_transmitter.h"

#include <cstdlib>
#include <cstring>

namespace vx::test {
namespace {

// A pause menu that notes which interfaces exist while it runs.
class InterfaceCheckingMenu : public Screen {
public:
    explicit InterfaceCheckingMenu(std::vector<std::string>& log) : log_(log) {}
    int run() override
    {
        int open = tpPort ? 1 : 0;
        for (SerialPortInterface* p : serialPorts)
            open += p ? 1 : 0;
        log_.push_back("menu with " + std::to_string(open) + " interfaces");
        return RESULT_RETURN;
    }

private:
    std::vector<std::string>& log_;
};

class PausingFlight : public SinglePilotFlightScreen {
public:
    std::unique_ptr<Screen> createPauseMenu() override { return std::make_unique<InterfaceCheckingMenu>(log); }
    void showMessagePage(int textNumber) override { log.push_back("message " + std::to_string(textNumber)); }
    std::vector<std::string> log;
};

using FlightTransmitter = FlightTest;

// The control input the flight gives channel `channel` for a stick value.
int32_t mixedFor(const ServoMixer& mixer, int channel, int value)
{
    ServoMixer copy = mixer;
    copy.setControlInput(channel, value);
    return copy.mixedValue[channel];
}

TEST_F(FlightTransmitter, SerialSticksFlyTheAircraftAndThePortClosesAroundThePause)
{
    PtyTransmitter com2(2);
    settings.singlePilot.controller = 2;
    // The serial record's default map: throttle on channel 2 (here full),
    // elevator on channel 1 reversed (here at its low end), aileron on 0 (a
    // little off centre), rudder on 3 (centred).
    com2.startStreaming(serialPacket({130, 75, 165, 120, 120, 120, 120, 120}));

    auto* f = new PausingFlight;
    flight.reset(f);
    driver = std::make_unique<FlightDriver>(*flight);
    ASSERT_EQ(driver->load(), 0);
    ASSERT_NE(serialPorts[1], nullptr);
    EXPECT_EQ(serialPorts[1]->portNumber(), 2);
    EXPECT_EQ(serialPorts[0]->portNumber(), 0);
    ASSERT_NE(tpPort, nullptr);
    EXPECT_FALSE(tpPort->isDriverOpen());

    // The interface was sending before the flight opened the port: the first
    // frame after its reader framed a packet flies with it.
    ASSERT_TRUE(serialPorts[1]->waitForPacket(LINE_DEADLINE_MS));
    driver->frame();
    const ControllerChannels& sticks = settings.liveChannels[2];
    EXPECT_EQ(sticks.mappedValue(1), 999.0f);
    EXPECT_EQ(sticks.mappedValue(3), 999.0f);
    EXPECT_EQ(sticks.mappedValue(4), 222.0f);
    EXPECT_EQ(sticks.mappedValue(2), 0.0f);
    const ServoMixer& mixer = f->aircraft->servoMixer;
    EXPECT_EQ(mixer.mixedValue[ServoMixer::CHANNEL_THROTTLE], mixedFor(mixer, ServoMixer::CHANNEL_THROTTLE, 999));
    EXPECT_EQ(mixer.mixedValue[1], mixedFor(mixer, 1, -999));
    EXPECT_EQ(mixer.mixedValue[0], mixedFor(mixer, 0, -222));
    EXPECT_NE(mixer.mixedValue[ServoMixer::CHANNEL_THROTTLE], mixedFor(mixer, ServoMixer::CHANNEL_THROTTLE, 0));

    // The pause menu runs with every interface closed; the flight opens them again.
    pushKeyCode(1, true);
    driver->frame();
    pushKeyCode(1, false);
    EXPECT_EQ(f->log, (std::vector<std::string>{"menu with 0 interfaces"}));
    ASSERT_NE(serialPorts[1], nullptr);
    EXPECT_EQ(serialPorts[1]->portNumber(), 2);

    // The throttle closed on the transmitter reaches the aircraft after the pause.
    com2.setStreamPacket(serialPacket({120, 120, 75, 120, 120, 120, 120, 120}));
    for (int i = 0; i < 200 && settings.liveChannels[2].mappedValue(1) != -999.0f; ++i) {
        ASSERT_NE(serialPorts[1], nullptr);
        serialPorts[1]->waitForPacket(100);
        driver->frame();
    }
    EXPECT_EQ(settings.liveChannels[2].mappedValue(1), -999.0f);
    EXPECT_EQ(mixer.mixedValue[ServoMixer::CHANNEL_THROTTLE], mixedFor(mixer, ServoMixer::CHANNEL_THROTTLE, -999));

    flight->unload();
    for (SerialPortInterface* p : serialPorts)
        EXPECT_EQ(p, nullptr);
    EXPECT_EQ(tpPort, nullptr);
}

} // namespace
} // namespace vx::test

#include "screens/SetupWizardScreen.h"
#include "shell/ControllerInput.h"
#include "shell/input_fixture.h"
#include "wizard_driver.h"

namespace vx::test {
namespace {

// The wizard run over the flight fixture's install folder, with the page
// clock, frames and mouse of the page tests; then the flight flies from
// what it stored.
class WizardThenFlight : public FlightTest {
protected:
    void SetUp() override
    {
        FlightTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(pageInput(), nullptr);
        inputDevices = pageInput();
        settleMouse(*pageInput(), sharedDevice().window->sdlWindow());
        scriptedNow = 5000;
        savedMillis = pageMillis;
        savedPause = pagePause;
        pageMillis = scriptedMillis;
        pagePause = scriptedPause;
        frameTarget = &frames;
        eventSource = &events;
        settings.general.firstUse = false;
    }
    void TearDown() override
    {
        frameTarget = nullptr;
        eventSource = nullptr;
        pageMillis = savedMillis;
        pagePause = savedPause;
        if (pageInput())
            pageInput()->releaseJoysticks();
        closeInterfaceDevices();
        FlightTest::TearDown();
    }

    // Through every stage to the calibration page, which ends with OK or
    // Cancel. `move` sets the transmitter's sticks for each capture and
    // `reads` tells when the wizard sees them.
    void runWizard(SetupWizardScreen& w, bool accept, const std::function<void(int phase)>& move,
                   const std::function<bool(int phase)>& reads)
    {
        // The transmitter sends before the search looks for it.
        move(0);
        drive.start(w);
        drive.click(w, *w.startButton());
        ASSERT_EQ(w.stage(), STAGE_CHOOSE);
        drive.click(w, *w.continueButton());
        ASSERT_EQ(w.stage(), STAGE_CENTRE);
        // 0 centred, 1 and 2 the two ends, 3 centred again.
        for (int phase = 0; phase < 4; ++phase) {
            move(phase);
            ASSERT_TRUE(drive.frameUntil(w, [&] { return reads(phase); })) << "phase " << phase;
            drive.frame(w);
            if (phase == 1)
                continue;
            if (phase == 3) {
                if (accept)
                    drive.endNextPageByClick(WizardDriver::CALIBRATION_OK_X, WizardDriver::PAGE_BUTTON_Y);
                else
                    drive.endNextPageByClick(WizardDriver::CALIBRATION_CANCEL_X, WizardDriver::PAGE_BUTTON_Y);
            }
            drive.click(w, *w.continueButton());
        }
        EXPECT_EQ(w.done, 1);
        EXPECT_EQ(quitRequested, 0) << "the calibration page never ended";
        // As when the menu deletes the page: its interfaces go with it.
        w.unload();
    }

    // One flight frame with the stored aircraft and landscape, flown by
    // `controller`; its raw channels as the flight read them go to `raw`.
    ServoMixer flyOneFrame(int controller, std::array<int, 8>* raw = nullptr)
    {
        settings.singlePilot.controller = controller;
        frameTarget = nullptr;
        flight = std::make_unique<SinglePilotFlightScreen>();
        driver = std::make_unique<FlightDriver>(*flight);
        EXPECT_EQ(driver->load(), 0);
        // A serial interface is framed by its reader as the packets arrive.
        if (controller >= 1 && controller <= SERIAL_INTERFACE_COUNT && serialPorts[controller - 1]) {
            EXPECT_TRUE(serialPorts[controller - 1]->waitForPacket(LINE_DEADLINE_MS));
        }
        driver->frames(3);
        if (raw)
            for (int c = 0; c < 8; ++c)
                (*raw)[size_t(c)] = rawChannelValue(controller, c);
        ServoMixer mixer = flight->aircraft ? flight->aircraft->servoMixer : ServoMixer();
        flight->unload();
        return mixer;
    }

    ScriptedFrames frames;
    ScriptedEventSource events;
    WizardDriver drive{pageInput(), frames, sharedDevice().window->sdlWindow()};
    uint32_t (*savedMillis)() = nullptr;
    void (*savedPause)(uint32_t) = nullptr;
};

TEST_F(WizardThenFlight, SerialTransmitter)
{
    PtyTransmitter com2(2);
    // Channels 6 and 7 have a calibration of their own that the wizard must keep.
    settings.liveChannels[2].setCalibration(6, 60, 180, 110);
    settings.liveChannels[2].setCalibration(7, 50, 170, 100);
    const ControllerChannels before = settings.liveChannels[2];
    // Sticks 0 to 3 centre at 120 and reach 75 and 165; channel 4 is a switch
    // left at 100 while centring, channel 5 a lever at 80; channel 6 never
    // moves and channel 7 has no pulse at all.
    const std::array<uint8_t, 8> poses[4] = {
        {120, 120, 120, 120, 100, 80, 120, 0},
        {75, 75, 75, 75, 140, 160, 120, 0},
        {165, 165, 165, 165, 100, 80, 120, 0},
        {120, 120, 120, 120, 100, 80, 120, 0},
    };
    // The interface sends before the wizard or the flight opens the port, and
    // goes on sending between them: each open lands somewhere in a packet.
    auto move = [&](int phase) { com2.startStreaming(serialPacket(poses[phase])); };
    auto reads = [&](int phase) {
        if (serialPorts[1])
            serialPorts[1]->waitForPacket(100);
        for (int c = 0; c < 8; ++c)
            if (rawChannelValue(2, c) != poses[phase][size_t(c)])
                return false;
        return true;
    };

    for (bool accept : {false, true}) {
        SetupWizardScreen w(0, false);
        runWizard(w, accept, move, reads);
        if (HasFatalFailure())
            return;
        const ControllerChannels& stored = settings.liveChannels[2];
        if (!accept) {
            // Cancel on the calibration page: the controller is as it was.
            EXPECT_EQ(w.result, RESULT_CANCEL);
            uint8_t a[CHANNEL_IMAGE_SIZE], b[CHANNEL_IMAGE_SIZE];
            stored.toImage(a);
            before.toImage(b);
            EXPECT_EQ(0, std::memcmp(a + 4, b + 4, CHANNEL_IMAGE_SIZE - 4));
            continue;
        }
        EXPECT_EQ(w.result, 2);
        const struct {
            int minimum, maximum, centre;
        } expected[8] = {
            {75, 165, 120}, {75, 165, 120}, {75, 165, 120}, {75, 165, 120},
            // Left at one end in both centre captures: the middle of the travel.
            {100, 140, 120}, {80, 160, 120},
            // No travel, and no pulse: the old calibration stays.
            {60, 180, 110}, {50, 170, 100},
        };
        for (int c = 0; c < 8; ++c) {
            EXPECT_EQ(stored.minimum[c], expected[c].minimum) << c;
            EXPECT_EQ(stored.maximum[c], expected[c].maximum) << c;
            EXPECT_EQ(stored.centre[c], expected[c].centre) << c;
        }
        EXPECT_EQ(stored.scaleHigh[6], before.scaleHigh[6]);
    }

    // The flight flies from it: throttle (channel 2) full, elevator (1, reversed) low.
    // It reads the channels from the bytes the wizard read them from.
    const std::array<uint8_t, 8> flown = {120, 75, 165, 120, 120, 120, 120, 0};
    com2.startStreaming(serialPacket(flown));
    std::array<int, 8> raw{};
    const ServoMixer mixer = flyOneFrame(2, &raw);
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(raw[size_t(c)], flown[size_t(c)]) << c;
    EXPECT_EQ(settings.liveChannels[2].mappedValue(1), 999.0f);
    EXPECT_EQ(settings.liveChannels[2].mappedValue(3), 999.0f);
    EXPECT_EQ(mixer.mixedValue[ServoMixer::CHANNEL_THROTTLE], mixedFor(mixer, ServoMixer::CHANNEL_THROTTLE, 999));
    EXPECT_EQ(mixer.mixedValue[1], mixedFor(mixer, 1, -999));
}

TEST_F(WizardThenFlight, GameController)
{
    VirtualStick stick("Wizard Stick");
    ASSERT_TRUE(stick.ok());
    // Axes 0 to 3 travel half way each side; axes 4 to 7 stay put.
    const Sint16 poses[4] = {0, -16384, 16383, 0};
    auto move = [&](int phase) {
        for (int a = 0; a < 4; ++a)
            stick.axis(a, poses[phase]);
    };
    auto reads = [&](int phase) {
        const int want = phase == 1 ? -500 : phase == 2 ? 500 : 0;
        for (int a = 0; a < 4; ++a)
            if (std::abs(rawChannelValue(6, a) - want) > 1)
                return false;
        return true;
    };
    SetupWizardScreen w(0, false);
    runWizard(w, true, move, reads);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(findController(*pageInput(), "Wizard Stick"), 0);
    EXPECT_EQ(w.result, 6);
    const ControllerChannels& stored = settings.liveChannels[6];
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(stored.minimum[c], -500, 1) << c;
        EXPECT_NEAR(stored.maximum[c], 500, 1) << c;
        EXPECT_NEAR(stored.centre[c], 0, 1) << c;
    }
    for (int c = 4; c < 8; ++c)
        EXPECT_EQ(stored.minimum[c], -1000) << c;

    // Throttle (function 1 on axis 1) at half travel is full throttle now.
    stick.axis(1, 16383);
    stick.axis(3, -16384);
    const ServoMixer mixer = flyOneFrame(6);
    const ControllerChannels& sticks = settings.liveChannels[6];
    EXPECT_NEAR(sticks.mappedValue(1), 1000.0f, 1.0f);
    EXPECT_NEAR(sticks.mappedValue(3), -1000.0f, 1.0f);
    EXPECT_EQ(mixer.mixedValue[ServoMixer::CHANNEL_THROTTLE],
              mixedFor(mixer, ServoMixer::CHANNEL_THROTTLE, int(sticks.mappedValue(1))));
    EXPECT_EQ(mixer.mixedValue[1], mixedFor(mixer, 1, -int(sticks.mappedValue(3))));
}

} // namespace
} // namespace vx::test
