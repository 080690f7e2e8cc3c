// The scene's sound sources on a real OpenAL loopback device, stepped with a
// fake frame clock: each update is handed the milliseconds that are then
// mixed, so sounds end exactly as the clock says.

#include <cmath>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "host/LoopbackMixer.h"
#include "platform/LoopbackSound.h"
#include "host/files/Files.h"
#include "host/random/Random.h"
#include "platform/Sound3D.h"
#include "platform/SoundDevice.h"
#include "platform/WaveBuilder.h"
#include "world/Scene.h"

namespace vx {
namespace {

constexpr uint32_t RATE = 22050;
constexpr int FRAME_MS = 10;
// Ten whole frames of FRAME_MS, so a tone ends on a frame boundary.
constexpr int TONE_MS = 100;

// One channel, because OpenAL places only mono buffers in space; a stereo wave would ignore the
// source's position.
std::vector<uint8_t> toneWave(uint32_t frames)
{
    return test::WaveBuilder().format(1, RATE, 16).chunk("data", test::sineBytes(frames, RATE)).bytes();
}

TEST(NearestSoundPoint, PointSphereAndBox)
{
    SoundSource box;
    box.shape = SOUND_BOX;
    box.position = {100, 2, 50};
    // Sizes are full extents about the centre: this box spans x 90 to 110, y 0 to 4 and z 45 to
    // 55. A listener outside is clamped on each axis, so (95, -20, 80) hears it at (95, 0, 55).
    box.sizeX = 20, box.sizeY = 4, box.sizeZ = 10;
    SoundSource sphere;
    sphere.shape = SOUND_SPHERE;
    sphere.position = {0, 10, 0};
    sphere.radius = 5;
    SoundSource point;
    // The shape is left at its default. The radius of 50 would take in the listener 1 m away, yet
    // the sound must still come from the position itself.
    point.position = {1, 2, 3};
    point.radius = 50;
    struct Case {
        const char* name;
        const SoundSource& source;
        Vector3 listener, heard;
    };
    const Case cases[] = {
        {"box centre", box, {100, 2, 50}, {100, 2, 50}},
        {"30 m east of the box centre", box, {130, 2, 50}, {110, 2, 50}},
        {"on the box's corner", box, {110, 4, 55}, {110, 4, 55}},
        {"below and north of the box", box, {95, -20, 80}, {95, 0, 55}},
        {"inside the sphere", sphere, {3, 12, 0}, {3, 12, 0}},
        {"just beyond the radius, within the margin", sphere, {5.005f, 10, 0}, {5.005f, 10, 0}},
        {"outside the sphere", sphere, {0, 10, -40}, {0, 10, -5}},
        {"a point ignores its radius", point, {2, 2, 3}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vector3 p = nearestSoundPoint(c.listener, c.source);
        EXPECT_NEAR(p.x, c.heard.x, 1e-4f);
        EXPECT_NEAR(p.y, c.heard.y, 1e-4f);
        EXPECT_NEAR(p.z, c.heard.z, 1e-4f);
    }
}

// Gives each test a scene on the loopback device, with its sound files in a temporary folder that
// is made the current directory, since sounds are looked up from there by plain name.
class SoundSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VX_REQUIRE_LOOPBACK_SOUND(soundDevice);
        mixer = soundDevice.audioDevice();
        const std::filesystem::path root = folder.file("");
        std::filesystem::create_directories(root / "Sounds");
        folder.write("Sounds/tone.wav", toneWave(RATE * TONE_MS / 1000));
        // Two seconds, long enough not to run out during the short stretches of frames in which
        // the tests expect it to be playing.
        folder.write("Sounds/long.wav", toneWave(RATE * 2));
        for (const char* effect : {"bulletFire.wav", "bulletHit.wav", "watersplash.wav", "breakage.wav"})
            folder.write(std::string("Sounds/") + effect, toneWave(RATE / 10));
        // Lies beside the Sounds folder, not in it: reachable by "../" or an absolute path if such
        // names were let through, and by its plain name once that folder is gone.
        folder.write("outside.wav", toneWave(400));
        inFolder = std::make_unique<ScopedDirectory>(root.string());
        ASSERT_TRUE(inFolder->ok());
        scene.soundDevice = &soundDevice;
    }
    // Leaves the temporary folder before the members, the folder among them, are destroyed.
    void TearDown() override { inFolder.reset(); }

