#pragma once
// A transmitter interface on a serial port (controllers 1 to 4 are COM1 to
// COM4). The interface streams packets of 36 bytes: byte 1 holds eight button
// bits, bytes 2 to 9 the positions of channels 0 to 7. The open line's reader
// frames the packets as they arrive (SerialPacketFramer); a read takes the
// newest whole packet without waiting, however many arrived since the last.

#include "shell/PortStatus.h"
#include "shell/SerialPacketFramer.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vx {

class SerialLine;

// How long the signal probe waits for each packet: a few packet periods
// (a packet takes 37.5 ms at 9600 baud).
inline constexpr unsigned SERIAL_PROBE_WAIT_MS = 100;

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
    // read with no new packet framed keeps the previous one.
    bool readPort();
    // Waits up to `timeoutMs` until a packet newer than the last read is
    // framed; false at once without a port or on a failed line.
    bool waitForPacket(unsigned timeoutMs);
    // Unsigned position of channel i (0 to 7); 0 for another index.
    int packetChannel(int i) const;
    bool buttonHeld(int b) const;
    // Set in this read's packet, clear in the one before.
    bool buttonPressed(int b) const;
    // Reads up to SIGNAL_PROBE_READS packets, each waited for up to
    // SERIAL_PROBE_WAIT_MS; true once a channel is non-zero.
    bool detectPortSignal();

    uint8_t packet[SERIAL_PACKET_SIZE] = {};
    uint8_t previousPacket[SERIAL_PACKET_SIZE] = {};

private:
    struct Reception;

    int portNumber_ = 0;
    // The reception outlives the line whose reader feeds it.
    std::unique_ptr<Reception> reception_;
    std::unique_ptr<SerialLine> portHandle_;
};

// The serial interfaces on COM1 to COM4 and the parallel-port interface,
// made and opened where their slots are empty (a port that cannot be opened
// stays as a closed object).
void openInterfaceDevices();
// Deletes all five interfaces; every slot null.
void closeInterfaceDevices();

} // namespace vx
