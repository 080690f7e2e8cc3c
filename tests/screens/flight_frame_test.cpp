// The arithmetic of a flight frame: fixed steps from a scripted clock,
// keyboard sticks, the status fade, radio range and glitches.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "host/random/Random.h"
#include "screens/FlightFrame.h"
#include "shell/ControllerChannels.h"

using namespace vx;

namespace {

struct FrameCase {
    int frameMs;
    float speed;
    int steps;
    double owedAfter;
};

} // namespace

TEST(FixedStepClock, FramesBecomeWholeStepsWithTheRemainderCarried)
{
    // One clock through a sequence of frames: each row is one frame after the last.
    const FrameCase frames[] = {
        {25, 1.0f, 2, 5},   // 5 ms carried
        {25, 1.0f, 3, 0},   // 30 ms owed
        {200, 1.0f, 8, 0},  // capped at 80 ms
        {80, 1.5f, 12, 0},  // 12 steps at the fastest speed
        {16, 0.5f, 0, 8},   // half speed: 8 ms owed, no step
        {4, 0.5f, 1, 0},    // 8 + 2 = 10
        {0, 1.0f, 0, 0},
    };
    FixedStepClock clock;
    uint32_t now = 1000;
    clock.start(now);
    for (const FrameCase& f : frames) {
        now += uint32_t(f.frameMs);
        const FrameTiming t = clock.advance(now, f.speed);
        EXPECT_EQ(t.steps, f.steps) << "frame of " << f.frameMs << " ms at " << f.speed;
        EXPECT_EQ(t.rawFrameMs, f.frameMs);
        EXPECT_EQ(t.frameMs, std::min(f.frameMs, MAX_FRAME_MS));
        EXPECT_DOUBLE_EQ(clock.owedMs(), f.owedAfter);
    }
}

TEST(FixedStepClock, SpeedSettingHoldsOverManyFrames)
{
    // 1.07 x 16 ms = 17.12 ms a frame; rounding each frame to whole
    // milliseconds would run 17 ms frames, 0.7 % slow.
    FixedStepClock clock;
    uint32_t now = 0;
    clock.start(now);
    int steps = 0;
    for (int frame = 0; frame < 10000; ++frame) {
        now += 16;
        steps += clock.advance(now, 1.07f).steps;
    }
    const double simulated = steps * 10.0 + clock.owedMs();
    EXPECT_NEAR(simulated, 160000.0 * double(1.07f), 0.5);
    EXPECT_EQ(steps, 17120);
}

TEST(FixedStepClock, WrappingTickCountAndLoadingTime)
{
    FixedStepClock clock;
    clock.start(0xFFFFFFF0u);
    // The 32-bit clock wraps between two frames: 32 ms, not four billion.
    FrameTiming t = clock.advance(0x10u, 1.0f);
    EXPECT_EQ(t.rawFrameMs, 32);
    EXPECT_EQ(t.steps, 3);
    // A restart of the clock (after a load) forgets the time in between.
    clock.start(500000);
    t = clock.advance(500010, 1.0f);
    EXPECT_EQ(t.rawFrameMs, 10);
    EXPECT_EQ(t.steps, 1);
}

TEST(KeyboardSticks, StepPerFrameFollowsTheSimulatedTime)
{
    EXPECT_EQ(keyboardStickStep(0), 0);
    EXPECT_EQ(keyboardStickStep(10), 66);
    EXPECT_EQ(keyboardStickStep(20), 133);
    EXPECT_EQ(keyboardStickStep(30), 199);
    EXPECT_EQ(keyboardStickStep(120), 799);
}

TEST(KeyboardSticks, HeldKeysMoveAndReleasedSticksReturnToCentre)
{
    // Decrease moves down, increase up, both cancel; held to the travel.
    EXPECT_EQ(stepStickAxis(0, 66, true, false), -66);
    EXPECT_EQ(stepStickAxis(0, 66, false, true), 66);
    EXPECT_EQ(stepStickAxis(100, 66, true, true), 100);
    EXPECT_EQ(stepStickAxis(990, 66, false, true), 1000);
    EXPECT_EQ(stepStickAxis(-990, 66, true, false), -1000);

    // Released at full travel, one 10 ms step a frame: back at 0 in the 16th frame.
    int value = 1000;
    int frames = 0;
    while (value != 0 && frames < 100) {
        value = stepStickAxis(value, keyboardStickStep(10), false, false);
        ++frames;
        if (frames == 15) {
            EXPECT_EQ(value, 10);
        }
    }
    EXPECT_EQ(frames, 16);
    EXPECT_EQ(stepStickAxis(-40, 66, false, false), 0);
    EXPECT_EQ(stepStickAxis(-400, 66, false, false), -334);

    // The throttle moves half a step and stays where it is left.
    EXPECT_EQ(stepThrottle(0, 66, false, true), 33);
    EXPECT_EQ(stepThrottle(0, 199, false, true), 99);
    EXPECT_EQ(stepThrottle(500, 66, false, false), 500);
    EXPECT_EQ(stepThrottle(-990, 66, true, false), -1000);
}