    // Adds a source that the scene update starts by itself. The countdown begins at minInterval,
    // so the first play waits that long and an interval of 0 asks for an immediate start.
    SoundSource& ambient(const std::string& file, int minInterval, int maxInterval)
    {
        const int index = scene.addSound(file);
        EXPECT_GE(index, 0);
        SoundSource& s = *scene.soundSources[index];
        EXPECT_NE(s.sound, nullptr) << file;
        s.ambient = 1;
        s.minInterval = minInterval;
        s.maxInterval = maxInterval;
        s.countdown = minInterval;
        return s;
    }

    // One frame of the fake clock: the update, then that many milliseconds mixed.
    test::Levels frame(const Vector3& listener)
    {
        scene.updateSoundSources(listener, FRAME_MS);
        return test::mixLevels(*mixer, test::MIX_RATE * FRAME_MS / 1000);
    }

    // Declared before the scene, which keeps a plain pointer to it: members are destroyed in
    // reverse order, so the device outlives the scene.
    SoundDevice soundDevice{nullptr};
    AudioDevice* mixer = nullptr;
    test::TempFolder folder;
    std::unique_ptr<ScopedDirectory> inFolder;
    SceneBase scene{0, SceneSetup()};
};

TEST_F(SoundSourceTest, AddSoundLoadsPlainNamesFromTheSoundsFolder)
{
    const std::string here = currentDirectory();
    EXPECT_EQ(scene.addSound("TONE.wav"), 0);
    EXPECT_NE(scene.soundSources[0]->sound, nullptr) << "names are matched without regard to case";
    EXPECT_EQ(scene.soundSources[0]->fileName, "TONE.wav");
    EXPECT_EQ(scene.soundSources[0]->ambient, 0);

    // A file that cannot be loaded still takes a slot and returns its index; the sound pointer
    // stays null, so users of a source must check it.
    EXPECT_EQ(scene.addSound("missing.wav"), 1);
    EXPECT_EQ(scene.soundSources[1]->sound, nullptr);
    EXPECT_EQ(scene.addSound("../outside.wav"), 2);
    EXPECT_EQ(scene.soundSources[2]->sound, nullptr) << "a name that leaves the folder is refused";
    EXPECT_EQ(scene.addSound(folder.file("outside.wav")), 3);
    EXPECT_EQ(scene.soundSources[3]->sound, nullptr) << "an absolute name is refused";
    EXPECT_EQ(scene.addSound(std::string(300, 'a')), 4);
    EXPECT_EQ(scene.soundSources[4]->fileName, std::string(255, 'a'));
    EXPECT_EQ(currentDirectory(), here) << "the sounds folder is left again";

    // Failed loads take slots too, so a missing file is enough to fill the list. Past the limit
    // addSound returns -1 and adds nothing.
    while (scene.soundSources.size() < SceneBase::MAX_SOUND_SOURCES)
        scene.addSound("missing.wav");
    EXPECT_EQ(scene.addSound("tone.wav"), -1);
    EXPECT_EQ(scene.soundSources.size(), size_t(SceneBase::MAX_SOUND_SOURCES));
}

TEST_F(SoundSourceTest, WithoutASoundsFolderTheCurrentDirectoryIsSearched)
{
    std::filesystem::remove_all(std::filesystem::path(folder.file("Sounds")));
    const std::string here = currentDirectory();
    EXPECT_EQ(scene.addSound("outside.wav"), 0);
    EXPECT_NE(scene.soundSources[0]->sound, nullptr);
    EXPECT_EQ(currentDirectory(), here);

    SceneBase silent(0, SceneSetup());
    EXPECT_EQ(silent.addSound("outside.wav"), 0);
    EXPECT_EQ(silent.soundSources[0]->sound, nullptr) << "no device, no sound";
    silent.soundSources[0]->ambient = 1;
    // Neither call has a result to check: with a null sound, an update and a play request simply
    // have to return.
    silent.updateSoundSources({}, FRAME_MS);
    silent.playSoundAt(0, {});
}

TEST_F(SoundSourceTest, RepeatsAfterTheMinimumThenAtRandomGapsAfterEachEnd)
{
    SoundSource& source = ambient("tone.wav", 2000, 6000);
    source.position = {10, 0, 0};
    constexpr uint32_t SEED = 4321;
    seedRandom(SEED);
    // A twin of the global generator with the same seed, to predict each gap. The two stay in step
    // only while every play draws exactly one number and nothing else draws any.
    RandomGenerator expected(SEED);

    int expectedGap = 2000;
    int silentMs = 0;
    bool wasPlaying = false;
    int plays = 0;
    // The bound of 4000 frames is 40 s. Five plays need at most about 2000 + 4 * (6000 + 100) =
    // 26400 ms, so running out of steps means that a play is missing.
    for (int step = 0; step < 4000 && plays < 5; ++step) {
        // Sampled before the update, so the frame in which the sound starts still counts as
        // silent. The sum is then the gap rounded up to whole frames: 2001 ms would take 2010.
        if (!source.sound->isPlaying())
            silentMs += FRAME_MS;
        frame({});
        const bool playing = source.sound->isPlaying();
        if (playing && !wasPlaying) {
            SCOPED_TRACE(plays);
            // The countdown runs only while silent, in whole frames.
            EXPECT_EQ(silentMs, (expectedGap + FRAME_MS - 1) / FRAME_MS * FRAME_MS);
            // A draw of 0 gives 2000 and one of 32767 gives 6000; the fraction is cut off.
            expectedGap = int(2000 + float(expected.next()) / 32767.0f * 4000);
            ASSERT_GE(expectedGap, 2000);
            ASSERT_LE(expectedGap, 6000);
            // The next gap is drawn when a play starts, but counting waits until the sound has
            // ended.
            EXPECT_EQ(source.countdown, expectedGap);
            silentMs = 0;
            ++plays;
        }
        wasPlaying = playing;
    }
    EXPECT_EQ(plays, 5);
}

// Distance is taken from the sphere's surface, not its centre: 165 - 20 = 145 is heard and 175 -
// 20 = 155 is not, so the limit lies between the two.
TEST_F(SoundSourceTest, LeavingTheRangeStopsAndReturningRestarts)
{
    SoundSource& loop = ambient("long.wav", 0, 0);
    loop.shape = SOUND_SPHERE;
    loop.radius = 20;
    const Vector3 near{165, 0, 0}; // 145 m from the sphere
    const Vector3 far{175, 0, 0};  // 155 m

    frame(near);
    EXPECT_TRUE(loop.sound->isPlaying());
    EXPECT_GT(test::settledLevels(*mixer).both(), 0.0);
    frame(far);
    EXPECT_FALSE(loop.sound->isPlaying());
    EXPECT_LT(test::settledLevels(*mixer).both(), 1e-5);
    for (int i = 0; i < 50; ++i)
        frame(far);
    EXPECT_FALSE(loop.sound->isPlaying()) << "nothing starts out of range";
    frame(near);
    EXPECT_TRUE(loop.sound->isPlaying());
    EXPECT_GT(test::settledLevels(*mixer).both(), 0.0);

    // A repeating source's countdown does not run out of range.
    SoundSource& repeat = ambient("tone.wav", 500, 500);
    repeat.position = {1000, 0, 0};
    // A full second, twice the countdown of 500 ms, which would have run out had it been counting.
    for (int i = 0; i < 100; ++i)
        frame({});
    EXPECT_EQ(repeat.countdown, 500);
}

TEST_F(SoundSourceTest, TheSceneVolumeIsAppliedEveryFrame)
{
    SoundSource& loop = ambient("long.wav", 0, 0);
    loop.position = {0, 0, 1};
    frame({});
    const double full = test::settledLevels(*mixer).both();
    scene.setup.soundFxVolume = 50;
    // The changed setting reaches the source through the update, so a frame has to pass before
    // measuring.
    frame({});
    const double half = test::settledLevels(*mixer).both();
    ASSERT_GT(full, 0.0);
    // Setting 50 is far quieter than half: 10^-2.5 is about 0.0032 in amplitude, or 50 dB down.
    // The tolerance is 2 percent of that ratio.
    EXPECT_NEAR(half / full, std::pow(10.0, -2.5), 0.02 * std::pow(10.0, -2.5));
}

TEST_F(SoundSourceTest, EffectSoundsPlayOnlyOnRequest)
{
    scene.loadEffectSounds();
    // The indices follow the order of loading and start at 0 because the scene has no sources yet.
    EXPECT_EQ(scene.fireSoundIndex, 0);
    EXPECT_EQ(scene.hitSoundIndex, 1);
    EXPECT_EQ(scene.splashSoundIndex, 2);
    EXPECT_EQ(scene.breakSoundIndex, 3);
    for (const auto& s : scene.soundSources) {
        ASSERT_NE(s->sound, nullptr) << s->fileName;
        EXPECT_EQ(s->ambient, 0);
    }
    // Three seconds of frames; sources with ambient 0 must stay silent throughout.
    for (int i = 0; i < 300; ++i)
        frame({});
    for (const auto& s : scene.soundSources)
        EXPECT_FALSE(s->sound->isPlaying()) << s->fileName;

    // With four sources, -1 and 99 are both out of range and must be ignored.
    scene.playSoundAt(-1, {});
    scene.playSoundAt(99, {});
    scene.playSoundAt(scene.breakSoundIndex, {5, 0, 0});
    EXPECT_TRUE(scene.soundSources[3]->sound->isPlaying());
    const test::Levels levels = test::settledLevels(*mixer, 2048);
    EXPECT_GT(levels.right, levels.left) << "played where it was asked to, at +x";
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(scene.soundSources[i]->sound->isPlaying());

    scene.playSoundAt(scene.fireSoundIndex, {0, 0, 1});
    // Nothing is mixed between the request and the stop, so the silence cannot come from the tone
    // reaching its end.
    scene.stopSoundSources();
    EXPECT_FALSE(scene.soundSources[0]->sound->isPlaying());
}

// The pause and the sound settings reach the sources through the scene.
TEST_F(SoundSourceTest, TheScenesStopAndVolumeCoverEverySource)
{
    Scene flight(0, SceneSetup());
    flight.soundDevice = &soundDevice;
    ASSERT_EQ(flight.addSound("long.wav"), 0);
    Sound3D& sound = *flight.soundSources[0]->sound;
    sound.setPosition({0, 0, 1});
    // The sound is driven directly and no scene update runs, so the volume and the stop can arrive
    // only through the two scene calls below. Looping keeps it from ending by itself.
    sound.playLooping();
    const double full = test::settledLevels(*mixer).both();
    ASSERT_GT(full, 0.0);
    flight.setup.soundFxVolume = 50;
    flight.applySoundVolumes();
    EXPECT_NEAR(test::settledLevels(*mixer).both() / full, std::pow(10.0, -2.5), 0.02 * std::pow(10.0, -2.5));
    flight.stopAllSounds();
    EXPECT_FALSE(sound.isPlaying());
}

} // namespace
} // namespace vx
