// A transmitter on a serial interface flying the one-pilot flight: the
// interfaces open with the flight, close around its pause menu and at its
// end, and the packet's sticks reach the servo mixer.

#include "FlightFixture.h"

#include "aircraft/FlyingModel.h"
#include "screens/MenuScreen.h"
#include "shell/SerialPortInterface.h"
#include "shell/TpPortInterface.h"
#include "support/pty_transmitter.h"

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
    for (int i = 0; i < 100 && settings.liveChannels[2].mappedValue(1) != -999.0f; ++i)
        driver->frame();
    EXPECT_EQ(settings.liveChannels[2].mappedValue(1), -999.0f);
    EXPECT_EQ(mixer.mixedValue[ServoMixer::CHANNEL_THROTTLE], mixedFor(mixer, ServoMixer::CHANNEL_THROTTLE, -999));

    flight->unload();
    for (SerialPortInterface* p : serialPorts)
        EXPECT_EQ(p, nullptr);
    EXPECT_EQ(tpPort, nullptr);
}

} // namespace
} // namespace vx::test
