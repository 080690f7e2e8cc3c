// The sound classes on a real OpenAL loopback device.

#include <cmath>

#include <gtest/gtest.h>

#include "host/LoopbackMixer.h"
#include "platform/LoopbackSound.h"
#include "host/audio/AudioBuffer.h"
#include "platform/Sound3D.h"
#include "platform/SoundBuffer.h"
#include "platform/SoundDevice.h"
#include "platform/WaveBuilder.h"

namespace vx {
namespace {

using test::settledLevels;
using test::WaveBuilder;

constexpr uint32_t RATE = 22050;

// A 16-bit tone of 440 Hz at RATE. extraFormatBytes lengthens the format chunk beyond its plain 16
// bytes, so 2 gives the 18-byte form.
std::vector<uint8_t> toneWave(uint16_t channels, uint32_t frames, uint32_t extraFormatBytes = 0)
{
    return WaveBuilder()
        .format(channels, RATE, 16, extraFormatBytes)
        .chunk("data", test::sineBytes(frames, RATE, 440, 0.5, channels))
        .bytes();
}

// googletest builds a fresh fixture for each test, so no playing sound or volume carries over.
// Sounds are locals of the test body and are gone before soundDevice is destroyed. As the first
// member, soundDevice also outlives the others.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VX_REQUIRE_LOOPBACK_SOUND(soundDevice);
        mixer = soundDevice.audioDevice();
        monoFile = folder.write("tone.wav", toneWave(1, RATE * 2));
    }

    SoundDevice soundDevice{nullptr};
    AudioDevice* mixer = nullptr;
    test::TempFolder folder;
    std::string monoFile;
};

// The distance test further down relies on this rolloff for its expected drop.
TEST_F(SoundTest, SetUpGivesAListenerWithOneTenthRolloff)
{
    ASSERT_NE(soundDevice.listener(), nullptr);
    EXPECT_FLOAT_EQ(soundDevice.listener()->rolloffFactor(), 0.1f);
}

TEST_F(SoundTest, LoadsEachFileAsTwoAndThreeDimensionalSound)
{
    const std::vector<uint8_t> data = test::sineBytes(400, RATE);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t as2D, as3D;
    };
    // Stereo is the one row where the two results differ: it loads as a flat sound but not as a
    // positioned one. An unsupported sample size gives AUDIO_ERR_BAD_FORMAT, while a missing data
    // chunk, or a length of 1 << 30 that runs far past the end of the file, gives AUDIO_ERR_FAIL.
    const Case cases[] = {
        {"mono", toneWave(1, 400), AUDIO_OK, AUDIO_OK},
        {"mono with LIST before data",
         WaveBuilder().format(1, RATE, 16).chunk("LIST", {'I', 'N', 'F', 'O'}).chunk("data", data).bytes(), AUDIO_OK,
         AUDIO_OK},
        {"18-byte format", toneWave(1, 400, 2), AUDIO_OK, AUDIO_OK},
        {"stereo", toneWave(2, 400), AUDIO_OK, AUDIO_ERR_BAD_FORMAT},
        {"24-bit", WaveBuilder().format(1, RATE, 24).chunk("data", data).bytes(), AUDIO_ERR_BAD_FORMAT,
         AUDIO_ERR_BAD_FORMAT},
        {"no data", WaveBuilder().format(1, RATE, 16).bytes(), AUDIO_ERR_FAIL, AUDIO_ERR_FAIL},
        {"lying length", WaveBuilder().format(1, RATE, 16).chunk("data", data, 1 << 30).bytes(), AUDIO_ERR_FAIL,
         AUDIO_ERR_FAIL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases overwrite one file, so both loads must be done before the next write.
        const std::string file = folder.write("case.wav", c.bytes);
        SoundBuffer flat;
        EXPECT_EQ(flat.loadWave(file.c_str(), &soundDevice), c.as2D);
        EXPECT_EQ(flat.loaded(), c.as2D == AUDIO_OK);
        Sound3D positioned;
        EXPECT_EQ(positioned.loadWave(file.c_str(), &soundDevice), c.as3D);
        EXPECT_EQ(positioned.has3DBuffer(), c.as3D == AUDIO_OK);
    }
    SoundBuffer missing;
    EXPECT_EQ(missing.loadWave(folder.file("missing.wav").c_str(), &soundDevice), AUDIO_ERR_FAIL);
}

TEST_F(SoundTest, VolumeInPercentIsClamped)
{
    SoundBuffer sound;
    ASSERT_EQ(sound.loadWave(monoFile.c_str(), &soundDevice), AUDIO_OK);
    // After clamping to 0..100, percent maps linearly to hundredths of a decibel as (percent -
    // 100) * 100. So 75 gives -2500, 150 counts as 100 and gives 0, and -20 counts as 0 and gives
    // -10000.
    const std::pair<int, int32_t> cases[] = {{100, 0}, {75, -2500}, {50, -5000}, {0, -10000}, {150, 0}, {-20, -10000}};
    for (auto [percent, mB] : cases) {
        sound.setVolume(percent);
        EXPECT_EQ(sound.buffer()->volume(), mB) << percent;
    }
}

