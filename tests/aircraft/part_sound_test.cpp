// The looping sounds of a model's parts, loaded with the model on an OpenAL
// loopback device and measured in what the device mixes: a tone of 441 Hz
// recorded at 22050 Hz is heard at 441 × playback rate / 22050.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

#include "ModelFixture.h"
#include "aircraft/EnginePart.h"
#include "aircraft/EngineSound.h"
#include "host/LoopbackMixer.h"
#include "host/audio/AudioDevice.h"
#include "platform/LoopbackSound.h"
#include "platform/WaveBuilder.h"
#include "world/Scene.h"

namespace vx {
namespace {

constexpr double TONE_HZ = 441.0;
constexpr uint32_t TONE_RATE = 22050;

struct Heard {
    double level = 0;
    double hz = 0;
};

// A fifth of a second of the mix after the gain ramps settled: its level over
// both channels and its pitch from the rising zero crossings of the left one.
Heard listen(AudioDevice& device)
{
    test::mixLevels(device, 2048);
    constexpr int FRAMES = test::MIX_RATE / 5;
    std::vector<float> out(size_t(FRAMES) * 2);
    device.renderLoopback(out.data(), FRAMES);
    double sum = 0;
    int rising = 0;
    for (int i = 0; i < FRAMES; ++i) {
        const float l = out[2 * size_t(i)], r = out[2 * size_t(i) + 1];
        sum += (double(l) * l + double(r) * r) / 2;
        if (i > 0 && out[2 * size_t(i - 1)] < 0 && l >= 0)
            ++rising;
    }
    return {std::sqrt(sum / FRAMES), rising * 5.0};
}

double heardHz(int playbackRate) { return TONE_HZ * playbackRate / TONE_RATE; }

class PartSound : public test::ModelFolderTest {
protected:
    void SetUp() override
    {
        ModelFolderTest::SetUp();
        VX_REQUIRE_LOOPBACK_SOUND(device);
    }

    void TearDown() override
    {
        scene.reset();
        ModelFolderTest::TearDown();
    }

