/*
 * Reads the system's monotonic clock in nanoseconds, cuts that down to a 32-bit millisecond count,
 * and sleeps, resuming an interrupted sleep with the time left.
 */
#include "host/clock/Clock.h"

#include <cerrno>
#include <time.h>

namespace vx {

int64_t clockNanos()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

uint32_t clockMillis()
{
    return uint32_t(uint64_t(clockNanos()) / 1000000u);
}

void sleepMillis(uint32_t ms)
{
    timespec left{time_t(ms / 1000u), long(ms % 1000u) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

} // namespace vx
