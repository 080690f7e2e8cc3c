#pragma once
// The run-time random generator. Every random value in the program comes from
// here so that a seeded run repeats exactly.

#include <cstdint>

namespace vx {

inline constexpr int RANDOM_MAX = 0x7FFF;

// The 15-bit linear congruential generator: seed = seed * 214013 + 2531011,
// value = (seed >> 16) & 0x7FFF.
class RandomGenerator {
public:
    explicit RandomGenerator(uint32_t seed = 1) : seed_(seed) {}
    void seed(uint32_t seed) { seed_ = seed; }
    int next()
    {
        seed_ = seed_ * 214013u + 2531011u;
        return int((seed_ >> 16) & 0x7FFF);
    }

private:
    uint32_t seed_;
};

// The process-wide generator (seeded from the clock at start-up).
void seedRandom(uint32_t seed);
int randomValue();
// value / 32767: uniform in 0 .. 1.
float randomUnit();

} // namespace vx
