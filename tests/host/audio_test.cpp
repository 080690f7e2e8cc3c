// Real mixing on an OpenAL loopback device.

#include <cmath>

#include <gtest/gtest.h>

#include "host/LoopbackMixer.h"
#include "host/audio/AudioBuffer.h"

namespace vx {
namespace {

using test::mixLevels;
using test::settledLevels;

constexpr uint32_t RATE = 22050;
// Frames of a 22050 Hz buffer that play while 0.1 s is mixed.
constexpr uint32_t TENTH = RATE / 10;
// Output frames in 0.1 s at the mixer's rate. Mixing is counted in these, while buffer positions
// are counted in frames of the 22050 Hz source, 2205 for the same time.
constexpr int MIX_TENTH = test::MIX_RATE / 10;

// Each test has its own device. Buffers made in a test body are destroyed before this member, so
// outside the test that resets the device they end while it is alive.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override { VX_REQUIRE_LOOPBACK(device); }

    // Makes a mono tone of the given number of source frames. A fatal assertion cannot be used in
    // a function that returns a value, so a failed creation is recorded and the test goes on.
    std::unique_ptr<AudioBuffer> tone(uint32_t frames, bool is3D = false)
    {
        const auto bytes = test::sineBytes(frames, RATE);
        std::unique_ptr<AudioBuffer> buffer;
        EXPECT_EQ(device->createBuffer(test::pcmFormat(1, RATE), bytes.data(), bytes.size(), is3D, buffer), AUDIO_OK);
        return buffer;
    }

