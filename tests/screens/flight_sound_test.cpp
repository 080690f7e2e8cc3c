// The flight hands the scene's ambient sounds the listener's position and
// the frame's real time, on an OpenAL loopback device.

#include "FlightFixture.h"
#include "ToneWave.h"

#include "host/files/Files.h"
#include "platform/LoopbackSound.h"
#include "screens/FlightDriver.h"
#include "screens/FlightKeys.h"
#include "platform/Sound3D.h"
#include "platform/SoundDevice.h"
#include "world/SoundSource.h"

namespace vx {
namespace {

class FlightSound : public test::FlightTest {};

TEST_F(FlightSound, AmbientSourceRepeatsAfterItsIntervalOfFrameTime)
{
    SoundDevice device(nullptr);
    VX_REQUIRE_LOOPBACK_SOUND(device);
    flight = std::make_unique<SinglePilotFlightScreen>();
    FlightDriver driver(*flight, 20);
    SoundDevice* const savedDevice = soundDevice;
    soundDevice = &device;
    ASSERT_EQ(driver.load(), 0);

    // One second of tone in a landscape folder of its own.
    Scene* scene = flight->scene;
    scene->soundDevice = &device;
    int index = -1;
    {
        ScopedDirectory field(install.sub("tonefield"));
        ASSERT_TRUE(field.ok());
        test::writeToneWave("tone.wav", 22050);
        index = scene->addSound("tone.wav");
    }
    ASSERT_GE(index, 0);
    SoundSource& source = *scene->soundSources[size_t(index)];
    ASSERT_NE(source.sound, nullptr);
    source.ambient = 1;
    source.minInterval = source.maxInterval = 50;
    source.countdown = 50;

    const PilotView& view = scene->views[0];
    source.position = view.cameraEye[cameraModeOf(view.cameraMode)];
    driver.frames(2);
    EXPECT_FALSE(source.sound->isPlaying()) << "10 ms of the interval are left";
    EXPECT_EQ(source.countdown, 10);
    driver.frame();
    EXPECT_TRUE(source.sound->isPlaying());

    // Beyond 150 m of the listener the source falls silent.
    source.position = source.position + Vector3(0, 0, 400);
    driver.frame();
    EXPECT_FALSE(source.sound->isPlaying());

    flight.reset();
    soundDevice = savedDevice;
}

} // namespace
} // namespace vx
