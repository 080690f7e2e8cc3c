// Engine sound pitch and the turbulence random walk.
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "aircraft/EngineSound.h"
#include "aircraft/RandomWalk.h"
#include "host/LoopbackMixer.h"
#include "host/audio/AudioBuffer.h"
#include "host/audio/AudioFormat.h"
#include "host/random/Random.h"
#include "platform/SoundDevice.h"
#include "platform/WaveBuilder.h"

namespace vx {
namespace {

// The pitch factor interpolates linearly from minimum to maximum: 200 + 0.5 * 17800 = 9100. It is
// not held to 0..1, so 1000 on the last row gives 10000 + 1000 * 15000 = 15010000.
TEST(EngineSound, PitchFactorSpansTheFrequencyRange)
{
    EngineSound sound;
    struct Case {
        int minimum, maximum;
        float pitch;
        int frequency;
    };
    const Case cases[] = {
        {200, 18000, 0.0f, 200},       {200, 18000, 1.0f, 18000},      {200, 18000, 0.5f, 9100},
        {10000, 25000, 0.5f, 17500},   {10000, 25000, 0.33333f, 14999}, // truncated, not rounded
        {10000, 25000, 1000.0f, 15010000},
    };
    for (const Case& c : cases) {
        sound.setFrequencyRange(c.minimum, c.maximum);
        // Setting a range alone already moves the current frequency to its minimum.
        EXPECT_EQ(sound.currentFrequency, c.minimum);
        sound.setPitchFactor(c.pitch);
        EXPECT_EQ(sound.currentFrequency, c.frequency) << c.pitch;
    }
    // Values that do not fit stay finite integers.
    sound.setPitchFactor(1e30f);
    // The range is still the last row's 10000 to 25000. A result too large for an int saturates,
    // and NaN falls back to the minimum.
    EXPECT_EQ(sound.currentFrequency, 2147483647);
    sound.setPitchFactor(std::nanf(""));
    EXPECT_EQ(sound.currentFrequency, 10000);
}

TEST(EngineSound, PlaybackRateIsHeldInsideWhatTheDeviceTakes)
{
    std::unique_ptr<AudioDevice> loopback;
    VX_REQUIRE_LOOPBACK(loopback);
    SoundDevice device(nullptr);
    ASSERT_EQ(device.initWithDevice(std::move(loopback)), AUDIO_OK);
    test::TempFolder folder;
    const std::string file = folder.write(
        "engine.wav", test::WaveBuilder().format(1, 22050, 16).chunk("data", test::sineBytes(2205, 22050)).bytes());
    EngineSound sound;
    ASSERT_EQ(sound.loadWave(file.c_str(), &device), AUDIO_OK);
    sound.setFrequencyRange(10000, 25000);

    sound.updateSound({1, 2, 3}, {0, 0, 0}, 0.5f);
    EXPECT_TRUE(sound.isPlaying());
    EXPECT_EQ(sound.buffer()->frequency(), 17500u);
    // The part's start value of 1000 as pitch: far beyond the device's rate.
    sound.updateSound({1, 2, 3}, {0, 0, 0}, 1000.0f);
    // The request is 15010000 again, so the limit is applied on the way to the buffer, not by
    // setPitchFactor.
    EXPECT_EQ(sound.buffer()->frequency(), AUDIO_FREQUENCY_MAX);
    sound.setFrequencyRange(-5000, 0);
    sound.updateSoundDefaultPitch({0, 0, 0}, {0, 0, 0});
    EXPECT_EQ(sound.buffer()->frequency(), AUDIO_FREQUENCY_MIN);
}

TEST(RandomWalk, RestsThenWalksInEqualStepsTowardItsTarget)
{
    seedRandom(1234);
    RandomWalk walk(20, 100);
    // The sixth call still returns 0 but has already chosen the next segment, so target and length
    // must be read right after it and before the walk goes on.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(walk.nextValue(), 0.0f) << i;
    const float target = walk.target;
    const int length = walk.segmentLength;
    EXPECT_GE(length, 20);
    // The second constructor argument is a spread on top of the first: 20 + 100 = 120.
    EXPECT_LE(length, 120);
    float previous = 0;
    for (int i = 1; i <= length; ++i) {
        const float v = walk.nextValue();
        EXPECT_NEAR(v - previous, target / static_cast<float>(length), 1e-5f);
        previous = v;
    }
    EXPECT_NEAR(previous, target, 1e-4f);
}

TEST(RandomWalk, StaysWithinHalfAndVisitsBothSides)
{
    seedRandom(99);
    RandomWalk walk(30, 60);
    float low = 0, high = 0;
    std::set<int> lengths;
    for (int i = 0; i < 100000; ++i) {
        const float v = walk.nextValue();
        ASSERT_GE(v, -0.5001f);
        ASSERT_LE(v, 0.5001f);
        low = std::min(low, v);
        high = std::max(high, v);
        // Lengths are recorded from the first call on, so the opening rest counts too and the
        // lower bound below is 5, not 30.
        lengths.insert(walk.segmentLength);
    }
    // A walk stuck at zero or on one side would pass the range checks above; these two would catch
    // it.
    EXPECT_LT(low, -0.3f);
    EXPECT_GT(high, 0.3f);
    EXPECT_GE(*lengths.begin(), 5);
    EXPECT_LE(*lengths.rbegin(), 90);
}

} // namespace
} // namespace vx
