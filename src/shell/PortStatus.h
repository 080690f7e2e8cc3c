#pragma once
// The result of opening or probing a transmitter interface. Values 0 to 5
// come from the interface classes, 7 and 8 from the pages that probe them;
// there is no 6.

#include <functional>

namespace vx {

enum PortStatus {
    PORT_OK = 0,
    PORT_DRIVER_MISSING = 1,
    PORT_NOT_AVAILABLE = 2,
    PORT_IN_USE = 3,
    PORT_START_FAILED = 4,
    PORT_OUT_OF_MEMORY = 5,
    PORT_NO_SIGNAL = 7,
    PORT_UNSUPPORTED_OS = 8,
};

// Controllers 1 to 4 are the serial interfaces on COM1 to COM4, 5 the parallel-port interface.
inline constexpr int SERIAL_INTERFACE_COUNT = 4;
inline constexpr int TPPORT_CONTROLLER = 5;

// How often an interface is read while a signal is looked for, and the
// parallel-port interface's pause between reads: together they span a few of
// its pulse frames (about 20 ms each). The serial interface waits for each of
// its packets instead.
inline constexpr int SIGNAL_PROBE_READS = 10;
inline constexpr unsigned SIGNAL_PROBE_INTERVAL_MS = 10;

// Runs `readShowsSignal` (one read of the interface, then whether a channel
// is live) up to SIGNAL_PROBE_READS times, SIGNAL_PROBE_INTERVAL_MS apart.
bool probeForSignal(const std::function<bool()>& readShowsSignal);

} // namespace vx
