#pragma once
// A transmitter interface on a serial port (controllers 1 to 4 are COM1 to
// COM4). The interface streams packets of 36 bytes: byte 1 holds eight button
// bits, bytes 2 to 9 the positions of channels 0 to 7. Packets are counted
// from the first byte read after opening; every read drains what the line has
// buffered and keeps the newest whole packet, so the channels always come from
// one packet however the bytes were split, and none pile up when frames are
// slower than packets.

#include "shell/PortStatus.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vx {

class SerialLine;

inline constexpr size_t SERIAL_PACKET_SIZE = 36;

// Cuts a byte stream into packets.
class SerialPacketStream {
public:
    void reset() { filled_ = 0; }
    // Takes `count` bytes; true when a packet completed among them, the
    // newest then copied into `newest`.
    bool feed(const uint8_t* bytes, size_t count, uint8_t (&newest)[SERIAL_PACKET_SIZE]);

private:
    uint8_t partial_[SERIAL_PACKET_SIZE] = {};
    size_t filled_ = 0;
};

class SerialPortInterface {
public:
    SerialPortInterface();
    virtual ~SerialPortInterface();
    SerialPortInterface(const SerialPortInterface&) = delete;
    SerialPortInterface& operator=(const SerialPortInterface&) = delete;

    // PORT_OK, PORT_NOT_AVAILABLE or PORT_IN_USE; an open port is closed first.
    int openPort(int n);
    void closePort();
    int portNumber() const { return portNumber_; }
    // False (and a zero packet) without a port or when the line failed; a
    // read that completes no packet keeps the previous one.
    bool readPort();
    // Unsigned position of channel i (0 to 7); 0 for another index.
    int packetChannel(int i) const;
    bool buttonHeld(int b) const;
    // Set in this read's packet, clear in the one before.
    bool buttonPressed(int b) const;
    // Reads for a few packet periods; true once a channel is non-zero.
    bool detectPortSignal();

    uint8_t packet[SERIAL_PACKET_SIZE] = {};
    uint8_t previousPacket[SERIAL_PACKET_SIZE] = {};

private:
    int portNumber_ = 0;
    std::unique_ptr<SerialLine> portHandle_;
    SerialPacketStream stream_;
};

// The serial interfaces on COM1 to COM4 and the parallel-port interface,
// made and opened where their slots are empty (a port that cannot be opened
// stays as a closed object).
void openInterfaceDevices();
// Deletes all five interfaces; every slot null.
void closeInterfaceDevices();

} // namespace vx
