/*
 * Turns a serial line's bytes into channel and button readings, and makes and deletes the
 * program's set of interface objects. The line's reader thread feeds a framer inside Reception;
 * readPort copies the newest packet out, and the channel and button queries look only at that
 * copy. One mutex guards the framer and the failed flag, and a condition variable wakes
 * waitForPacket. A port has to be opened and then read before the queries tell anything new.
 */
#include "shell/SerialPortInterface.h"

#include "host/serial/SerialLine.h"
#include "shell/Globals.h"
#include "shell/TpPortInterface.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace vx {

namespace {

constexpr size_t BUTTON_BYTE = 1;
constexpr size_t FIRST_CHANNEL_BYTE = 2;
constexpr int SERIAL_CHANNELS = 8;
constexpr int SERIAL_BUTTONS = 8;

} // namespace

// What the line's reader thread hands over, framed where it arrives; the
// frame loop's reads only copy the newest packet out.
struct SerialPortInterface::Reception final : SerialReceiver {
    void received(const uint8_t* bytes, size_t count) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        framer.feed(bytes, count);
        if (framer.hasNewPacket())
            changed.notify_all();
    }
    // A silence can be what completes a packet, so a waiter is woken here as well as after bytes.
    void fellSilent() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        framer.lineSilent();
        if (framer.hasNewPacket())
            changed.notify_all();
    }
    void lineFailed() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        failed = true;
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    SerialPacketFramer framer;
    // Stays set for the life of this object; openPort starts afresh by making a new Reception.
    bool failed = false;
};

SerialPortInterface::SerialPortInterface() = default;

SerialPortInterface::~SerialPortInterface() { closePort(); }

int SerialPortInterface::openPort(int n)
{
    closePort();
    auto reception = std::make_unique<Reception>();
    auto line = std::make_unique<SerialLine>();
    switch (line->open(n, *reception)) {
    case SERIAL_OPENED:
        break;
    case SERIAL_NO_SUCH_PORT:
        return PORT_NOT_AVAILABLE;
    default:
        return PORT_IN_USE;
    }
    // Moving the pointers leaves the Reception at the same address, so the reference given to the
    // line in open stays good.
    reception_ = std::move(reception);
    portHandle_ = std::move(line);
    portNumber_ = n;
    return PORT_OK;
}

void SerialPortInterface::closePort()
{
    // The line goes first: its reader may still be calling into the Reception.
    portHandle_.reset();
    reception_.reset();
    portNumber_ = 0;
}

bool SerialPortInterface::readPort()
{
    // Done on every read, new packet or not, so buttonPressed reports a press for one read only:
    // with button bytes 0, 1, 1 the second read says pressed and the third does not.
    std::memcpy(previousPacket, packet, SERIAL_PACKET_SIZE);
    if (portHandle_) {
        std::lock_guard<std::mutex> lock(reception_->mutex);
        if (!reception_->failed) {
            reception_->framer.takeNewest(packet);
            return true;
        }
    }
    std::memset(packet, 0, SERIAL_PACKET_SIZE);
    return false;
}

bool SerialPortInterface::waitForPacket(unsigned timeoutMs)
{
    if (!portHandle_)
        return false;
    std::unique_lock<std::mutex> lock(reception_->mutex);
    // The lock is released during the wait so that the reader can deliver; if a packet is already
    // framed, the call returns at once.
    reception_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [this] { return reception_->failed || reception_->framer.hasNewPacket(); });
    return !reception_->failed && reception_->framer.hasNewPacket();
}

int SerialPortInterface::packetChannel(int i) const
{
    return i >= 0 && i < SERIAL_CHANNELS ? packet[FIRST_CHANNEL_BYTE + size_t(i)] : 0;
}

bool SerialPortInterface::buttonHeld(int b) const
{
    return b >= 0 && b < SERIAL_BUTTONS && (packet[BUTTON_BYTE] >> b & 1) != 0;
}

bool SerialPortInterface::buttonPressed(int b) const
{
    // buttonHeld checks the range of b first, so the shift is not reached with a bad index.
    return buttonHeld(b) && (previousPacket[BUTTON_BYTE] >> b & 1) == 0;
}

bool SerialPortInterface::detectPortSignal()
{
    if (!portHandle_)
        return false;
    // Framing needs the line's own pace: the rest of a packet cut by the
    // open, a silence, then a whole packet. Each read waits for one.
    for (int attempt = 0; attempt < SIGNAL_PROBE_READS; ++attempt) {
        waitForPacket(SERIAL_PROBE_WAIT_MS);
        if (!readPort())
            return false;
        for (int c = 0; c < SERIAL_CHANNELS; ++c)
            if (packetChannel(c) != 0)
                return true;
    }
    return false;
}

void openInterfaceDevices()
{
    for (int n = 1; n <= SERIAL_INTERFACE_COUNT; ++n) {
        SerialPortInterface*& slot = serialPorts[n - 1];
        // An occupied slot is left alone even if its port failed to open, so calling this again
        // does not retry it.
        if (slot)
            continue;
        slot = new SerialPortInterface;
        slot->openPort(n);
    }
    if (!tpPort) {
        tpPort = new TpPortInterface;
        tpPort->openDriver(1);
    }
}

void closeInterfaceDevices()
{
    for (SerialPortInterface*& slot : serialPorts) {
        delete slot;
        slot = nullptr;
    }
    delete tpPort;
    tpPort = nullptr;
}

} // namespace vx
