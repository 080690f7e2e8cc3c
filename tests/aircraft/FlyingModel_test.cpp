// The aircraft: warnings and crash state, random failures, placement and reset.
#include <gtest/gtest.h>

#include "ModelFixture.h"
#include "aircraft/BodyPart.h"
#include "aircraft/EnginePart.h"
#include "aircraft/FlyingModel.h"
#include "host/random/Random.h"
#include "world/CollisionModel.h"

namespace vx {
namespace {

using test::ModelFileWriter;
using test::PartSpec;

// A lower warning never replaces a higher one, and taking the warning clears it so that a lower
// one can be seen again. The crashed state is separate from the warning: raising WARN_DESTROYED
// sets it, taking the warning leaves it, and resetModel clears it.
TEST(Warnings, HighestLevelIsKeptUntilTaken)
{
    FlyingModel model;
    model.raiseWarning(WARN_SERVO_FAILURE);
    model.raiseWarning(WARN_FUEL_LOW);
    EXPECT_EQ(model.warning.level, WARN_SERVO_FAILURE);
    EXPECT_EQ(model.takeWarning().level, WARN_SERVO_FAILURE);
    EXPECT_EQ(model.warning.level, WARN_NONE);
    model.raiseWarning(WARN_FUEL_LOW);
    EXPECT_EQ(model.takeWarning().level, WARN_FUEL_LOW);
    EXPECT_EQ(model.state, MODEL_INTACT);
    model.raiseWarning(WARN_DESTROYED);
    EXPECT_EQ(model.state, MODEL_CRASHED);
    model.takeWarning();
    EXPECT_EQ(model.state, MODEL_CRASHED);
    model.resetModel();
    EXPECT_EQ(model.state, MODEL_INTACT);
}

// Loads a model from a file written for the test, so failures act on parts and engines built by
// the real loader.
class FailureTest : public test::ModelFolderTest {
protected:
    // The parts count includes the main body: load(2, 0) gives the main body and one wing at index
    // 1. Engines follow the wings.
    void load(int parts, int engines)
    {
        ModelFileWriter w;
        PartSpec main;
        w.parts.push_back(main);
        PartSpec wing;
        wing.name = "wing";
        wing.jointType = 4;
        for (int i = 1; i < parts; ++i)
            w.parts.push_back(wing);
        PartSpec engine = wing;
        engine.type = PART_ENGINE;
        engine.name = "engine";
        for (int i = 0; i < engines; ++i)
            w.parts.push_back(engine);
        writeModel("m", w);
        model = std::make_unique<FlyingModel>();
        ASSERT_EQ(model->loadModelFile("m", nullptr, nullptr), 0);
        model->resetModel();
    }
    void TearDown() override
    {
        // The model goes first, while what the base fixture set up still exists.
        model.reset();
        ModelFolderTest::TearDown();
    }

    // Simulated seconds in which the airframe failure fired; the part is mended after each.
    int airframeFailures(int setting, int seconds)
    {
        // The arguments start with servo, airframe and engine, so only the airframe can fail here.
        model->setFailureSettings(0, setting, 0, 0);
        int fired = 0;
        for (int s = 0; s < seconds; ++s) {
            // A failure is drawn once per FAILURE_INTERVAL calls, which makes this loop one
            // simulated second.
            for (int step = 0; step < FlyingModel::FAILURE_INTERVAL; ++step)
                model->injectRandomFailures();
            if (model->partsDetached) {
                ++fired;
                // The flag, the part and the warning are all put back, so the next second starts
                // intact and can be counted again. This needs a part 1, hence a model of at least
                // two parts.
                model->partsDetached = false;
                model->getPart(1)->detached = 0;
                model->takeWarning();
            }
        }
        return fired;
    }

