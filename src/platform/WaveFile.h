#pragma once
// Wave files: a RIFF "WAVE" file with a "fmt " chunk (16 bytes or longer; the
// PCM fields are its first 16) and a "data" chunk, in either order among any
// other chunks.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "host/audio/AudioFormat.h"

namespace vx {

class AudioBuffer;
class AudioDevice;

struct WaveData {
    AudioFormat format;
    size_t dataOffset = 0;
    uint32_t dataLength = 0;
};

// AUDIO_OK, or AUDIO_ERR_FAIL when the bytes are not such a file or the data
// chunk claims more bytes than there are.
int32_t parseWave(const uint8_t* bytes, size_t size, WaveData& out);

// Reads the file into a new buffer of the device: AUDIO_ERR_FAIL for a missing
// or malformed file, AUDIO_ERR_BAD_FORMAT for a format the device cannot play
// (more than one channel for a 3D buffer), or the device's failure.
int32_t loadWaveFile(const char* fileName, std::unique_ptr<AudioBuffer>& out, AudioDevice* device, bool is3D);

} // namespace vx
