/*
 * Reads edge timestamps from the parallel-port device and turns them into channel widths.
 * openDriver claims the port and starts recording; each readDriver then fetches one record, and
 * decodePulses measures the intervals and uses findFrameStart to locate the latest whole frame.
 * The timestamps form a ring, so index arithmetic wraps at TPPORT_EDGE_COUNT. The started and
 * claimed flags tell closeDriver what it has to undo.
 */
#include "shell/TpPortInterface.h"

#include "host/tpport/TpPortDevice.h"

#include <algorithm>
#include <cstring>

namespace vx {

namespace {

constexpr int SIGNAL_CHANNELS = 8;

bool outOfMemory(TpPortError e) { return e == TPPORT_ERR_NOT_ENOUGH_MEMORY || e == TPPORT_ERR_OUT_OF_MEMORY; }

// Lowest byte first, whatever the machine's own order: bytes 34 12 followed by zeros give 0x1234.
uint64_t readLe64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

} // namespace

// Defined here, not in the header, because the unique_ptr member needs the complete TpPortDevice.
TpPortInterface::TpPortInterface() = default;

TpPortInterface::~TpPortInterface() { closeDriver(); }

int TpPortInterface::openDriver(int argument)
{
    closeDriver();
    auto device = std::make_unique<TpPortDevice>();
    if (TpPortError e = device->open(); e != TPPORT_NO_ERROR)
        return e == TPPORT_ERR_ACCESS_DENIED ? PORT_IN_USE : PORT_DRIVER_MISSING;
    driverHandle_ = std::move(device);

    if (TpPortError e = driverHandle_->request(TPPORT_CLAIM); e != TPPORT_NO_ERROR) {
        closeDriver();
        if (e == TPPORT_ERR_ACCESS_DENIED)
            return PORT_IN_USE;
        return outOfMemory(e) ? PORT_OUT_OF_MEMORY : PORT_NOT_AVAILABLE;
    }
    // Set only after the claim succeeded, so a closeDriver after a failed claim sends no release.
    claimed = 1;

    if (TpPortError e = driverHandle_->request(TPPORT_START); e != TPPORT_NO_ERROR) {
        closeDriver();
        return outOfMemory(e) ? PORT_OUT_OF_MEMORY : PORT_START_FAILED;
    }
    started = 1;
    openArgument = argument;
    ok = 1;
    return PORT_OK;
}

void TpPortInterface::closeDriver()
{
    if (!driverHandle_)
        return;
    // Undoes openDriver in reverse: recording stops before the port is released, and the device
    // closes last.
    if (started)
        driverHandle_->request(TPPORT_STOP);
    if (claimed)
        driverHandle_->request(TPPORT_RELEASE);
    driverHandle_.reset();
    channelCount = 0;
    openArgument = 0;
    std::fill(std::begin(timestamps), std::end(timestamps), 0);
    std::fill(std::begin(widths), std::end(widths), 0);
    std::fill(std::begin(channels), std::end(channels), 0);
    std::fill(std::begin(previousChannels), std::end(previousChannels), 0);
    started = claimed = ok = 0;
}

bool TpPortInterface::readDriver()
{
    // Done before the read, so the previous channels move on even when the read fails and the
    // current ones become zero.
    std::copy(std::begin(channels), std::end(channels), previousChannels);
    uint8_t record[TPPORT_RECORD_SIZE];
    if (!driverHandle_ || driverHandle_->readRecord(record) != TPPORT_NO_ERROR) {
        std::fill(std::begin(channels), std::end(channels), 0);
        return false;
    }
    for (int j = 0; j < TPPORT_EDGE_COUNT; ++j)
        timestamps[j] = readLe64(record + 8 * j);
    decodePulses();
    return true;
}

void TpPortInterface::decodePulses()
{
    // The smallest timestamp is the oldest edge and starts the walk; 32 edges enclose 31
    // intervals. Adding 5 rounds to the nearest unit, so 15004 ticks give 1500 and 15005 give
    // 1501.
    int o = int(std::min_element(std::begin(timestamps), std::end(timestamps)) - std::begin(timestamps));
    for (int step = 0; step < TPPORT_EDGE_COUNT - 1; ++step) {
        const int n = (o + 1) % TPPORT_EDGE_COUNT;
        widths[n] = (timestamps[n] - timestamps[o] + 5) / 10;
        o = n;
    }
    const int s = findFrameStart();
    for (int i = 0; i < TPPORT_EDGE_COUNT; ++i)
        channels[i] = i < channelCount ? widths[(s + i) % TPPORT_EDGE_COUNT] : 0;
}

int TpPortInterface::findFrameStart()
{
    channelCount = 0;
    const uint64_t largest = *std::max_element(std::begin(widths), std::end(widths));
    // A gap is a width above nine tenths of the largest. If all widths are 0, none exceeds the
    // threshold and no frame is found.
    const uint64_t threshold = uint64_t(0.9 * double(largest));
    int k = int(std::max_element(std::begin(timestamps), std::end(timestamps)) - std::begin(timestamps));
    int gaps = 0;
    for (int visited = 0; visited < TPPORT_EDGE_COUNT; ++visited) {
        if (widths[k] > threshold && ++gaps == 2) {
            // The count also took in the later gap itself. Walking back over that gap and 8 pulses
            // gives 9, so one is removed; the frame begins just after the earlier gap.
            channelCount -= 1;
            return (k + 1) % TPPORT_EDGE_COUNT;
        }
        if (gaps > 0)
            channelCount += 1;
        k = (k + TPPORT_EDGE_COUNT - 1) % TPPORT_EDGE_COUNT;
    }
    channelCount = 0;
    return 0;
}

uint32_t TpPortInterface::pulseChannel(int i) const
{
    return i >= 0 && i < TPPORT_EDGE_COUNT ? uint32_t(channels[i]) : 0;
}

bool TpPortInterface::detectDriverSignal()
{
    if (!driverHandle_)
        return false;
    return probeForSignal([this] {
        // The result can be ignored, since a failed read leaves zero channels and so reads as no
        // signal.
        readDriver();
        for (int c = 0; c < SIGNAL_CHANNELS; ++c)
            if (channels[c] != 0)
                return true;
        return false;
    });
}

} // namespace vx