TEST_F(SoundTest, HalfVolumeIsFiftyDecibelsDown)
{
    SoundBuffer sound;
    ASSERT_EQ(sound.loadWave(monoFile.c_str(), &soundDevice), AUDIO_OK);
    sound.playLooping();
    sound.setVolume(100);
    const double full = settledLevels(*mixer).both();
    sound.setVolume(50);
    const double half = settledLevels(*mixer).both();
    // Silence would make the division below meaningless, so the full level is asserted first. Half
    // volume is -5000, or -50 dB, an amplitude ratio of 10^(-50/20) = 10^-2.5, about 0.0032,
    // checked to within 2 percent.
    ASSERT_GT(full, 0.05);
    EXPECT_NEAR(half / full, std::pow(10.0, -2.5), 0.02 * std::pow(10.0, -2.5));
}

TEST_F(SoundTest, PanMovesAFlatSoundAndNotAPositionedOne)
{
    SoundBuffer sound;
    ASSERT_EQ(sound.loadWave(monoFile.c_str(), &soundDevice), AUDIO_OK);
    sound.playLooping();
    ASSERT_EQ(sound.setPan(60), AUDIO_OK);
    const test::Levels l = settledLevels(*mixer);
    EXPECT_GT(l.right, 3.0 * l.left);
    Sound3D positioned;
    ASSERT_EQ(positioned.loadWave(monoFile.c_str(), &soundDevice), AUDIO_OK);
    EXPECT_EQ(positioned.setPan(60), AUDIO_ERR_NOT_IMPLEMENTED);
}

TEST_F(SoundTest, APositionedSoundOnTheRightIsLouderOnTheRight)
{
    Sound3D sound;
    ASSERT_EQ(sound.loadWave(monoFile.c_str(), &soundDevice), AUDIO_OK);
    // The listener is left as set up, with positive x to its right.
    ASSERT_EQ(sound.setPosition({10, 0, 0}), AUDIO_OK);
    sound.playLooping();
    const test::Levels l = settledLevels(*mixer);
    EXPECT_GT(l.right, 2.0 * l.left);
}

TEST_F(SoundTest, DoublingTheDistanceLowersTheLevelBySixTenthsOfADecibel)
{
    Sound3D sound;
    ASSERT_EQ(sound.loadWave(monoFile.c_str(), &soundDevice), AUDIO_OK);
    sound.playLooping();
    sound.setPosition({0, 0, 25});
    const double near = settledLevels(*mixer).both();
    sound.setPosition({0, 0, 50});
    const double far = settledLevels(*mixer).both();
    // The level is expected to follow distance to the power -0.1, so going from 25 to 50 gives
    // 2^-0.1, about 0.933 or -0.60 dB. Both points lie on the z axis, so only the distance
    // differs.
    EXPECT_NEAR(20.0 * std::log10(far / near), -20.0 * 0.1 * std::log10(2.0), 0.05);
}

TEST_F(SoundTest, PlayStopAndTheEndOfAOneShot)
{
    // The file lasts 4410 frames, or 0.2 seconds. Mixing tenth / 2 frames takes 0.05 seconds,
    // which is 22050 / 20 = 1102.5 source frames. The sound therefore stands near 1102 and then
    // 2205 before the stop, and near 3307 after resuming.
    const std::string shortFile = folder.write("short.wav", toneWave(1, RATE / 5));
    SoundBuffer sound;
    ASSERT_EQ(sound.loadWave(shortFile.c_str(), &soundDevice), AUDIO_OK);
    const int tenth = test::MIX_RATE / 10;

    sound.playOnce();
    test::mixLevels(*mixer, tenth / 2);
    const uint32_t first = sound.buffer()->position();
    sound.playOnce();  // does not restart
    test::mixLevels(*mixer, tenth / 2);
    // A restart would have put the position back near 1102.
    EXPECT_NEAR(double(sound.buffer()->position()), first + RATE / 20.0, 64);

    sound.stopPlaying();
    EXPECT_FALSE(sound.isPlaying());
    const uint32_t stoppedAt = sound.buffer()->position();
    test::mixLevels(*mixer, tenth);
    EXPECT_EQ(sound.buffer()->position(), stoppedAt);

    sound.playOnce();  // resumes
    EXPECT_TRUE(sound.isPlaying());
    test::mixLevels(*mixer, tenth / 2);
    EXPECT_NEAR(double(sound.buffer()->position()), stoppedAt + RATE / 20.0, 64);

    // About 0.05 seconds of the tone are left, so mixing 0.2 more runs past its end. The sound
    // must then stop by itself and leave the output silent.
    test::mixLevels(*mixer, tenth * 2);
    EXPECT_FALSE(sound.isPlaying());
    EXPECT_LT(test::mixLevels(*mixer, tenth).both(), 1e-6);
}

