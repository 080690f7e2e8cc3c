#include "shell/SerialPortInterface.h"

#include "host/serial/SerialLine.h"
#include "shell/Globals.h"
#include "shell/TpPortInterface.h"

#include <algorithm>
#include <cstring>

namespace vx {

namespace {

constexpr size_t BUTTON_BYTE = 1;
constexpr size_t FIRST_CHANNEL_BYTE = 2;
constexpr int SERIAL_CHANNELS = 8;
constexpr int SERIAL_BUTTONS = 8;
// Bounds one drain when a line delivers faster than it is read.
constexpr int MAX_CHUNKS_PER_READ = 64;

} // namespace

bool SerialPacketStream::feed(const uint8_t* bytes, size_t count, uint8_t (&newest)[SERIAL_PACKET_SIZE])
{
    bool completed = false;
    while (count > 0) {
        const size_t take = std::min(count, SERIAL_PACKET_SIZE - filled_);
        std::memcpy(partial_ + filled_, bytes, take);
        filled_ += take;
        bytes += take;
        count -= take;
        if (filled_ == SERIAL_PACKET_SIZE) {
            std::memcpy(newest, partial_, SERIAL_PACKET_SIZE);
            filled_ = 0;
            completed = true;
        }
    }
    return completed;
}

SerialPortInterface::SerialPortInterface() = default;

SerialPortInterface::~SerialPortInterface() { closePort(); }

int SerialPortInterface::openPort(int n)
{
    portNumber_ = 0;
    portHandle_.reset();
    auto line = std::make_unique<SerialLine>();
    switch (line->open(n)) {
    case SERIAL_OPENED:
        break;
    case SERIAL_NO_SUCH_PORT:
        return PORT_NOT_AVAILABLE;
    default:
        return PORT_IN_USE;
    }
    portHandle_ = std::move(line);
    stream_.reset();
    portNumber_ = n;
    return PORT_OK;
}

void SerialPortInterface::closePort()
{
    portHandle_.reset();
    portNumber_ = 0;
}

bool SerialPortInterface::readPort()
{
    std::memcpy(previousPacket, packet, SERIAL_PACKET_SIZE);
    if (!portHandle_) {
        std::memset(packet, 0, SERIAL_PACKET_SIZE);
        return false;
    }
    uint8_t chunk[512];
    for (int i = 0; i < MAX_CHUNKS_PER_READ; ++i) {
        const long n = portHandle_->read(chunk, sizeof chunk);
        if (n < 0) {
            std::memset(packet, 0, SERIAL_PACKET_SIZE);
            return false;
        }
        stream_.feed(chunk, size_t(n), packet);
        if (size_t(n) < sizeof chunk)
            break;
    }
    return true;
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
    return buttonHeld(b) && (previousPacket[BUTTON_BYTE] >> b & 1) == 0;
}

bool SerialPortInterface::detectPortSignal()
{
    if (!portHandle_)
        return false;
    return probeForSignal([this] {
        readPort();
        for (int c = 0; c < SERIAL_CHANNELS; ++c)
            if (packetChannel(c) != 0)
                return true;
        return false;
    });
}

void openInterfaceDevices()
{
    for (int n = 1; n <= SERIAL_INTERFACE_COUNT; ++n) {
        SerialPortInterface*& slot = serialPorts[n - 1];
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
