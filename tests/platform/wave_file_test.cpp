/*
 * Assembles wave files in memory, chunk by chunk, and feeds them to parseWave. On success
 * parseWave fills a WaveData with the format and with the offset and length of the samples inside
 * the caller's bytes; on failure it leaves the WaveData as it was. Parsing succeeds even for some
 * formats that cannot be played, which the format tag and sample size then reveal. loadWaveFile,
 * which goes from a file to an AudioBuffer, is tried only without a device.
 */
#include <gtest/gtest.h>

#include "host/audio/AudioBuffer.h"
#include "host/audio/AudioErrors.h"
#include "platform/WaveFile.h"
#include "platform/WaveBuilder.h"

namespace vx {
namespace {

using test::WaveBuilder;

// The values run 1, 8, 15 and so on, modulo 256. As 7 is odd they do not repeat within 256 bytes,
// so a comparison that starts a few bytes off fails.
std::vector<uint8_t> samples(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(i * 7 + 1);
    return v;
}

// The extensible "fmt " chunk: 40 bytes, the real format named by a GUID whose
// first two bytes are the plain format's tag.
std::vector<uint8_t> extensibleFormat(uint16_t bits, uint16_t subFormat)
{
    std::vector<uint8_t> body;
    WaveBuilder::put16(body, 0xFFFE);
    WaveBuilder::put16(body, 1);
    WaveBuilder::put32(body, 22050);
    WaveBuilder::put32(body, 22050u * bits / 8);
    WaveBuilder::put16(body, uint16_t(bits / 8));
    WaveBuilder::put16(body, bits);
    // This 22 counts the bytes after the field: 2 for the valid bits, 4 for the channel mask and
    // 16 for the GUID. With the 18 bytes up to here that makes 40.
    WaveBuilder::put16(body, 22);
    WaveBuilder::put16(body, bits);
    WaveBuilder::put32(body, 4);
    WaveBuilder::put16(body, subFormat);
    body.insert(body.end(), {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
    return body;
}

TEST(WaveFile, ParsesTheFilesThisProgramIsGiven)
{
    const std::vector<uint8_t> data = samples(100);
    // Text inside a chunk that spells "data" must not be taken for the data chunk.
    const std::vector<uint8_t> decoy = {'I', 'N', 'F', 'O', 'd', 'a', 't', 'a', 0xFF, 0xFF, 0xFF, 0x7F};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint16_t channels;
        size_t dataOffset;
    };
    // A plain file has its samples at 12 + (8 + 16) + 8 = 44: RIFF header, format chunk, data
    // header. A further chunk ahead of the data adds 8 bytes plus its padded length, so 3 bytes of
    // junk count as 4 and the offset becomes 56. With the data chunk first it is 12 + 8 = 20.
    const Case cases[] = {
        {"canonical", WaveBuilder().format(1, 22050, 16).chunk("data", data).bytes(), 1, 44},
        {"LIST before data", WaveBuilder().format(1, 22050, 16).chunk("LIST", decoy).chunk("data", data).bytes(), 1,
         44 + 8 + decoy.size()},
        {"18-byte fmt", WaveBuilder().format(1, 22050, 16, 2).chunk("data", data).bytes(), 1, 46},
        {"odd chunk padded", WaveBuilder().format(1, 22050, 16).chunk("junk", samples(3)).chunk("data", data).bytes(),
         1, 44 + 8 + 4},
        {"stereo", WaveBuilder().format(2, 22050, 16).chunk("data", data).bytes(), 2, 44},
        {"trailing chunk", WaveBuilder().format(1, 22050, 16).chunk("data", data).chunk("LIST", decoy).bytes(), 1, 44},
        {"broadcast wave: bext and JUNK before fmt",
         WaveBuilder().chunk("bext", samples(602)).chunk("JUNK", samples(27)).format(1, 22050, 16).chunk("data", data)
             .bytes(),
         1, 12 + 8 + 602 + 8 + 28 + 24 + 8},
        {"cue and LIST between", WaveBuilder().chunk("LIST", decoy).format(1, 22050, 16).chunk("cue ", samples(28))
             .chunk("data", data).bytes(),
         1, 12 + 8 + decoy.size() + 24 + 8 + 28 + 8},
        {"data before fmt", WaveBuilder().chunk("data", data).format(1, 22050, 16).bytes(), 1, 20},
        {"extensible PCM", WaveBuilder().chunk("fmt ", extensibleFormat(16, 1)).chunk("data", data).bytes(), 1,
         12 + 8 + 40 + 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaveData wave;
        ASSERT_EQ(parseWave(c.bytes.data(), c.bytes.size(), wave), AUDIO_OK);
        // This holds for the extensible row too: 16-bit samples whose GUID names PCM are reported
        // under the plain tag.
        EXPECT_EQ(wave.format.formatTag, 1);
        EXPECT_EQ(wave.format.channels, c.channels);
        EXPECT_EQ(wave.format.samplesPerSecond, 22050u);
        EXPECT_EQ(wave.format.avgBytesPerSecond, 22050u * 2 * c.channels);
        EXPECT_EQ(wave.format.blockAlign, 2 * c.channels);
        EXPECT_EQ(wave.format.bitsPerSample, 16);
        EXPECT_EQ(wave.dataOffset, c.dataOffset);
        ASSERT_EQ(wave.dataLength, data.size());
        EXPECT_TRUE(std::equal(data.begin(), data.end(), c.bytes.begin() + long(wave.dataOffset)));
    }
}

TEST(WaveFile, RefusesWhatIsNotAPlayableWaveFile)
{
    const std::vector<uint8_t> data = samples(100);
    const std::vector<uint8_t> canonical = WaveBuilder().format(1, 22050, 16).chunk("data", data).bytes();
    auto patched = [&](size_t at, const char* tag) {
        std::vector<uint8_t> b = canonical;
        std::copy(tag, tag + 4, b.begin() + long(at));
        return b;
    };
    auto shortened = [&](size_t n) { return std::vector<uint8_t>(canonical.begin(), canonical.begin() + long(n)); };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Cutting at 35 leaves 15 of the 16 format bytes, and cutting at 40 leaves only the tag of the
    // data header, which spans 36 to 43. The huge lengths catch sums that wrap at 32 bits: 44 +
    // 0xFFFFFFF0 would become 28, which seems to lie within the file.
    const Case cases[] = {
        {"no data chunk", WaveBuilder().format(1, 22050, 16).chunk("LIST", samples(20)).bytes()},
        {"empty", {}},
        {"shorter than the format", shortened(35)},
        {"ends inside the data header", shortened(40)},
        {"data length beyond the file", WaveBuilder().format(1, 22050, 16).chunk("data", data, 101).bytes()},
        {"huge data length", WaveBuilder().format(1, 22050, 16).chunk("data", data, 0xFFFFFFF0).bytes()},
        {"skipped chunk runs past the end", WaveBuilder().format(1, 22050, 16).chunk("LIST", samples(4), 0xFFFFFFFF)
                                                .chunk("data", data).bytes()},
        {"not RIFF", patched(0, "RIFX")},
        {"not WAVE", patched(8, "AVI ")},
        {"no format chunk", patched(12, "LIST")},
        {"format chunk too short", WaveBuilder().chunk("fmt ", samples(14)).chunk("data", samples(40)).bytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaveData wave;
        // A marker value that a refused file must leave unchanged.
        wave.dataLength = 12345;
        // An empty vector's data() may or may not be null, so null is passed explicitly to cover a
        // null pointer with length 0.
        EXPECT_EQ(parseWave(c.bytes.empty() ? nullptr : c.bytes.data(), c.bytes.size(), wave), AUDIO_ERR_FAIL);
        EXPECT_EQ(wave.dataLength, 12345u);
    }
}

TEST(WaveFile, ExtensibleFormatsOtherThanEightOrSixteenBitPcmStayUnplayable)
{
    const std::vector<uint8_t> data = samples(96);
    // The rows that keep 0xFFFE still parse with AUDIO_OK. The tag is what tells the user of the
    // format that the samples are not plain 8-bit or 16-bit PCM.
    const struct {
        const char* name;
        uint16_t bits, subFormat, expectedTag;
    } cases[] = {
        {"8-bit PCM", 8, 1, 1},
        {"24-bit PCM", 24, 1, 0xFFFE},
        {"32-bit float", 32, 3, 0xFFFE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes =
            WaveBuilder().chunk("fmt ", extensibleFormat(c.bits, c.subFormat)).chunk("data", data).bytes();
        WaveData wave;
        ASSERT_EQ(parseWave(bytes.data(), bytes.size(), wave), AUDIO_OK);
        EXPECT_EQ(wave.format.formatTag, c.expectedTag);
        EXPECT_EQ(wave.format.bitsPerSample, c.bits);
    }
}

TEST(WaveFile, LoadingNeedsADevice)
{
    test::TempFolder folder;
    // The file itself is well formed, so the error below comes from the null device, and the
    // buffer must stay empty.
    const std::string good = folder.write("good.wav", WaveBuilder().format(1, 22050, 16).chunk("data", samples(100)).bytes());
    std::unique_ptr<AudioBuffer> buffer;
    EXPECT_EQ(loadWaveFile(good.c_str(), buffer, nullptr, false), AUDIO_ERR_UNINITIALIZED);
    EXPECT_EQ(buffer, nullptr);
}

} // namespace
} // namespace vx