TEST_F(SoundTest, FrequencyFollowsTheCaller)
{
    Sound3D sound;
    ASSERT_EQ(sound.loadWave(monoFile.c_str(), &soundDevice), AUDIO_OK);
    EXPECT_EQ(sound.setFrequency(17500), AUDIO_OK);
    EXPECT_EQ(sound.buffer()->frequency(), 17500u);
    sound.playLooping();
    test::mixLevels(*mixer, test::MIX_RATE / 10);
    // A tenth of a second at 17500 frames per second is 1750 frames. At the file's own rate it
    // would be 2205, well outside the tolerance.
    EXPECT_NEAR(double(sound.buffer()->position()), 1750, 64);
}

TEST_F(SoundTest, EveryCallOnASoundThatDidNotLoadDoesNothing)
{
    SoundBuffer neverLoaded;
    SoundBuffer missing;
    missing.loadWave(folder.file("missing.wav").c_str(), &soundDevice);
    Sound3D missing3D;
    missing3D.loadWave(folder.file("missing.wav").c_str(), &soundDevice);
    SoundBuffer noDevice;
    EXPECT_EQ(noDevice.loadWave(monoFile.c_str(), nullptr), AUDIO_ERR_UNINITIALIZED);
    // The cast gives the braced list a single element type, without which the loop would not
    // compile. The sounds cover no load at all, a missing file in both classes, and a null device.
    for (SoundBuffer* sound : {&neverLoaded, &missing, static_cast<SoundBuffer*>(&missing3D), &noDevice}) {
        EXPECT_FALSE(sound->loaded());
        EXPECT_NE(sound->playOnce(), AUDIO_OK);
        EXPECT_NE(sound->playLooping(), AUDIO_OK);
        sound->stopPlaying();
        sound->setVolume(50);
        EXPECT_NE(sound->setPan(10), AUDIO_OK);
        EXPECT_NE(sound->setFrequency(11025), AUDIO_OK);
        EXPECT_FALSE(sound->isPlaying());
    }
    EXPECT_NE(missing3D.setPosition({1, 2, 3}), AUDIO_OK);
    EXPECT_NE(missing3D.setVelocity({1, 2, 3}), AUDIO_OK);
    EXPECT_NE(missing3D.setMinDistance(2), AUDIO_OK);
    EXPECT_NE(missing3D.setMaxDistance(200), AUDIO_OK);
    EXPECT_LT(settledLevels(*mixer).both(), 1e-7);
}

TEST(SoundDevice, WithoutAnOutputEverySoundFailsToLoad)
{
    SoundDevice device(nullptr);
    // A null device has its own error code, and later calls on the uninitialized object answer
    // AUDIO_ERR_UNINITIALIZED. This test does not create button.wav, yet the code returned reports
    // the device and not the file.
    EXPECT_EQ(device.initWithDevice(nullptr), AUDIO_ERR_NO_DRIVER);
    EXPECT_EQ(device.listener(), nullptr);
    EXPECT_EQ(device.setDefaultPrimaryFormat(), AUDIO_ERR_UNINITIALIZED);
    std::unique_ptr<AudioBuffer> buffer;
    EXPECT_EQ(device.createBufferFromWave("button.wav", buffer, false), AUDIO_ERR_UNINITIALIZED);
    SoundBuffer click;
    EXPECT_NE(click.loadWave("button.wav", &device), AUDIO_OK);
    EXPECT_NE(click.playOnce(), AUDIO_OK);
}

TEST(SoundDevice, TheDefaultOutputEitherWorksOrFailsCleanly)
{
    test::TempFolder folder;
    const std::string file = folder.write("tone.wav", toneWave(1, 400));
    SoundDevice device(nullptr);
    // The outcome depends on the machine, so the test asks only for agreement: a working output
    // must load the file, and a failed one must give a named error, no listener and no playable
    // sound.
    const int32_t result = device.initDirectSound();
    SoundBuffer sound;
    const int32_t loaded = sound.loadWave(file.c_str(), &device);
    if (result == AUDIO_OK) {
        EXPECT_NE(device.listener(), nullptr);
        EXPECT_EQ(loaded, AUDIO_OK);
    } else {
        EXPECT_STRNE(audioErrorName(result), "");
        EXPECT_EQ(device.listener(), nullptr);
        EXPECT_NE(loaded, AUDIO_OK);
        EXPECT_NE(sound.playOnce(), AUDIO_OK);
    }
}

} // namespace
} // namespace vx
