#pragma once
// COM1 to COM4 on termios. COM n is the device named by $VOLANTRIX_COM<n> when
// set (a USB adapter, a test's pseudo-terminal), else /dev/ttyS<n-1>. A line
// is opened for reading only, raw at 9600 baud 8N1. Input already waiting at
// the open is discarded. While the line is open a reader thread of its own
// waits on it and hands every arrival to a receiver at once, together with the
// line's silences: the only timing a byte stream without start bytes offers.

#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

namespace vx {

inline constexpr int SERIAL_PORT_COUNT = 4;

// One character at 9600 baud 8N1: a start bit, eight data bits and a stop bit.
inline constexpr int64_t SERIAL_CHARACTER_NANOS = 10'000'000'000 / 9600;
// A pause this long before bytes arrive, after taking off the time those
// bytes themselves needed on the wire, is a silence. A reader woken late sees
// bytes pile up, which makes the pause look shorter, never longer.
inline constexpr int SERIAL_SILENCE_CHARACTERS = 3;
// No byte at all for this long is a silence too. It outlasts the gaps between
// the bursts a UART's receive FIFO or a USB adapter delivers within a packet.
inline constexpr int SERIAL_QUIET_CHARACTERS = 20;

enum SerialOpenResult {
    SERIAL_OPENED = 0,
    SERIAL_NO_SUCH_PORT = 1, // nothing by that name, not a terminal, or no hardware behind it
    SERIAL_BUSY = 2,         // held by another program, access denied, or the line set-up failed
};

// The device COM n stands for; empty for a number outside 1 to 4.
std::string serialDevicePath(int portNumber);
// What a failed open with this errno means.
SerialOpenResult serialOpenResultOf(int errnoValue);

// What an open line reports, on its reader thread, in the line's order.
class SerialReceiver {
public:
    virtual ~SerialReceiver() = default;
    virtual void received(const uint8_t* bytes, size_t count) = 0;
    // The line fell silent after what it delivered so far (reported once per silence).
    virtual void fellSilent() = 0;
    // The line hung up or failed; nothing follows.
    virtual void lineFailed() = 0;
};

class SerialLine {
public:
    SerialLine() = default;
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    // Opens COM n without becoming its controlling terminal, exclusively
    // (the terminal's exclusive mode and an advisory lock, which also holds
    // against privileged openers), and starts its reader, which reports to
    // `receiver` until the line is closed. An open line is closed first.
    SerialOpenResult open(int portNumber, SerialReceiver& receiver);
    // Stops the reader (no report follows) and gives the terminal back.
    void close();
    bool isOpen() const { return fd_ >= 0; }

private:
    void readLoop(SerialReceiver& receiver, int64_t openedAt);

    int fd_ = -1;
    int wakeFd_ = -1;
    std::thread reader_;
};

} // namespace vx
