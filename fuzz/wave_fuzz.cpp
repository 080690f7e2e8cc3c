// Wave files: the parser must refuse or accept any bytes without reading past
// them, and an accepted data chunk must lie inside the file.
#include <cstdint>
#include <cstdlib>

#include "host/audio/AudioErrors.h"
#include "platform/WaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vx::WaveData wave;
    if (vx::parseWave(data, size, wave) == vx::AUDIO_OK) {
        if (wave.dataOffset > size || wave.dataLength > size - wave.dataOffset)
            std::abort();
        // Touch the first and last data bytes so a bad offset is caught.
        volatile uint8_t sink = 0;
        if (wave.dataLength > 0)
            sink = uint8_t(data[wave.dataOffset] ^ data[wave.dataOffset + wave.dataLength - 1]);
        (void)sink;
    }
    return 0;
}
