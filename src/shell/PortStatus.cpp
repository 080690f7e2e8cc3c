/*
 * Repeats the caller's read until one shows a signal; ten failures include nine pauses, 90 ms of
 * sleep.
 */
#include "shell/PortStatus.h"

#include "host/clock/Clock.h"

namespace vx {

bool probeForSignal(const std::function<bool()>& readShowsSignal)
{
    for (int attempt = 0; attempt < SIGNAL_PROBE_READS; ++attempt) {
        if (attempt > 0)
            sleepMillis(SIGNAL_PROBE_INTERVAL_MS);
        if (readShowsSignal())
            return true;
    }
    return false;
}

} // namespace vx
