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
constexpr size_t RIFF_HEADER_BYTES = 12;
constexpr uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;
const uint8_t PCM_SUBFORMAT[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                   0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

bool hasTag(const uint8_t* p, const char* tag)
{
    return std::memcmp(p, tag, 4) == 0;
}

} // namespace

int32_t parseWave(const uint8_t* bytes, size_t size, WaveData& out)
{
    if (!bytes || size < RIFF_HEADER_BYTES || !hasTag(bytes, "RIFF") || !hasTag(bytes + 8, "WAVE"))
        return AUDIO_ERR_FAIL;
    WaveData wave;
    bool haveFormat = false, haveData = false;
    // Editors put other chunks ("bext", "JUNK", "LIST", "cue ") before, between
    // and after the two we need. Chunks are padded to an even length; 64-bit
    // offsets cannot wrap.
    uint64_t at = RIFF_HEADER_BYTES;
    while (at + 8 <= size && !(haveFormat && haveData)) {
        const uint8_t* header = bytes + at;
        const uint32_t length = readLe32(header + 4);
        const uint8_t* body = header + 8;
        const uint64_t available = size - (at + 8);
        if (hasTag(header, "fmt ") && !haveFormat) {
            if (length < 16 || length > available)
                return AUDIO_ERR_FAIL;
            wave.format.formatTag = readLe16(body);
            wave.format.channels = readLe16(body + 2);
            wave.format.samplesPerSecond = readLe32(body + 4);
            wave.format.avgBytesPerSecond = readLe32(body + 8);
            wave.format.blockAlign = readLe16(body + 12);
            wave.format.bitsPerSample = readLe16(body + 14);
            // The extensible form names its real format by a GUID; PCM of 8
            // or 16 bits is the plain PCM the device plays.
            if (wave.format.formatTag == WAVE_FORMAT_EXTENSIBLE && length >= 40 &&
                std::memcmp(body + 24, PCM_SUBFORMAT, sizeof PCM_SUBFORMAT) == 0 &&
                (wave.format.bitsPerSample == 8 || wave.format.bitsPerSample == 16))
                wave.format.formatTag = AUDIO_FORMAT_PCM;
            haveFormat = true;
        } else if (hasTag(header, "data") && !haveData) {
            if (length > available)
                return AUDIO_ERR_FAIL;
            wave.dataOffset = size_t(at + 8);
            wave.dataLength = length;
            haveData = true;
        }
        at += 8 + uint64_t(length) + (length & 1);
    }
    if (!haveFormat || !haveData)
        return AUDIO_ERR_FAIL;
    out = wave;
    return AUDIO_OK;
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
