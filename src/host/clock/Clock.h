#pragma once
// The millisecond clock: monotonic, so frame times never run backwards.

#include <cstdint>

namespace vx {

// Milliseconds since an arbitrary start, wrapping like a 32-bit tick count.
uint32_t clockMillis();

} // namespace vx
