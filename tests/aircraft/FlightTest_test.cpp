// The test models flown by the flight-test instrument in a real scene.

#include "aircraft/FlightTest.h"

#include <gtest/gtest.h>

#include <cmath>

#include "aircraft/EnginePart.h"
#include "aircraft/FlyingModel.h"
#include "aircraft/RotorPart.h"
#include "host/random/Random.h"

namespace vx {
namespace {

const std::string MODELS = std::string(VOLANTRIX_TEST_DATA) + "/models";

// Every run starts from the same random numbers, whatever ran before it in the process.
class FlightRuns : public ::testing::Test {
protected:
    void SetUp() override { seedRandom(1); }
};

TEST_F(FlightRuns, GliderGlidesHandsOffForAMinute)
{
    FlightTest test;
    ASSERT_EQ(test.load(MODELS, "TestGlider"), 0);
    const GlideRun run = test.glide(60.0f, 0);
    ASSERT_FALSE(run.diverged);
    EXPECT_GE(run.glideRatio, 8.0f);
    EXPECT_LE(run.glideRatio, 25.0f);
    EXPECT_GT(run.sinkRate, 0.3f);
    EXPECT_GT(run.airspeed, 6.0f);
    EXPECT_LT(run.airspeed, 25.0f);
    // Still gliding, wings near level, after the minute.
    EXPECT_GT(test.position().y, 50.0f);
    EXPECT_LT(std::fabs(test.roll()), 0.5f);
}

TEST_F(FlightRuns, GliderStallsBelowItsGlideSpeed)
{
    FlightTest test;
    ASSERT_EQ(test.load(MODELS, "TestGlider"), 0);
    const float stall = test.stallSpeed();
    const GlideRun trimmed = test.glide(30.0f, 0);
    EXPECT_GT(stall, 3.0f);
    EXPECT_LT(stall, trimmed.airspeed);
}

TEST_F(FlightRuns, TrainerClimbsAtFullThrottle)
{
    FlightTest test;
    ASSERT_EQ(test.load(MODELS, "TestTrainer"), 0);
    const PoweredRun climb = test.powered(30.0f, false);
    ASSERT_FALSE(climb.diverged);
    EXPECT_GT(climb.climbRate, 1.0f);
    const PoweredRun level = test.powered(30.0f, true);
    ASSERT_FALSE(level.diverged);
    EXPECT_LT(std::fabs(level.climbRate), 0.5f);
    EXPECT_GT(level.airspeed, 12.0f);
    // The engine runs at full throttle on fuel.
    EXPECT_TRUE(test.model->engines[0]->running);
    EXPECT_GT(test.model->engineRpmPercent(0), 50.0f);
}

TEST_F(FlightRuns, HelicopterHoversAndClimbs)
{
    FlightTest test;
    ASSERT_EQ(test.load(MODELS, "TestHeli"), 0);
    ASSERT_TRUE(test.helicopter());
    const HoverRun run = test.hover(20.0f);
    EXPECT_TRUE(run.held);
    EXPECT_GT(run.collective, -1.0f);
    EXPECT_LT(run.collective, 1.0f);
    EXPECT_GT(run.shaftPower, 1.0f);
    EXPECT_GT(run.rotorSpeed, 20.0f);
    EXPECT_GT(run.climbRate, 0.2f);
}

// The tail gyro's hold term takes the tail rotor's input multiplier as its
// sign. With the tail rotor of the test helicopter (shaft along -x behind the
// centre, turning with the loaded -1 spin) the hold stops the yaw and brings
// the nose back with multiplier +1; with -1 it keeps the yaw going.
TEST_F(FlightRuns, HeadingHoldTakesBackAYawDisturbanceWithTheRightMultiplier)
{
    auto yawAfterKick = [](int multiplier, float& rateAfter, float& headingError) {
        FlightTest test;
        ASSERT_EQ(test.load(MODELS, "TestHeli"), 0);
        RotorPart* tail = nullptr;
        for (int i = 0; i < test.model->numParts; ++i)
            if (test.model->parts[i]->role == RotorPart::ROLE_TAIL_ROTOR)
                tail = static_cast<RotorPart*>(test.model->parts[i]);
        ASSERT_NE(tail, nullptr);
        ASSERT_TRUE(tail->headingHold);
        tail->inputMultiplier[0] = multiplier;
        test.spinUp();
        ASSERT_TRUE(test.holdHover(8.0f, FlightTest::HOVER_HEIGHT).held);
        const float before = test.heading();
        const Vector3 w(0, 2.0f, 0);
        dBodySetAngularVel(test.model->mainBodyId(), w.x, w.y, w.z);
        test.holdHover(4.0f, FlightTest::HOVER_HEIGHT);
        rateAfter = std::fabs(test.yawRate());
        float error = test.heading() - before;
        while (error > 3.1415927f)
            error -= 6.2831855f;
        while (error < -3.1415927f)
            error += 6.2831855f;
        headingError = std::fabs(error);
    };
    float rate = 0, error = 0;
    yawAfterKick(1, rate, error);
    EXPECT_LT(rate, 0.2f);
    EXPECT_LT(error, 0.35f);
    float wrongRate = 0, wrongError = 0;
    yawAfterKick(-1, wrongRate, wrongError);
    // The wrong sign turns the hold into a push: the helicopter keeps spinning.
    EXPECT_GT(wrongRate, 0.5f);
    EXPECT_GT(wrongError, error + 0.2f);
}

// A glide gives a figure only when it settled; otherwise it says how it ended.
TEST_F(FlightRuns, GlidesThatDoNotSettleSayHowTheyEnded)
{
    FlightTest test;
    ASSERT_EQ(test.load(MODELS, "TestGlider"), 0);
    struct Case {
        float seconds, elevator;
        RunEnd end;
    };
    for (const Case c : {Case{60, 0, RUN_STEADY}, Case{6, 0, RUN_UNSTEADY}, Case{60, 1.0f, RUN_DIVERGED}}) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s, elevator " << c.elevator);
        const GlideRun run = test.glide(c.seconds, c.elevator);
        EXPECT_EQ(run.end, c.end) << runEndName(run.end);
        EXPECT_EQ(run.diverged, c.end == RUN_DIVERGED);
    }
    EXPECT_STREQ(runEndName(RUN_GROUND), "hit the ground");
}

TEST_F(FlightRuns, UnknownModelDoesNotLoad)
{
    FlightTest test;
    EXPECT_NE(test.load(MODELS, "NoSuchModel"), 0);
}

} // namespace
} // namespace vx