TEST(StatusLine, AlphaHoldsForTwoSecondsThenFades)
{
    struct Case {
        int age;
        uint32_t alpha;
        bool visible;
    };
    const Case cases[] = {
        {0, 0x7F000000u, true},    {2000, 0x7F000000u, true}, {2001, 0x7F000000u, true},
        {2500, 0x3F000000u, true}, {2999, 0x00000000u, true}, {3000, 0x7F000000u, false},
        {100000, 0x7F000000u, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(statusAlphaAt(c.age), c.alpha) << "age " << c.age;
        EXPECT_EQ(statusVisible(c.age), c.visible) << "age " << c.age;
    }
    // The green text and its shadow take twice the alpha; the black quad the alpha itself.
    EXPECT_EQ(statusAlphaAt(0) * 2 + 0x33DD33u, 0xFE33DD33u);
    EXPECT_EQ(statusAlphaAt(0) + 0xFFFFFFu, 0x7FFFFFFFu);
}

TEST(RadioRange, LimitCountsAsInRangeAndNoRangeNeverLosesTheSignal)
{
    const float r2 = 250000.0f;
    EXPECT_TRUE(inRadioRange(0, r2));
    EXPECT_TRUE(inRadioRange(r2, r2));
    EXPECT_FALSE(inRadioRange(std::nextafter(r2, 1e9f), r2));
    // A landscape without terrain has no measured range.
    EXPECT_TRUE(inRadioRange(1e12f, 0));
}

TEST(SignalLoss, NoiseInOneFrameOfFourOtherwiseSilence)
{
    ControllerChannels record;
    for (int f = 1; f <= 4; ++f)
        record.setMappedValue(f, 700);
    seedRandom(7);
    RandomGenerator expected(7);
    int noisyFrames = 0;
    for (int frame = 0; frame < 400; ++frame) {
        applySignalLossNoise(record);
        const bool noisy = (expected.next() & 3) == 0;
        for (int f : {4, 1, 3, 2}) {
            const float want = noisy ? float(expected.next()) * 0.015259255f - 250.0f : 0.0f;
            ASSERT_FLOAT_EQ(record.mappedValue(f), want) << "frame " << frame << " function " << f;
            ASSERT_GE(record.mappedValue(f), -250.0f);
            ASSERT_LE(record.mappedValue(f), 250.0f);
        }
        noisyFrames += noisy;
    }
    EXPECT_GT(noisyFrames, 60);
    EXPECT_LT(noisyFrames, 140);
}

TEST(TransmitterGlitch, StartsOnlyEveryTenSecondsWithTheSetChance)
{
    seedRandom(3);
    // Off, or not on a 10 s boundary: no glitch and no random value drawn.
    EXPECT_EQ(glitchStartLength(1000, 0), -1);
    EXPECT_EQ(glitchStartLength(999, 100), -1);
    EXPECT_EQ(randomValue(), RandomGenerator(3).next());

    // At 100 every boundary starts one of 0 to 5000 ms.
    seedRandom(11);
    RandomGenerator expected(11);
    for (int boundary = 1; boundary <= 50; ++boundary) {
        const int length = glitchStartLength(boundary * 1000, 100);
        expected.next();
        EXPECT_EQ(length, int(float(expected.next()) * 5000.0f * 3.051851e-5f));
        EXPECT_GE(length, 0);
        EXPECT_LE(length, 5000);
    }
    // Stored values beyond 100 are held there rather than dividing by zero or less.
    EXPECT_EQ(clampTransmitterFailure(250), 100);
    EXPECT_EQ(clampTransmitterFailure(-3), 0);
    EXPECT_GE(glitchStartLength(1000, 101), 0);
}