    std::unique_ptr<AudioDevice> device;
};

// Levels are compared as ratios to full volume, so the loudness of the tone cancels out. The
// expected ratio is 10^(mB / 2000): -2000 gives 0.1 and -600 about 0.501. The tolerance is 2
// percent of that value, as a fixed one would let nearly anything pass at -7500.
TEST_F(AudioTest, VolumeIsHundredthsOfADecibel)
{
    auto buffer = tone(RATE * 2);
    buffer->play(true);
    const double full = settledLevels(*device).both();
    // Full level is the divisor below, so it must be clearly above silence first.
    ASSERT_GT(full, 0.05);
    for (int32_t mB : {-600, -2000, -5000, -7500}) {
        SCOPED_TRACE(mB);
        ASSERT_EQ(buffer->setVolume(mB), AUDIO_OK);
        EXPECT_NEAR(settledLevels(*device).both() / full, std::pow(10.0, mB / 2000.0), 0.02 * std::pow(10.0, mB / 2000.0));
    }
    // The bottom of the range is silence.
    ASSERT_EQ(buffer->setVolume(AUDIO_VOLUME_MIN), AUDIO_OK);
    EXPECT_LT(settledLevels(*device).both(), 1e-7);
    EXPECT_EQ(buffer->setVolume(1), AUDIO_ERR_INVALID_PARAM);
    EXPECT_EQ(buffer->setVolume(-10001), AUDIO_ERR_INVALID_PARAM);
    // The refused values on either side of the range leave the last accepted volume in place.
    EXPECT_EQ(buffer->volume(), -10000);
}

// The checks ask for a ratio above 3 between the sides, which leaves the exact pan curve open, but
// opposite pans must mirror each other within 1 percent.
TEST_F(AudioTest, TwoDimensionalMonoIsCentredAndPanMovesIt)
{
    auto buffer = tone(RATE * 2);
    buffer->play(true);
    const test::Levels centre = settledLevels(*device);
    EXPECT_NEAR(centre.left, centre.right, 0.01 * centre.left);

    ASSERT_EQ(buffer->setPan(6000), AUDIO_OK);
    const test::Levels right = settledLevels(*device);
    EXPECT_GT(right.right, 3.0 * right.left);
    ASSERT_EQ(buffer->setPan(-6000), AUDIO_OK);
    const test::Levels left = settledLevels(*device);
    EXPECT_GT(left.left, 3.0 * left.right);
    EXPECT_NEAR(left.left, right.right, 0.01 * left.left);
    // Returning to zero has to restore both channels, so a pan may not leave a lasting gain
    // behind.
    ASSERT_EQ(buffer->setPan(0), AUDIO_OK);
    const test::Levels back = settledLevels(*device);
    EXPECT_NEAR(back.left, centre.left, 0.01 * centre.left);
    EXPECT_NEAR(back.right, centre.right, 0.01 * centre.right);
    EXPECT_EQ(buffer->setPan(10001), AUDIO_ERR_INVALID_PARAM);
}

// The second play call must clear the looping flag without rewinding. The position therefore runs
// on from about 2205 to about 4410 frames, where a restart would leave it near 2205 again.
TEST_F(AudioTest, PlayOnAPlayingBufferOnlyChangesLooping)
{
    auto buffer = tone(RATE * 2);
    ASSERT_EQ(buffer->play(true), AUDIO_OK);
    mixLevels(*device, MIX_TENTH);
    EXPECT_EQ(buffer->status(), AUDIO_STATUS_PLAYING | AUDIO_STATUS_LOOPING);
    const uint32_t before = buffer->position();
    // The 64 frames of slack allow for the position not landing exactly on the mixed time.
    EXPECT_NEAR(double(before), TENTH, 64);

    ASSERT_EQ(buffer->play(false), AUDIO_OK);
    EXPECT_EQ(buffer->status(), AUDIO_STATUS_PLAYING);
    mixLevels(*device, MIX_TENTH);
    EXPECT_NEAR(double(buffer->position()), before + TENTH, 64);
}

TEST_F(AudioTest, StopKeepsThePositionAndPlayResumes)
{
    auto buffer = tone(RATE * 2);
    buffer->play(false);
    mixLevels(*device, MIX_TENTH);
    ASSERT_EQ(buffer->stop(), AUDIO_OK);
    EXPECT_EQ(buffer->status(), 0u);
    const uint32_t stoppedAt = buffer->position();
    // A loose lower bound, enough to show that stop did not rewind to zero.
    EXPECT_GT(stoppedAt, TENTH / 2);

    // Mixing goes on while the buffer is stopped, which shows that time passing on the device
    // neither sounds it nor moves its position.
    EXPECT_LT(settledLevels(*device).both(), 1e-6);
    EXPECT_EQ(buffer->position(), stoppedAt);

    buffer->play(false);
    EXPECT_GT(settledLevels(*device, MIX_TENTH).both(), 0.05);
    // Measured from where it stopped, so a play that rewound would show up as a position that is
    // too low.
    EXPECT_GT(buffer->position(), stoppedAt + TENTH);
}

TEST_F(AudioTest, AOneShotEndsAndPlaysAgainFromTheStart)
{
    // 1102 frames last about 0.05 s, so the 0.2 s mixed next runs well past the end. Stopping by
    // itself then has to clear the status and return the position to zero.
    auto buffer = tone(TENTH / 2);
    buffer->play(false);
    mixLevels(*device, MIX_TENTH * 2);
    EXPECT_EQ(buffer->status(), 0u);
    EXPECT_EQ(buffer->position(), 0u);
    EXPECT_LT(mixLevels(*device, MIX_TENTH).both(), 1e-6);

    buffer->play(false);
    // A quarter of a tenth is 25 ms, about half the tone, so the buffer must still be playing when
    // its status is read.
    EXPECT_GT(mixLevels(*device, MIX_TENTH / 4).both(), 0.05);
    EXPECT_EQ(buffer->status(), AUDIO_STATUS_PLAYING);
}

TEST_F(AudioTest, FrequencyIsThePlaybackRate)
{
    // Four seconds of tone keep the buffer from ending even while it plays at double rate.
    auto buffer = tone(RATE * 4);
    EXPECT_EQ(buffer->frequency(), RATE);
    ASSERT_EQ(buffer->setFrequency(2 * RATE), AUDIO_OK);
    buffer->play(false);
    mixLevels(*device, MIX_TENTH);
    // Positions count source frames, so doubling the rate covers about 4410 of them in 0.1 s.
    EXPECT_NEAR(double(buffer->position()), 2 * TENTH, 64);

    // Zero selects the rate the buffer was created with. The change is made during playback, and
    // the next 0.1 s must advance by about 2205 frames.
    ASSERT_EQ(buffer->setFrequency(0), AUDIO_OK);
    EXPECT_EQ(buffer->frequency(), RATE);
    const uint32_t at = buffer->position();
    mixLevels(*device, MIX_TENTH);
    EXPECT_NEAR(double(buffer->position() - at), TENTH, 64);

    EXPECT_EQ(buffer->setFrequency(99), AUDIO_ERR_INVALID_PARAM);
    EXPECT_EQ(buffer->setFrequency(AUDIO_FREQUENCY_MAX + 1), AUDIO_ERR_INVALID_PARAM);
    // Refused rates leave the current one in force.
    EXPECT_EQ(buffer->frequency(), RATE);
}

// With +y up, the listener's right is up cross front: +x when facing +z, -x when facing -z, and -z
// when facing +x. The last case therefore hears a source at +z on the left.
TEST_F(AudioTest, PositionsAreLeftHanded)
{
    struct Case {
        const char* name;
        Vector3 source, front;
        bool rightLouder;
    };
    const Case cases[] = {
        {"+x facing +z", {5, 0, 0}, {0, 0, 1}, true},
        {"-x facing +z", {-5, 0, 0}, {0, 0, 1}, false},
        {"+x facing -z", {5, 0, 0}, {0, 0, -1}, false},
        {"+z facing +x", {0, 0, 5}, {1, 0, 0}, false},
    };
    // One looping buffer serves all cases, so only the geometry differs between them.
    auto buffer = tone(RATE * 2, true);
    buffer->play(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->listener().setOrientation(c.front, {0, 1, 0});
        buffer->setPosition(c.source);
        const test::Levels l = settledLevels(*device);
        // Puts the side expected to be louder first, then asks for twice the level of the other
        // side.
        EXPECT_GT(c.rightLouder ? l.right : l.left, 2.0 * (c.rightLouder ? l.left : l.right));
    }
}

// Beyond the minimum distance the level follows (distance / minimum)^-rolloff. From 10 to 20 at
// rolloff 0.1 that is 2^-0.1, about 0.933, whereas the law 1 / (1 + 0.1 * (d - 1)) would give
// about 0.655. At rolloff 1 and minimum 1 the two laws agree, so the small factors are what tell
// them apart.
TEST_F(AudioTest, DistanceFallsOffByTheRolloffFactorTimesSixDecibelsPerDoubling)
{
    struct Case {
        float rolloff, minDistance, maxDistance, near, far, ratio;
    };
    const Case cases[] = {
        {0.1f, 1, 1e9f, 10, 20, float(std::pow(2.0, -0.1))},
        {0.1f, 1, 1e9f, 2, 8, float(std::pow(4.0, -0.1))},
        {1.0f, 1, 1e9f, 10, 20, 0.5f},
        {0.0f, 1, 1e9f, 1, 100, 1.0f},
        {1.0f, 5, 1e9f, 1, 4, 1.0f},   // inside the minimum distance: full level
        {1.0f, 1, 50, 60, 120, 1.0f},  // beyond the maximum distance: no quieter
    };
    auto buffer = tone(RATE * 2, true);
    buffer->play(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rolloff << " " << c.near << " " << c.far);
        ASSERT_EQ(device->listener().setRolloffFactor(c.rolloff), AUDIO_OK);
        ASSERT_EQ(buffer->setMinDistance(c.minDistance), AUDIO_OK);
        ASSERT_EQ(buffer->setMaxDistance(c.maxDistance), AUDIO_OK);
        // Only z changes between the two measurements, so the direction stays the same and the
        // ratio shows distance alone.
        buffer->setPosition({0, 0, c.near});
        const double near = settledLevels(*device).both();
        buffer->setPosition({0, 0, c.far});
        const double far = settledLevels(*device).both();
        EXPECT_NEAR(far / near, c.ratio, 0.01);
    }
    EXPECT_EQ(device->listener().setRolloffFactor(10.5f), AUDIO_ERR_INVALID_PARAM);
    EXPECT_EQ(buffer->setMinDistance(0), AUDIO_ERR_INVALID_PARAM);
}

