/*
 * Points the pages' clock and pause at the real ones, through pointers that can be replaced.
 */
#include "screens/PageClock.h"

#include "shell/Startup.h"

#include <chrono>
#include <thread>

namespace vx {

namespace {

void sleepFor(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

} // namespace

uint32_t (*pageMillis)() = currentMillis;
void (*pagePause)(uint32_t ms) = sleepFor;

} // namespace vx