    std::unique_ptr<FlyingModel> model;
};

TEST_F(FailureTest, FullSettingFiresAboutOnceInTwentySeconds)
{
    load(2, 0);
    seedRandom(20040);
    const int fired = airframeFailures(100, 10000);
    // 1639 of the 32768 values are multiples of 20: expect 500, within 3 sigma (about 22 each).
    EXPECT_GT(fired, 435);
    EXPECT_LT(fired, 565);
    // Setting 0 switches the failure off altogether instead of making it rare.
    EXPECT_EQ(airframeFailures(0, 10000), 0);
    // Settings beyond the range are held to it instead of dividing by zero.
    model->setFailureSettings(-5, 250, 1000000, 101);
    EXPECT_EQ(model->airframeFailure, 100);
    EXPECT_EQ(model->servoFailure, 0);
    EXPECT_EQ(model->engineFailure, 100);
    // This bypasses the limits in setFailureSettings, so injectRandomFailures has to hold the
    // value itself. The loop passes by running to its end.
    model->airframeFailure = 5000; // even written directly
    for (int step = 0; step < 1000; ++step)
        model->injectRandomFailures();
}

TEST_F(FailureTest, OnePartNeverLosesItsAirframeAndNoEngineNeverFails)
{
    load(1, 0);
    // Both failures run at full setting, yet a lone main body has no part to lose and there is no
    // engine to stop, so not even a warning may appear.
    model->setFailureSettings(0, 100, 100, 0);
    for (int step = 0; step < 100000; ++step)
        model->injectRandomFailures();
    EXPECT_FALSE(model->partsDetached);
    EXPECT_EQ(model->warning.level, WARN_NONE);
}

TEST_F(FailureTest, EngineFailureStopsTheEngine)
{
    load(1, 2);
    for (int e = 0; e < 2; ++e) {
        // Engines are set turning by hand so that a stop shows in both the flag and the speed.
        model->engines[e]->running = true;
        model->engines[e]->engineOmega = 500;
    }
    model->setFailureSettings(0, 0, 100, 0);
    int steps = 0;
    // The step limit turns a failure that never fires into a failed assertion below instead of an
    // endless loop.
    while (model->warning.level != WARN_ENGINE_FAILURE && steps < 1000000) {
        model->injectRandomFailures();
        ++steps;
    }
    ASSERT_EQ(model->warning.level, WARN_ENGINE_FAILURE);
    const bool firstStopped = !model->engines[0]->running && model->engines[0]->engineOmega == 0;
    const bool secondStopped = !model->engines[1]->running && model->engines[1]->engineOmega == 0;
    // Exactly one engine must have stopped; both or neither fails the test.
    EXPECT_NE(firstStopped, secondStopped);
}

TEST_F(FailureTest, ServoFailuresLockOnlyTheFirstFourChannelsOnce)
{
    load(1, 0);
    model->setFailureSettings(100, 0, 0, 0);
    int warnings = 0;
    for (int s = 0; s < 5000; ++s) {
        for (int step = 0; step < FlyingModel::FAILURE_INTERVAL; ++step)
            model->injectRandomFailures();
        // Taking the warning every second lets each new lock be counted. The total of 4 shows that
        // a channel already locked raises no second warning.
        if (model->takeWarning().level == WARN_SERVO_FAILURE)
            ++warnings;
    }
    EXPECT_EQ(warnings, 4);
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(model->servoMixer.isLocked(c), c < 4) << c;
    // Placing the model frees the locked servos.
    model->placeAt({0, 0, 0});
    EXPECT_FALSE(model->servoMixer.isLocked(0));
}

TEST_F(FailureTest, PlacementPutsEveryPartAtItsOffset)
{
    load(2, 0);
    model->getPart(1)->offset = {1, 0, 0};
    // The offset was changed after loading, so what is derived from it must be computed again
    // before the model is placed.
    model->getPart(1)->computeMainPartOffset();
    model->placeAt({10, 20, 30});
    const Vector3 main = model->getModelPosition();
    EXPECT_EQ(main, Vector3(10, 20, 30));
    const Vector3 wing = model->getPart(1)->getBodyPosition();
    EXPECT_NEAR(wing.x, 11.0f, 1e-5f);
    EXPECT_NEAR(wing.z, 30.0f, 1e-5f);
    // Turned a quarter about y, the wing swings round with the main body.
    model->setModelOrientation(matrixRotationY(1.5707964f));
    // The quarter turn takes the wing's offset (1, 0, 0) to (0, 0, -1), so from the main body at
    // (10, 20, 30) it lands at x 10, z 29.
    const Vector3 turned = model->getPart(1)->getBodyPosition();
    EXPECT_NEAR(turned.x, 10.0f, 1e-4f);
    EXPECT_NEAR(turned.z, 29.0f, 1e-4f);
    // The collision model was given the new pose twice: no motion to sweep.
    EXPECT_EQ(model->getPart(1)->collisionModel->previousTransform(),
              model->getPart(1)->collisionModel->currentTransform());
}

} // namespace
} // namespace vx