// A source at the origin heard from x = -5 lies five units to the +x side, so the right channel
// must be louder.
TEST_F(AudioTest, TheListenerMovesTheScene)
{
    auto buffer = tone(RATE * 2, true);
    buffer->setPosition({0, 0, 0});
    buffer->play(true);
    device->listener().setPosition({-5, 0, 0});
    const test::Levels l = settledLevels(*device);
    EXPECT_GT(l.right, 2.0 * l.left);
}

// The same bytes and format are refused as a 3D buffer and accepted as a 2D one, so the flag alone
// decides. A refusal leaves the output pointer null.
TEST_F(AudioTest, ThreeDimensionalBuffersTakeMonoOnly)
{
    const auto stereo = test::sineBytes(1000, RATE, 440, 0.5, 2);
    std::unique_ptr<AudioBuffer> buffer;
    EXPECT_EQ(device->createBuffer(test::pcmFormat(2, RATE), stereo.data(), stereo.size(), true, buffer),
              AUDIO_ERR_BAD_FORMAT);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(device->createBuffer(test::pcmFormat(2, RATE), stereo.data(), stereo.size(), false, buffer), AUDIO_OK);
    ASSERT_NE(buffer, nullptr);
    // A frame is one sample for each channel, so the count is 1000 and not 2000.
    EXPECT_EQ(buffer->frames(), 1000u);
    EXPECT_EQ(buffer->setPosition({1, 0, 0}), AUDIO_ERR_INVALID_CALL);
}

