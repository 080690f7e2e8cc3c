/*
 * Writes a test tone to disk by building the header and samples in memory first, so that both
 * lengths are known before anything is written.
 */
#pragma once
// A canonical 16-bit mono wave file of a 440 Hz tone at 22050 Hz.

#include "host/LoopbackMixer.h"

#include <cstdint>
#include <fstream>
#include <vector>

namespace vx::test {

inline void writeToneWave(const char* name, uint32_t frames)
{
    const std::vector<uint8_t> pcm = sineBytes(frames, 22050);
    std::vector<uint8_t> file;
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) file.push_back(uint8_t(v >> (8 * i))); };
    auto put16 = [&](uint16_t v) { file.push_back(uint8_t(v)); file.push_back(uint8_t(v >> 8)); };
    auto tag = [&](const char* t) { file.insert(file.end(), t, t + 4); };
    tag("RIFF");
    // The 36 bytes are the WAVE tag (4), the format chunk (8 + 16) and the data chunk's header
    // (8).
    put32(uint32_t(36 + pcm.size()));
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1);
    put16(1);
    put32(22050);
    // Bytes a second: 22050 samples of 2 bytes each.
    put32(44100);
    put16(2);
    put16(16);
    tag("data");
    put32(uint32_t(pcm.size()));
    file.insert(file.end(), pcm.begin(), pcm.end());
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

} // namespace vx::test
