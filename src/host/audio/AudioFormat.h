#pragma once
// The PCM format of a sound, laid out as the wave file's format chunk is.

#include <cstdint>

namespace vx {

constexpr uint16_t AUDIO_FORMAT_PCM = 1;

struct AudioFormat {
    uint16_t formatTag = AUDIO_FORMAT_PCM;
    uint16_t channels = 0;
    uint32_t samplesPerSecond = 0;
    uint32_t avgBytesPerSecond = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
};

// Playback rates a buffer accepts, in samples per second.
constexpr uint32_t AUDIO_FREQUENCY_MIN = 100;
constexpr uint32_t AUDIO_FREQUENCY_MAX = 200000;

} // namespace vx
