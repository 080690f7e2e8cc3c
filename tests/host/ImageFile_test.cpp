#include "host/TestEncoders.h"
#include "host/TestImages.h"
#include "host/image/ImageFile.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vx;
using namespace vx::test;

namespace {

// 3 x 2 with distinct colours, so row order and channel order both show.
const std::vector<uint32_t> PIXELS = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu, 0xFF102030u, 0xFF000000u};
const std::vector<uint32_t> ALPHA_PIXELS = {0x80FF0000u, 0x0000FF00u, 0xFF0000FFu, 0x40FFFFFFu, 0xFF102030u, 0x01000000u};

} // namespace

TEST(ImageFile, DecodesEveryFormatAndRowOrder)
{
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const std::vector<uint32_t>& expected;
    } cases[] = {
        {"bmp 24 bottom-up", makeBmp(3, 2, PIXELS, 24, false), PIXELS},
        {"bmp 24 top-down", makeBmp(3, 2, PIXELS, 24, true), PIXELS},
        {"bmp 32 bottom-up", makeBmp(3, 2, PIXELS, 32, false), PIXELS},
        {"bmp 32 top-down", makeBmp(3, 2, PIXELS, 32, true), PIXELS},
        {"bmp 8 bottom-up", makeBmp(3, 2, PIXELS, 8, false), PIXELS},
        {"bmp 8 top-down", makeBmp(3, 2, PIXELS, 8, true), PIXELS},
        {"tga 24 bottom-up", makeTga(3, 2, PIXELS, 24, false, false), PIXELS},
        {"tga 24 top-down", makeTga(3, 2, PIXELS, 24, false, true), PIXELS},
        {"tga 32 with alpha", makeTga(3, 2, ALPHA_PIXELS, 32, false, false), ALPHA_PIXELS},
        {"tga 24 rle", makeTga(3, 2, PIXELS, 24, true, false), PIXELS},
        {"tga 32 rle top-down", makeTga(3, 2, ALPHA_PIXELS, 32, true, true), ALPHA_PIXELS},
        {"png with alpha", makePng(3, 2, ALPHA_PIXELS), ALPHA_PIXELS},
        {"png opaque", makePng(3, 2, PIXELS), PIXELS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Image image;
        ASSERT_EQ(decodeImage(c.bytes.data(), c.bytes.size(), image), GFX_OK);
        EXPECT_EQ(image.width, 3u);
        EXPECT_EQ(image.height, 2u);
        EXPECT_EQ(image.pixels, c.expected);
    }
}

TEST(ImageFile, RunLengthPacketsMayCrossRows)
{
    const std::vector<uint32_t> flat(6, 0xFF445566u);
    const std::vector<uint8_t> bytes = makeTga(3, 2, flat, 24, true, true);
    // One repeat packet covers both rows.
    ASSERT_EQ(bytes.size(), 18u + 1 + 3);
    Image image;
    ASSERT_EQ(decodeTga(bytes.data(), bytes.size(), image), GFX_OK);
    EXPECT_EQ(image.pixels, flat);
}

TEST(ImageFile, JpegDecodesCloseToTheOriginal)
{
    const std::vector<uint32_t> flat(16 * 8, 0xFF3080C0u);
    const std::vector<uint8_t> bytes = makeJpeg(16, 8, flat);
    Image image;
    ASSERT_EQ(decodeImage(bytes.data(), bytes.size(), image), GFX_OK);
    ASSERT_EQ(image.width, 16u);
    ASSERT_EQ(image.height, 8u);
    for (uint32_t c : image.pixels) {
        EXPECT_EQ(c >> 24, 0xFFu);
        EXPECT_NEAR(int((c >> 16) & 0xFF), 0x30, 3);
        EXPECT_NEAR(int((c >> 8) & 0xFF), 0x80, 3);
        EXPECT_NEAR(int(c & 0xFF), 0xC0, 3);
    }
}

