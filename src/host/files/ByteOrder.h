#pragma once
// Little-endian fields of stored records and file formats, read and written
// byte by byte so the host's own order never matters.

#include <cstdint>

namespace vx {

inline uint16_t readLe16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

inline uint32_t readLe32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void writeLe32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

} // namespace vx