TEST_F(AudioTest, StereoKeepsItsChannelsApart)
{
    // Left channel a tone, right channel silent.
    const auto mono = test::sineBytes(RATE * 2, RATE);
    std::vector<uint8_t> stereo;
    // Each two-byte mono sample becomes a four-byte stereo frame whose right half is zero.
    for (size_t i = 0; i < mono.size(); i += 2)
        stereo.insert(stereo.end(), {mono[i], mono[i + 1], 0, 0});
    std::unique_ptr<AudioBuffer> buffer;
    ASSERT_EQ(device->createBuffer(test::pcmFormat(2, RATE), stereo.data(), stereo.size(), false, buffer), AUDIO_OK);
    buffer->play(true);
    const test::Levels l = settledLevels(*device);
    // A ratio is asked for instead of a silent right channel, which leaves room for some bleed
    // between the outputs.
    EXPECT_GT(l.left, 3.0 * l.right);
}

TEST_F(AudioTest, UnplayableFormatsAndSizesAreRefused)
{
    const auto bytes = test::sineBytes(1000, RATE);
    struct Case {
        const char* name;
        AudioFormat format;
        size_t size;
        int32_t result;
    };
    // Only the tag differs from a playable format, so a refusal can have no other cause.
    AudioFormat floatTag = test::pcmFormat(1, RATE);
    floatTag.formatTag = 3;
    const Case cases[] = {
        {"24-bit", test::pcmFormat(1, RATE, 24), bytes.size(), AUDIO_ERR_BAD_FORMAT},
        {"float tag", floatTag, bytes.size(), AUDIO_ERR_BAD_FORMAT},
        {"six channels", test::pcmFormat(6, RATE), bytes.size(), AUDIO_ERR_BAD_FORMAT},
        {"rate 50", test::pcmFormat(1, 50), bytes.size(), AUDIO_ERR_BAD_FORMAT},
        {"three bytes", test::pcmFormat(1, RATE), 3, AUDIO_ERR_INVALID_PARAM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<AudioBuffer> buffer;
        EXPECT_EQ(device->createBuffer(c.format, bytes.data(), c.size, false, buffer), c.result);
        EXPECT_EQ(buffer, nullptr);
    }
    // A trailing half frame is dropped.
    std::unique_ptr<AudioBuffer> buffer;
    // Nine bytes are four two-byte frames and one spare byte.
    EXPECT_EQ(device->createBuffer(test::pcmFormat(1, RATE), bytes.data(), 9, false, buffer), AUDIO_OK);
    EXPECT_EQ(buffer->frames(), 4u);
}

// The device is destroyed while the buffer plays. Calls that return a result must report the lost
// device, status reads as stopped, and the buffer's own destructor runs later with no device left.
TEST_F(AudioTest, ABufferThatOutlivesItsDeviceIgnoresEveryCall)
{
    auto buffer = tone(RATE);
    buffer->play(true);
    device.reset();
    EXPECT_EQ(buffer->play(false), AUDIO_ERR_UNINITIALIZED);
    EXPECT_EQ(buffer->stop(), AUDIO_ERR_UNINITIALIZED);
    EXPECT_EQ(buffer->setVolume(-100), AUDIO_ERR_UNINITIALIZED);
    EXPECT_EQ(buffer->status(), 0u);
}

} // namespace
} // namespace vx
