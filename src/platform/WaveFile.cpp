#include "platform/WaveFile.h"

#include <cstring>
#include <fstream>
#include <vector>

#include "host/audio/AudioBuffer.h"
#include "host/audio/AudioDevice.h"
#include "host/audio/AudioErrors.h"
#include "host/files/ByteOrder.h"

namespace vx {

namespace {

// Larger files are not sounds this program plays; refusing them keeps a
// damaged name from pulling a huge file into memory.
constexpr uint64_t WAVE_FILE_MAX_BYTES = 0x10000000;
constexpr size_t FORMAT_FIELDS_END = 36;

bool hasTag(const uint8_t* p, const char* tag)
{
    return std::memcmp(p, tag, 4) == 0;
}

} // namespace

int32_t parseWave(const uint8_t* bytes, size_t size, WaveData& out)
{
    if (!bytes || size < FORMAT_FIELDS_END)
        return AUDIO_ERR_FAIL;
    if (!hasTag(bytes, "RIFF") || !hasTag(bytes + 8, "WAVE") || !hasTag(bytes + 12, "fmt "))
        return AUDIO_ERR_FAIL;
    const uint32_t formatLength = readLe32(bytes + 16);
    if (formatLength < 16)
        return AUDIO_ERR_FAIL;

    WaveData wave;
    wave.format.formatTag = readLe16(bytes + 20);
    wave.format.channels = readLe16(bytes + 22);
    wave.format.samplesPerSecond = readLe32(bytes + 24);
    wave.format.avgBytesPerSecond = readLe32(bytes + 28);
    wave.format.blockAlign = readLe16(bytes + 32);
    wave.format.bitsPerSample = readLe16(bytes + 34);

    // Chunks are padded to an even length; 64-bit offsets cannot wrap.
    uint64_t at = 20 + uint64_t(formatLength) + (formatLength & 1);
    while (at + 8 <= size) {
        const uint8_t* header = bytes + at;
        const uint32_t length = readLe32(header + 4);
        if (hasTag(header, "data")) {
            if (length > size - (at + 8))
                return AUDIO_ERR_FAIL;
            wave.dataOffset = size_t(at + 8);
            wave.dataLength = length;
            out = wave;
            return AUDIO_OK;
        }
        at += 8 + uint64_t(length) + (length & 1);
    }
    return AUDIO_ERR_FAIL;
}

int32_t loadWaveFile(const char* fileName, std::unique_ptr<AudioBuffer>& out, AudioDevice* device, bool is3D)
{
    out.reset();
    if (!device)
        return AUDIO_ERR_UNINITIALIZED;
    if (!fileName)
        return AUDIO_ERR_FAIL;
    std::ifstream file(fileName, std::ios::binary | std::ios::ate);
    if (!file)
        return AUDIO_ERR_FAIL;
    const std::streamoff end = file.tellg();
    if (end < 0 || uint64_t(end) > WAVE_FILE_MAX_BYTES)
        return AUDIO_ERR_FAIL;
    std::vector<uint8_t> bytes(static_cast<size_t>(end));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size())))
        return AUDIO_ERR_FAIL;

    WaveData wave;
    if (const int32_t r = parseWave(bytes.data(), bytes.size(), wave); r != AUDIO_OK)
        return r;
    if (is3D && wave.format.channels > 1)
        return AUDIO_ERR_BAD_FORMAT;
    return device->createBuffer(wave.format, bytes.data() + wave.dataOffset, wave.dataLength, is3D, out);
}

} // namespace vx
