/*
 * Builds a file's bytes in memory, low byte first, then saves them in one call that replaces any
 * old file.
 */
#pragma once
// Little-endian byte writers and whole-file output for the generators.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vxtools {

inline void put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

inline void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

inline bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The close runs even after a short write, and its result counts too, since buffered bytes may
    // fail only then.
    return std::fclose(f) == 0 && ok;
}

} // namespace vxtools
