#pragma once
// The parallel-port transmitter interface (controller 5): a driver records
// the time of every edge of the transmitter's trainer pulse train, and the
// interface turns the 32 latest edge timestamps into the widths of the pulses
// between two synchronisation gaps, one per channel, in units of 10 ticks.

#include "shell/PortStatus.h"

#include <cstdint>
#include <memory>

namespace vx {

class TpPortDevice;

inline constexpr int TPPORT_EDGE_COUNT = 32;

class TpPortInterface {
public:
    TpPortInterface();
    virtual ~TpPortInterface();
    TpPortInterface(const TpPortInterface&) = delete;
    TpPortInterface& operator=(const TpPortInterface&) = delete;

    // A PortStatus: claims the port and starts recording; an open device is
    // closed first, and a failure leaves it closed and released.
    int openDriver(int argument);
    // Stops and releases what was started and claimed, closes, clears every field.
    void closeDriver();
    bool isDriverOpen() const { return ok != 0; }
    // False (and zero channels) without a device or when the read failed.
    bool readDriver();
    // The low 32 bits of channel i's width; 0 for an index outside 0 to 31.
    uint32_t pulseChannel(int i) const;
    // Reads for a few frame periods; true once one of channels 0 to 7 is non-zero.
    bool detectDriverSignal();

    // Widths from `timestamps`, then the channels of the latest whole frame;
    // channels beyond the frame's count read 0.
    void decodePulses();
    // Counts the widths between the two latest gaps into `channelCount` and
    // gives the index of the frame's first width (0 when there is no frame).
    int findFrameStart();

    int channelCount = 0;
    int openArgument = 0;
    uint64_t timestamps[TPPORT_EDGE_COUNT] = {};
    // widths[j] belongs to the interval that ends at edge j.
    uint64_t widths[TPPORT_EDGE_COUNT] = {};
    uint64_t channels[TPPORT_EDGE_COUNT] = {};
    uint64_t previousChannels[TPPORT_EDGE_COUNT] = {};
    uint8_t started = 0, claimed = 0, ok = 0;

private:
    std::unique_ptr<TpPortDevice> driverHandle_;
};

} // namespace vx
