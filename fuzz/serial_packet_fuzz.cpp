// The serial interface's packet framing on arbitrary line bytes with
// silences at arbitrary places: a packet is only ever framed as the last 36
// bytes the line delivered, either when a silence closes a run of whole
// packets or when silences have framed nothing for several packets.
#include "shell/SerialPacketFramer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte seeds where the silences fall; the rest is what the line delivered.
    uint32_t state = data[0];
    const uint8_t* line = data + 1;
    const size_t length = size - 1;
    constexpr size_t PACKET = vx::SERIAL_PACKET_SIZE;
    vx::SerialPacketFramer framer;
    uint8_t packet[PACKET] = {};
    size_t runStart = 0;
    size_t framedBySilence = 0;
    for (size_t at = 0; at <= length; ++at) {
        state = state * 1103515245u + 12345u;
        if ((state >> 16) % 37 == 0 || at == length) {
            const bool whole = at > runStart && (at - runStart) % PACKET == 0;
            framer.lineSilent();
            if (framer.takeNewest(packet)) {
                if (!whole || std::memcmp(packet, line + at - PACKET, PACKET) != 0)
                    __builtin_trap();
                framedBySilence = at;
            }
            runStart = at;
        }
        if (at == length)
            break;
        framer.feed(line + at, 1);
        if (framer.takeNewest(packet) &&
            (at + 1 - framedBySilence < 4 * PACKET || std::memcmp(packet, line + at + 1 - PACKET, PACKET) != 0))
            __builtin_trap();
    }
    return 0;
}
