#pragma once
// The millisecond clock: monotonic, so frame times never run backwards.

#include <cstdint>

namespace vx {

// Milliseconds since an arbitrary start, wrapping like a 32-bit tick count.
uint32_t clockMillis();
// Gives the processor away for about `ms` milliseconds.
void sleepMillis(uint32_t ms);

} // namespace vx
