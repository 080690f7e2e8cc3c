#pragma once
// The clock the pages animate and time out by. It is the shell's millisecond
// clock; tests put a scripted one in its place.

#include <cstdint>

namespace vx {

extern uint32_t (*pageMillis)();
// Gives the processor away while a page waits for its deadline.
extern void (*pagePause)(uint32_t ms);

} // namespace vx
