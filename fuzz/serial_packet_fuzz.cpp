// The serial interface's packet framing on arbitrary line bytes, cut into
// reads of arbitrary sizes: after every read the packet is the newest whole
// packet counted from the first byte, or the one before when none completed.
#include "shell/SerialPortInterface.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte seeds the read sizes; the rest is what the line delivered.
    uint32_t state = data[0];
    const uint8_t* line = data + 1;
    const size_t length = size - 1;
    vx::SerialPacketStream stream;
    uint8_t packet[vx::SERIAL_PACKET_SIZE] = {};
    uint8_t expected[vx::SERIAL_PACKET_SIZE] = {};
    size_t at = 0;
    while (at < length) {
        state = state * 1103515245u + 12345u;
        const size_t take = std::min<size_t>(length - at, (state >> 16) % 100);
        const bool completed = stream.feed(line + at, take, packet);
        const size_t wholeBefore = at / vx::SERIAL_PACKET_SIZE;
        at += take;
        const size_t wholeAfter = at / vx::SERIAL_PACKET_SIZE;
        if (completed != (wholeAfter > wholeBefore))
            __builtin_trap();
        if (completed)
            std::memcpy(expected, line + (wholeAfter - 1) * vx::SERIAL_PACKET_SIZE, vx::SERIAL_PACKET_SIZE);
        if (std::memcmp(packet, expected, vx::SERIAL_PACKET_SIZE) != 0)
            __builtin_trap();
    }
    return 0;
}
