/*
 * One generator private to this unit serves these calls, so seedRandom restarts the sequence for
 * randomValue and randomUnit alike.
 */
#include "host/random/Random.h"

namespace vx {

namespace {
RandomGenerator processGenerator;
}

void seedRandom(uint32_t seed) { processGenerator.seed(seed); }

int randomValue() { return processGenerator.next(); }

float randomUnit() { return float(randomValue()) / float(RANDOM_MAX); }

} // namespace vx
