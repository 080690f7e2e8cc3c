// Servo mixer: the mixing rule per channel, the rate limit, locks and the servo block.
#include <sstream>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "aircraft/ServoMixer.h"

namespace vx {
namespace {

// Each row runs on a fresh mixer, so the offset, multiplier and square flag of one row cannot
// carry over into the next.
TEST(ServoMixer, MixingTable)
{
    struct Case {
        int input, offset, multiplier;
        bool quadratic;
        int channel;
        float target;
    };
    // The rule behind the rows is (input + offset) * multiplier, in thousandths: 200 with offset
    // 100 and multiplier 2 gives 600, a target of 0.6. The quadratic form squares that product,
    // divides by 1000 and keeps the sign. The flap rows fit (1000 - mixed) / 2000, so full stick
    // forward gives 0 and full stick back gives 1.
    const Case cases[] = {
        {1500, 0, 1, false, 0, 1.0f},     // input held to 1000
        {-1500, 0, 1, false, 1, -1.0f},
        {500, 0, 1, true, 0, 0.25f},      // 500 * 500 / 1000
        {-500, 0, 1, true, 3, -0.25f},    // sign kept
        {333, 0, 1, true, 0, 0.110f},     // 110889 / 1000 truncates to 110
        {-333, 0, 1, true, 0, -0.110f},   // truncates toward zero
        {200, 100, 1, false, 0, 0.3f},    // offset added before the multiplier
        {200, 100, 2, false, 0, 0.6f},
        {300, 0, -1, false, 6, -0.3f},    // reversing multiplier
        {1000, 0, 2, false, 0, 2.0f},     // a multiplier above 1 is extra throw
        {800, 0, 5, false, 0, 4.0f},
        {800, 0, 5, true, 0, 16.0f},      // 4000 * 4000 / 1000
        {-800, 2000000000, 2000000000, false, 2, 2147483.647f}, // held to what an int32 holds
        {1000, 0, 3000000, true, 0, 2147483.647f},
        {-1000, 0, 3000000, true, 0, -2147483.648f},
        {0, 0, 1, false, 5, 0.5f},        // flaps: centre stick half flap
        {1000, 0, 1, false, 5, 0.0f},
        {-1000, 0, 1, false, 5, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "input " << c.input << " offset " << c.offset << " multiplier "
                                        << c.multiplier << " channel " << c.channel);
        ServoMixer mixer;
        mixer.offset[c.channel] = c.offset;
        mixer.multiplier[c.channel] = c.multiplier;
        mixer.quadratic[c.channel] = c.quadratic;
        mixer.setControlInput(c.channel, c.input);
        // The tolerance is absolute up to a target of 1 and relative above it. Near 2147483.647
        // neighbouring floats are 0.25 apart, so a fixed 1e-6 would demand an exact match there.
        EXPECT_NEAR(mixer.target(c.channel), c.target, 1e-6f * std::max(1.0f, std::fabs(c.target)));
        const std::int32_t mixed = mixer.mixedValue[c.channel];
        // Only the saturated rows exceed 1e5. They are compared with the integer limits directly,
        // because the target times 1000 rounds in float to 2147483648, which no longer fits an
        // int32.
        if (std::fabs(c.target) > 1e5f) {
            EXPECT_EQ(mixed, c.target > 0 ? INT32_MAX : INT32_MIN);
        } else if (c.channel != ServoMixer::CHANNEL_FLAPS) {
            // Rounding recovers the whole number from the float, 0.110 back to 110. Flaps are left
            // out because their target is not the mixed value over 1000: a mixed value of 0 stands
            // for 0.5.
            EXPECT_EQ(mixed, static_cast<std::int32_t>(std::lround(c.target * 1000)));
        }
    }
}

TEST(ServoMixer, ChannelsOutsideTheEightChangeNothing)
{
    ServoMixer mixer;
    // An untouched mixer is the reference, since the resting targets are not all zero.
    const ServoMixer before;
    for (int channel : {8, -1, 1000, -1000})
        mixer.setControlInput(channel, 700);
    for (int i = 0; i < ServoMixer::CHANNEL_COUNT; ++i) {
        EXPECT_EQ(mixer.target(i), before.target(i));
        // The mixed values rest at 0 even for channels 2 and 4, whose targets start at -1.
        EXPECT_EQ(mixer.mixedValue[i], 0);
    }
    // Reading outside the range is allowed too and gives a neutral answer.
    EXPECT_EQ(mixer.position(8), 0.0f);
    EXPECT_FALSE(mixer.isLocked(-1));
}

TEST(ServoMixer, StartsWithThrottleClosedAndGearDownAndStaysThereUntilMoved)
{
    ServoMixer mixer;
    for (int i = 0; i < ServoMixer::CHANNEL_COUNT; ++i) {
        const float expected = (i == 2 || i == 4) ? -1.0f : 0.0f;
        EXPECT_EQ(mixer.target(i), expected) << i;
        EXPECT_EQ(mixer.position(i), expected) << i;
    }
    // Stepping before any input moves nothing.
    for (int s = 0; s < 100; ++s)
        mixer.stepServos(0.01f);
    // A hundred steps are one second, four times a full travel, so any drift would have shown by
    // now.
    EXPECT_EQ(mixer.position(2), -1.0f);
    EXPECT_EQ(mixer.position(4), -1.0f);
}

TEST(ServoMixer, FullTravelTakesAQuarterSecondAndStopsOnTheTarget)
{
    ServoMixer mixer;
    mixer.setControlInput(0, -1000);
    // At the default rate of 8 per second a step moves 0.08. From 0 to -1 takes 12.5 steps, so the
    // thirteenth is cut short at the target.
    for (int s = 0; s < 13; ++s)
        mixer.stepServos(0.01f);
    ASSERT_FLOAT_EQ(mixer.position(0), -1.0f);
    mixer.setControlInput(0, 1000);
    int steps = 0;
    // The step cap makes a servo that never arrives fail the checks below instead of looping
    // forever.
    while (mixer.position(0) < 1.0f && steps < 1000) {
        mixer.stepServos(0.01f);
        ++steps;
    }
    // 2 / 0.08 = 25 steps; float rounding may need one more to land exactly.
    EXPECT_GE(steps, 25);
    EXPECT_LE(steps, 26);
    EXPECT_EQ(mixer.position(0), 1.0f);
    // One more step at the target must neither overshoot nor oscillate.
    mixer.stepServos(0.01f);
    EXPECT_EQ(mixer.position(0), 1.0f);
}

TEST(ServoMixer, LockedChannelKeepsItsTargetAndStillMoves)
{
    ServoMixer mixer;
    mixer.setControlInput(1, 500);
    mixer.lockChannel(1);
    mixer.setControlInput(1, -1000);
    EXPECT_FLOAT_EQ(mixer.target(1), 0.5f);
    // Ten steps allow 0.8 of travel, enough to reach the 0.5 that was set before the lock.
    for (int s = 0; s < 10; ++s)
        mixer.stepServos(0.01f);
    EXPECT_FLOAT_EQ(mixer.position(1), 0.5f);
}

TEST(ServoMixer, ResetClearsLocksAndLeavesThrottleClosedAndGearDown)
{
    ServoMixer mixer;
    for (int c = 0; c < 8; ++c) {
        mixer.setControlInput(c, 1000);
        mixer.lockChannel(c);
    }
    // Fifty steps cover twice the longest travel of 2, so the throttle and gear are away from
    // their start before the reset.
    for (int s = 0; s < 50; ++s)
        mixer.stepServos(0.01f);
    mixer.resetServos();
    for (int c = 0; c < 8; ++c) {
        EXPECT_FALSE(mixer.isLocked(c));
        // The position is read before any further step, because the throttle would set off again
        // towards its kept target of 1.
        EXPECT_EQ(mixer.position(c), (c == 2 || c == 4) ? -1.0f : 0.0f) << c;
    }
    // Targets stay: the throttle moves back to where the stick is.
    EXPECT_FLOAT_EQ(mixer.target(2), 1.0f);
}

TEST(ServoMixer, ServoBlockSetsEveryChannelAndTheRate)
{
    std::ostringstream text;
    text << "servos\n";
    // Of the six numbers in a channel's row, the second is the reserved flag, the fourth the
    // multiplier, the fifth the quadratic switch and the sixth the offset. Values that differ by
    // channel expose swapped columns or rows.
    for (int c = 0; c < 8; ++c)
        text << 1 << ' ' << (c % 2) << ' ' << 0 << ' ' << (c + 1) << ' ' << (c == 3 ? 1 : 0) << ' ' << (c * 10)
             << '\n';
    text << "a 100 100 100 100 b -100 -100 c 1 1 rate 4.5";
    std::istringstream in(text.str());
    ServoMixer mixer;
    ASSERT_EQ(mixer.readServoBlock(in), 0);
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(mixer.multiplier[c], c + 1);
        EXPECT_EQ(mixer.offset[c], c * 10);
        EXPECT_EQ(mixer.quadratic[c], c == 3);
        EXPECT_EQ(mixer.reservedFlag[c], c % 2 == 1);
    }
    EXPECT_FLOAT_EQ(mixer.servoRate, 4.5f);

    // Cut anywhere, the block is refused and the rate stays.
    const std::string whole = text.str();
    // The cuts stop before the digits of the rate, since a text ending in "4" would still be a
    // complete block. The first cut, at 0, covers empty input.
    for (std::size_t cut = 0; cut + 3 < whole.size(); cut += 7) {
        std::istringstream shortened(whole.substr(0, cut));
        ServoMixer partial;
        EXPECT_EQ(partial.readServoBlock(shortened), 99999) << cut;
        EXPECT_FLOAT_EQ(partial.servoRate, 8.0f);
    }
}

} // namespace
} // namespace vx