    // Loads the parts with a one-second tone as "tone.wav" in the model's
    // folder, hangs the model in the air and puts the listener beside it.
    void load(const std::vector<test::PartSpec>& parts)
    {
        test::ModelFileWriter w;
        w.parts = parts;
        writeModel("singer", w);
        const std::vector<uint8_t> wave = test::WaveBuilder()
                                              .format(1, TONE_RATE, 16)
                                              .chunk("data", test::sineBytes(TONE_RATE, TONE_RATE, TONE_HZ))
                                              .bytes();
        std::ofstream(root / "singer" / "tone.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(wave.data()), std::streamsize(wave.size()));
        scene = std::make_unique<Scene>(0, SceneSetup{});
        model = scene->createFlyingModel<FlyingModel>();
        ASSERT_EQ(model->loadModelFile("singer", nullptr, &device), 0);
        model->addToScene(scene.get());
        model->placeAt({0, 20, 0});
        model->updateWorldMatrices();
        model->enableBodies();
        device.listener()->setPosition({0, 20, 0});
    }

    // Steps the flight for a while, then holds every part still so the
    // measured pitch carries no Doppler shift of the fall.
    void fly(float seconds)
    {
        for (int i = 0; i < static_cast<int>(std::lround(seconds / 0.01f)); ++i)
            scene->stepScene(0.01f);
        for (int i = 0; i < model->numParts; ++i)
            dBodySetLinearVel(model->getPart(i)->bodyId, 0, 0, 0);
        model->updateWorldMatrices();
        device.listener()->setPosition(
            {model->getPart(0)->worldMatrix.m[3][0], model->getPart(0)->worldMatrix.m[3][1],
             model->getPart(0)->worldMatrix.m[3][2]});
        model->updateSounds();
    }

    AudioDevice& mixer() { return *device.audioDevice(); }

    SoundDevice device{nullptr};
    std::unique_ptr<Scene> scene;
    FlyingModel* model = nullptr;
};

test::PartSpec hull(const std::string& sound = "noSound")
{
    test::PartSpec p;
    p.name = "hull";
    p.sound = sound;
    return p;
}

// Fuselage 0, a sounding engine 1 with tank 2.
std::vector<test::PartSpec> engineModel()
{
    test::PartSpec engine, tank;
    engine.type = PART_ENGINE;
    engine.name = "engine";
    engine.sound = "tone.wav";
    engine.jointType = 1;
    engine.linkedIndex = 2;
    engine.inputs = {{ServoMixer::CHANNEL_THROTTLE, 1}};
    tank.type = PART_FUEL_TANK;
    tank.name = "tank";
    tank.jointType = 1;
    return {hull(), engine, tank};
}

TEST_F(PartSound, EngineSoundsWhileRunningAndItsPitchFollowsTheEngineSpeed)
{
    load(engineModel());
    EnginePart* engine = model->engines[0];
    ASSERT_NE(engine, nullptr);
    ASSERT_NE(engine->partSound, nullptr);
    EXPECT_EQ(engine->soundLoadResult, 0);

    fly(0.1f);
    EXPECT_LT(listen(mixer()).level, 1e-4) << "a stopped engine is silent";

    model->startEngines();
    ASSERT_TRUE(engine->running);
    model->servoMixer.setControlInput(ServoMixer::CHANNEL_THROTTLE, -1000);
    fly(2.0f);
    const Heard idle = listen(mixer());
    EXPECT_GT(idle.level, 0.05);
    const int idleRate = 10000 + static_cast<int>(15000 * engine->soundPitch);
    EXPECT_NEAR(idle.hz, heardHz(idleRate), heardHz(idleRate) * 0.04) << engine->soundPitch;

    model->servoMixer.setControlInput(ServoMixer::CHANNEL_THROTTLE, 1000);
    fly(2.0f);
    const Heard full = listen(mixer());
    EXPECT_GT(engine->soundPitch, 1.0f) << "a free-running engine overspeeds";
    const int fullRate = 10000 + static_cast<int>(15000 * engine->soundPitch);
    EXPECT_NEAR(full.hz, heardHz(fullRate), heardHz(fullRate) * 0.04);
    EXPECT_GT(full.hz, idle.hz * 2) << "the engine is heard to speed up";
    EXPECT_NEAR(full.level, idle.level, idle.level * 0.2) << "speed changes the pitch, not the loudness";

    engine->checkEngineStop();
    model->updateSounds();
    EXPECT_LT(listen(mixer()).level, 1e-4) << "the sound stops with the engine";
}

// A plain part keeps its sound's own range of 200 to 18000 Hz and plays it
// at pitch 1, the top of the range.
TEST_F(PartSound, PartSoundLoopsAtItsTopPitchAndFollowsPauseVolumeAndDistance)
{
    test::PartSpec missing = hull("missing.wav");
    missing.name = "wing";
    missing.jointType = 1;
    test::PartSpec quiet = hull();
    quiet.name = "skid";
    quiet.jointType = 1;
    load({hull("tone.wav"), missing, quiet});
    BodyPart* part = model->getPart(0);
    ASSERT_NE(part->partSound, nullptr);
    EXPECT_EQ(model->getPart(1)->partSound, nullptr) << "a missing file gives no sound";
    EXPECT_NE(model->getPart(1)->soundLoadResult, 0);
    EXPECT_EQ(model->getPart(2)->partSound, nullptr);

    fly(0.1f);
    const Heard playing = listen(mixer());
    EXPECT_GT(playing.level, 0.05);
    EXPECT_NEAR(playing.hz, heardHz(18000), heardHz(18000) * 0.04);

    // Pausing holds a sound that was started, and the second pause resumes it.
    part->pauseSound();
    EXPECT_GT(listen(mixer()).level, 0.05) << "never started: nothing to pause";
    part->startSound();
    part->pauseSound();
    EXPECT_LT(listen(mixer()).level, 1e-4) << "paused";
    part->pauseSound();
    EXPECT_NEAR(listen(mixer()).level, playing.level, playing.level * 0.1) << "resumed";

    // Volume 100 is full gain; every 20 steps down take a tenth of the amplitude.
    part->setSoundVolume(80);
    EXPECT_NEAR(listen(mixer()).level, playing.level * 0.1, playing.level * 0.02);
    part->setSoundVolume(100);

    // A stopped part sound plays again at the next update.
    part->stopSound();
    EXPECT_LT(listen(mixer()).level, 1e-4);
    model->updateSounds();
    EXPECT_NEAR(listen(mixer()).level, playing.level, playing.level * 0.1);

    // Ahead of the listener it falls off by the listener's gentle roll-off:
    // ten times as far is 10 to the power -0.1 as loud.
    auto levelAhead = [&](float metres) {
        device.listener()->setPosition(
            {part->worldMatrix.m[3][0], part->worldMatrix.m[3][1], part->worldMatrix.m[3][2] + metres});
        return listen(mixer()).level;
    };
    const double near = levelAhead(10), far = levelAhead(100);
    EXPECT_LT(near, playing.level);
    EXPECT_NEAR(far / near, std::pow(10.0, -0.1), 0.03);
}

} // namespace
} // namespace vx