TEST(ImageFile, DamagedFilesAreRefused)
{
    using Edit = std::function<void(std::vector<uint8_t>&)>;
    auto set32 = [](size_t at, uint32_t v) {
        return Edit([=](std::vector<uint8_t>& b) {
            for (int i = 0; i < 4; ++i)
                b[at + i] = uint8_t(v >> (8 * i));
        });
    };
    auto set16 = [](size_t at, uint32_t v) {
        return Edit([=](std::vector<uint8_t>& b) { b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8); });
    };
    auto truncate = [](size_t keep) { return Edit([=](std::vector<uint8_t>& b) { b.resize(std::min(b.size(), keep)); }); };
    auto cutEnd = [](size_t drop) { return Edit([=](std::vector<uint8_t>& b) { b.resize(b.size() - drop); }); };
    const std::vector<uint8_t> bmp24 = makeBmp(3, 2, PIXELS, 24, false);
    const std::vector<uint8_t> bmp8 = makeBmp(3, 2, PIXELS, 8, false);
    const std::vector<uint8_t> tga = makeTga(3, 2, PIXELS, 24, false, false);
    const std::vector<uint8_t> tgaRle = makeTga(3, 2, PIXELS, 24, true, false);
    const std::vector<uint8_t> png = makePng(3, 2, PIXELS);
    const std::vector<uint8_t> jpeg = makeJpeg(16, 16, std::vector<uint32_t>(256, 0xFF808080u));
    const struct {
        const char* what;
        const std::vector<uint8_t>& base;
        Edit edit;
    } cases[] = {
        {"bmp header only", bmp24, truncate(30)},
        {"bmp pixels cut short", bmp24, cutEnd(1)},
        {"bmp pixel offset past the end", bmp24, set32(10, 100000)},
        {"bmp pixel offset inside the header", bmp24, set32(10, 20)},
        {"bmp width huge", bmp24, set32(18, 0x7FFFFFFF)},
        {"bmp width negative", bmp24, set32(18, 0xFFFFFFFD)},
        {"bmp height most negative", bmp24, set32(22, 0x80000000u)},
        {"bmp zero height", bmp24, set32(22, 0)},
        {"bmp 16 bits", bmp24, set16(28, 16)},
        {"bmp run-length compressed", bmp24, set32(30, 1)},
        {"bmp two planes", bmp24, set16(26, 2)},
        {"bmp header size beyond the file", bmp24, set32(14, 0xFFFFFFF0u)},
        {"bmp palette of 300", bmp8, set32(46, 300)},
        {"bmp palette past the end", bmp8, set32(46, 200)},
        {"tga header only", tga, truncate(18)},
        {"tga pixels cut short", tga, cutEnd(2)},
        {"tga colour-mapped type", tga, [](std::vector<uint8_t>& b) { b[2] = 1; }},
        {"tga 16 bits", tga, [](std::vector<uint8_t>& b) { b[16] = 16; }},
        {"tga zero width", tga, set16(12, 0)},
        {"tga id field past the end", tga, [](std::vector<uint8_t>& b) { b[0] = 255; }},
        {"tga colour map past the end", tga, [](std::vector<uint8_t>& b) { b[1] = 1, b[5] = 0xFF, b[6] = 0xFF, b[7] = 24; }},
        {"tga rle run past the image", tgaRle, [](std::vector<uint8_t>& b) { b[18] = 0x86; }},
        {"tga rle cut short", tgaRle, cutEnd(2)},
        {"tga rle bigger than its data", tgaRle, set16(14, 200)},
        {"png cut short", png, cutEnd(20)},
        {"png signature only", png, truncate(8)},
        {"png damaged header", png, [](std::vector<uint8_t>& b) { b[18] ^= 0xFF; }},
        {"jpeg cut short", jpeg, truncate(200)},
        {"jpeg signature only", jpeg, truncate(2)},
        {"jpeg size zero", jpeg, [](std::vector<uint8_t>& b) {
             for (size_t i = 2; i + 8 < b.size(); ++i)
                 if (b[i] == 0xFF && b[i + 1] == 0xC0) {
                     b[i + 5] = b[i + 6] = b[i + 7] = b[i + 8] = 0;
                     break;
                 }
         }},
        {"empty", tga, truncate(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = c.base;
        c.edit(bytes);
        Image image;
        // An exact-size copy, so a read past the end shows under the sanitizers.
        std::vector<uint8_t> copy(bytes);
        EXPECT_EQ(decodeImage(copy.empty() ? nullptr : copy.data(), copy.size(), image), GFXERR_INVALIDDATA);
    }
}

TEST(ImageFile, LoadingAMissingFileIsNotFound)
{
    Image image;
    EXPECT_EQ(loadImageFile("/nonexistent/none.bmp", image), GFXERR_NOTFOUND);
    EXPECT_EQ(loadImageFile("", image), GFXERR_NOTFOUND);
}
