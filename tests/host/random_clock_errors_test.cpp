/*
 * Pins three small host services to known results: the random sequence for a seed, the direction
 * of the millisecond clock and the names of error codes.
 */
#include "host/clock/Clock.h"
#include "host/errors/ErrorNames.h"
#include "host/random/Random.h"

#include <gtest/gtest.h>

#include <string>

namespace vx {
namespace {

TEST(Random, FifteenBitGeneratorSequence)
{
    // seed 1: the first values of the run-time library's generator.
    RandomGenerator g(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int e : expected)
        EXPECT_EQ(g.next(), e);
    // The free functions keep their own state between calls; seed 1 must start them with the same
    // 41.
    seedRandom(1);
    EXPECT_EQ(randomValue(), 41);
    seedRandom(0xFFFFFFFFu);
    for (int i = 0; i < 1000; ++i) {
        int v = randomValue();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, RANDOM_MAX);
    }
}

TEST(Clock, MillisecondsDoNotRunBackwards)
{
    uint32_t a = clockMillis();
    uint32_t b = clockMillis();
    // The unsigned difference survives a wrap of the counter: from 0xFFFFFFFF to 1 it is 2, while
    // one step back gives 0xFFFFFFFF and fails.
    EXPECT_LE(uint32_t(b - a), 1000u);
}

TEST(ErrorNames, KnownAndUnknownCodes)
{
    EXPECT_EQ(std::string(errorName(int32_t(0x88760868u))), "GFXERR_DEVICELOST");
    EXPECT_EQ(std::string(errorName(int32_t(0x8876086Cu))), "GFXERR_INVALIDCALL");
    EXPECT_EQ(std::string(errorName(int32_t(0x8007001Eu))), "INPUT_ERR_INPUTLOST");
    EXPECT_EQ(std::string(errorName(int32_t(0x88780078u))), "AUDIO_ERR_NODRIVER");
    EXPECT_EQ(std::string(errorName(12345)), "Unknown error");
}

} // namespace
} // namespace vx
