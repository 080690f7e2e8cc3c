#pragma once
// The millisecond clock: monotonic, so frame times never run backwards.

#include <cstdint>

namespace vx {

// Milliseconds since an arbitrary start, wrapping like a 32-bit tick count.
uint32_t clockMillis();
// Nanoseconds on the same clock, for timing finer than a millisecond.
int64_t clockNanos();
// Gives the processor away for about `ms` milliseconds.
void sleepMillis(uint32_t ms);

} // namespace vx
