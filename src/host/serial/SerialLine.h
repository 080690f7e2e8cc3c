#pragma once
// COM1 to COM4 on termios. COM n is the device named by $VOLANTRIX_COM<n> when
// set (a USB adapter, a test's pseudo-terminal), else /dev/ttyS<n-1>. A line
// is opened for reading only, raw at 9600 baud 8N1, and never blocks: reads
// return at once with whatever the kernel has buffered.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vx {

inline constexpr int SERIAL_PORT_COUNT = 4;

enum SerialOpenResult {
    SERIAL_OPENED = 0,
    SERIAL_NO_SUCH_PORT = 1, // nothing by that name, or no hardware behind it
    SERIAL_BUSY = 2,         // held by another program, access denied, or the line set-up failed
};

// The device COM n stands for; empty for a number outside 1 to 4.
std::string serialDevicePath(int portNumber);
// What a failed open with this errno means.
SerialOpenResult serialOpenResultOf(int errnoValue);

class SerialLine {
public:
    SerialLine() = default;
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    // Opens COM n without becoming its controlling terminal, exclusively
    // (the terminal's exclusive mode and an advisory lock, which also holds
    // against privileged openers). An open line is closed first.
    SerialOpenResult open(int portNumber);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    // Copies up to `size` buffered bytes: their count, 0 when nothing waits,
    // -1 when the line failed (hung up, unplugged).
    long read(uint8_t* buffer, size_t size);

private:
    int fd_ = -1;
};

} // namespace vx
