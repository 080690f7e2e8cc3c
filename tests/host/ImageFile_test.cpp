/*
 * Builds small BMP, TGA, PNG and JPEG files in memory, runs them through the image decoders and
 * compares the outcome with known pixels or an expected error code. Pixels are 32-bit words
 * 0xAARRGGBB with the top row first, both going into the encoders and coming back in
 * Image::pixels, whatever order a file stores them in. Cases mostly sit in local tables walked by
 * a loop, with SCOPED_TRACE naming the one that failed. The damage test edits bytes at fixed
 * offsets in valid files, so it depends on the exact layout the encoders write.
 */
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
// The second colour has alpha 0 but full green. A decoder that premultiplied colours, or cleared
// transparent pixels, would lose that green and fail the comparison.
const std::vector<uint32_t> ALPHA_PIXELS = {0x80FF0000u, 0x0000FF00u, 0xFF0000FFu, 0x40FFFFFFu, 0xFF102030u, 0x01000000u};

} // namespace

// decodeImage is given bytes and a size but no format, so it has to recognise the format from the
// contents. The same expected pixels serve the bottom-up and top-down variants, which shows that
// row order is resolved while decoding.
TEST(ImageFile, DecodesEveryFormatAndRowOrder)
{
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        // Held by reference, so it must name something that outlives the table; the constants
        // above do.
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
        // A failed ASSERT leaves the test at once and skips the remaining cases, since the size
        // and pixels mean nothing without a decoded image. The EXPECT checks below let the loop go
        // on.
        ASSERT_EQ(decodeImage(c.bytes.data(), c.bytes.size(), image), GFX_OK);
        EXPECT_EQ(image.width, 3u);
        EXPECT_EQ(image.height, 2u);
        EXPECT_EQ(image.pixels, c.expected);
    }
}

TEST(ImageFile, RunLengthPacketsMayCrossRows)
{
    const std::vector<uint32_t> flat(6, 0xFF445566u);
    // The packet is one count byte, 0x80 + (6 - 1) = 0x85, and one 3-byte colour, after the
    // 18-byte header. The size check proves that the encoder really merged both rows; with one
    // packet per row the decoder would not be tested on a crossing.
    const std::vector<uint8_t> bytes = makeTga(3, 2, flat, 24, true, true);
    // One repeat packet covers both rows.
    ASSERT_EQ(bytes.size(), 18u + 1 + 3);
    Image image;
    ASSERT_EQ(decodeTga(bytes.data(), bytes.size(), image), GFX_OK);
    EXPECT_EQ(image.pixels, flat);
}

// JPEG is lossy, so colours may be off by 3 either way: red 0x30 is 48 and may come back as 45 to
// 51. Alpha must be exactly 0xFF, because the format stores none. A flat colour keeps the loss
// small enough for such a tight limit.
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

namespace {

// Every sample differs from its neighbours, and the odd size leaves partial
// blocks in all seven interlace passes.
std::vector<uint32_t> patternPixels(uint32_t w, uint32_t h)
{
    std::vector<uint32_t> p(size_t(w) * h);
    // The multipliers are odd, so a channel runs through 256 different values before it repeats.
    // Pixel 0 is 0x0B0007C8 and pixel 1 is 0x303562D5. A swapped channel, a shifted pixel or a
    // misplaced interlace pass therefore shows up in the comparison.
    for (uint32_t i = 0; i < p.size(); ++i)
        p[i] = uint32_t((i * 37 + 11) & 0xFF) << 24 | uint32_t((i * 53) & 0xFF) << 16 | uint32_t((i * 91 + 7) & 0xFF) << 8 |
               uint32_t((i * 13 + 200) & 0xFF);
    return p;
}

} // namespace

TEST(ImageFile, PngGivesTheStoredSamplesInEveryLayout)
{
    const uint32_t w = 13, h = 11;
    const std::vector<uint32_t> pixels = patternPixels(w, h);
    const struct {
        const char* what;
        int colourType;
    } types[] = {
        {"grey", PNG_COLOR_TYPE_GRAY},
        {"grey+alpha", PNG_COLOR_TYPE_GRAY_ALPHA},
        {"rgb", PNG_COLOR_TYPE_RGB},
        {"rgba", PNG_COLOR_TYPE_RGB_ALPHA},
    };
    for (const auto& type : types) {
        // The colour type is a set of bits: without the colour bit the file is grey, and the alpha
        // bit adds an alpha sample.
        const bool grey = !(type.colourType & PNG_COLOR_MASK_COLOR), alpha = type.colourType & PNG_COLOR_MASK_ALPHA;
        std::vector<uint32_t> expected(pixels.size());
        for (size_t i = 0; i < pixels.size(); ++i) {
            const uint32_t c = pixels[i], g = (c >> 8) & 0xFF;
            // What survives the layout: grey keeps the green channel and spreads it over all
            // three, and a layout without alpha reads as opaque. Pixel 0x0B0007C8 becomes
            // 0xFF070707 as grey, 0x0B070707 as grey+alpha, 0xFF0007C8 as rgb, and stays as it is
            // as rgba. This has to match the way makePngAs picks its samples.
            expected[i] = (alpha ? c & 0xFF000000u : 0xFF000000u) | (grey ? g << 16 | g << 8 | g : c & 0xFFFFFFu);
        }
        // Twelve files per colour type share one expected result. Gamma 0.0 writes no gamma chunk,
        // and the other two must not change the pixels, so the decoder has to return stored
        // samples without gamma correction. A 16-bit sample is the 8-bit one times 257, so
        // reducing it to 8 bits gives back the exact value.
        for (int depth : {8, 16})
            for (bool interlaced : {false, true})
                for (double gamma : {0.0, 1 / 2.2, 1.0}) {
                    SCOPED_TRACE(std::string(type.what) + " " + std::to_string(depth) + " bits" +
                                 (interlaced ? " interlaced" : "") + " gamma " + std::to_string(gamma));
                    const std::vector<uint8_t> bytes =
                        makePngAs(w, h, pixels, {type.colourType, depth, interlaced, gamma});
                    Image image;
                    ASSERT_EQ(decodePng(bytes.data(), bytes.size(), image), GFX_OK);
                    ASSERT_EQ(image.width, w);
                    ASSERT_EQ(image.height, h);
                    EXPECT_EQ(image.pixels, expected);
                }
    }
}

TEST(ImageFile, IndexedPngGivesItsPaletteColoursAndTransparency)
{
    const std::vector<uint32_t> palette = {0xFF102030u, 0x80FF0000u, 0x0000FF00u, 0xFFFFFFFFu};
    const uint32_t w = 5, h = 3;
    std::vector<uint8_t> indices(w * h);
    std::vector<uint32_t> expected(w * h);
    for (uint32_t i = 0; i < w * h; ++i) {
        // Row 0 gets the indices 0, 3, 2, 1, 0, so all four palette entries are used, among them
        // the half transparent and the fully transparent one.
        indices[i] = uint8_t((i * 3 + i / w) % 4);
        expected[i] = palette[indices[i]];
    }
    // Four entries need at least 2 bits an index. With 5 pixels a row, depth 2 takes 10 bits and
    // depth 4 takes 20, so rows end inside a byte and the decoder must skip the padding bits.
    for (int depth : {2, 4, 8}) {
        SCOPED_TRACE(depth);
        const std::vector<uint8_t> bytes = makePalettePng(w, h, indices, palette, depth);
        Image image;
        ASSERT_EQ(decodePng(bytes.data(), bytes.size(), image), GFX_OK);
        EXPECT_EQ(image.pixels, expected);
    }
}

namespace {

// A 32-bit bitmap with bit-field masks, as paint programs write them: header
// of 40 bytes followed by the masks, or of 56, 108 or 124 bytes holding them.
std::vector<uint8_t> makeBitFieldBmp(uint32_t headerSize, uint32_t compression, const uint32_t (&masks)[4],
                                     const std::vector<uint32_t>& words, uint32_t w, uint32_t h)
{
    // Masks count as extra bytes only behind a 40-byte header: four of them for compression 6,
    // otherwise three. Larger headers contain them. The pixels thus start at 14 + 40 + 12 = 66, at
    // 70 with the fourth mask, and at 138 for a 124-byte header.
    const uint32_t maskBytes = headerSize == 40 ? (compression == 6 ? 16 : 12) : 0;
    const uint32_t offset = 14 + headerSize + maskBytes;
    std::vector<uint8_t> b = {'B', 'M'};
    put32(b, offset + 4 * w * h);
    put32(b, 0);
    put32(b, offset);
    put32(b, headerSize);
    put32(b, w);
    put32(b, h);
    put16(b, 1);
    put16(b, 32);
    put32(b, compression);
    put32(b, 4 * w * h);
    put32(b, 2835), put32(b, 2835);
    put32(b, 0), put32(b, 0);
    // Either way the first mask lands at file offset 54, right after the first 40 header bytes.
    // Headers of 56 bytes and up get all four masks, while a 40-byte header gets as many as
    // maskBytes has room for.
    for (int i = 0; i < 4; ++i)
        if (headerSize > 40 + 4u * i || (headerSize == 40 && 4u * i < maskBytes))
            put32(b, masks[i]);
    // Fills the rest of a 108 or 124-byte header with zeros, so that the pixels begin at the
    // offset written above. For 40 and 56 bytes the size already matches.
    b.resize(offset, 0);
    // A positive height means the bottom row comes first, so a 2 x 2 picture is written as words
    // 2, 3, 0, 1. Rows of 4-byte pixels need no padding.
    for (uint32_t row = 0; row < h; ++row)
        for (uint32_t x = 0; x < w; ++x)
            put32(b, words[(h - 1 - row) * w + x]);
    return b;
}

} // namespace

TEST(ImageFile, BitFieldBmpsFollowTheirMasks)
{
    using Masks = uint32_t[4];
    const std::vector<uint32_t> argb = {0x80FF0000u, 0x4000FF00u, 0xFF0000FFu, 0x00102030u};
    // The same pixels with red in the low byte and blue in the third (alpha
    // kept on top), and with red on top and alpha in the low byte.
    std::vector<uint32_t> abgr, rgba;
    // For example 0x80FF0000 becomes 0x800000FF in abgr and 0xFF000080 in rgba. Read through the
    // matching masks, both must give the same colours again.
    for (uint32_t c : argb) {
        const uint32_t a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        abgr.push_back(a << 24 | b << 16 | g << 8 | r);
        rgba.push_back(r << 24 | g << 16 | b << 8 | a);
    }
    // The colours of argb with alpha forced to 0xFF, expected where the file has no alpha mask and
    // the fourth byte must be ignored.
    const std::vector<uint32_t> opaque = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF102030u};
    // 5 bits a channel: 31 is full, 16 is (16 x 255 + 15) / 31 = 132.
    const std::vector<uint32_t> fiveBit = {0x7C00u, 0x03E0u, 0x001Fu, 0x4210u};
    // 132 is 0x84, hence the grey last pixel. The value 31 must reach 0xFF, which a plain shift
    // left by 3 would miss with 248.
    const std::vector<uint32_t> fiveBitSeen = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF848484u};
    // Words go into the file unchanged, and the masks alone say what their bits mean. With
    // compression 0 the masks are still present in the 124-byte header but must have no effect, so
    // the fixed blue, green, red byte order applies.
    const struct {
        const char* what;
        uint32_t headerSize, compression;
        Masks masks;
        const std::vector<uint32_t>& words;
        const std::vector<uint32_t>& expected;
    } cases[] = {
        {"40-byte header, default masks", 40, 3, {0xFF0000, 0xFF00, 0xFF, 0}, argb, opaque},
        {"40-byte header, red in the low byte", 40, 3, {0xFF, 0xFF00, 0xFF0000, 0}, abgr, opaque},
        {"40-byte header with an alpha mask", 40, 6, {0xFF0000, 0xFF00, 0xFF, 0xFF000000u}, argb, argb},
        {"56-byte header, alpha in the low byte", 56, 3, {0xFF000000u, 0xFF0000, 0xFF00, 0xFF}, rgba, argb},
        {"108-byte header with alpha", 108, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000u}, argb, argb},
        {"124-byte header with alpha", 124, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000u}, argb, argb},
        {"124-byte header without alpha", 124, 3, {0xFF0000, 0xFF00, 0xFF, 0}, argb, opaque},
        {"124-byte header, plain pixels ignore the masks", 124, 0, {0xFF, 0xFF00, 0xFF0000, 0xFF000000u}, argb, opaque},
        {"five bits a channel", 40, 3, {0x7C00, 0x03E0, 0x001F, 0}, fiveBit, fiveBitSeen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bytes = makeBitFieldBmp(c.headerSize, c.compression, c.masks, c.words, 2, 2);
        Image image;
        ASSERT_EQ(decodeImage(bytes.data(), bytes.size(), image), GFX_OK);
        EXPECT_EQ(image.pixels, c.expected);
    }
    // These files have the same layout and length as accepted ones, so it is the masks that must
    // cause the refusal. In the overlap case, for instance, red 0xFFFF00 shares bits 8 to 15 with
    // green.
    const struct {
        const char* what;
        uint32_t headerSize, compression;
        Masks masks;
    } refused[] = {
        {"a mask with a gap", 124, 3, {0xF0F000, 0xFF00, 0xFF, 0}},
        {"ten bits of red", 124, 3, {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000u}},
        {"overlapping masks", 124, 3, {0xFFFF00, 0xFF00, 0xFF, 0}},
        {"no blue", 124, 3, {0xFF0000, 0xFF00, 0, 0}},
        {"alpha over green", 124, 3, {0xFF0000, 0xFF00, 0xFF, 0xFFFF00u}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bytes = makeBitFieldBmp(c.headerSize, c.compression, c.masks, argb, 2, 2);
        Image image;
        EXPECT_EQ(decodeImage(bytes.data(), bytes.size(), image), GFXERR_INVALIDDATA);
    }
    // The masks of a 40-byte header lie after it: a file that ends there is cut short.
    std::vector<uint8_t> cut = makeBitFieldBmp(40, 6, {0xFF0000, 0xFF00, 0xFF, 0xFF000000u}, argb, 2, 2);
    // The header ends at 14 + 40 = 54 and the four masks would run to 70, so 60 bytes leave one
    // whole mask and half of the second.
    cut.resize(60);
    Image image;
    EXPECT_EQ(decodeImage(cut.data(), cut.size(), image), GFXERR_INVALIDDATA);
}

TEST(ImageFile, TgaRightToLeftIsMirrored)
{
    std::vector<uint32_t> mirrored(PIXELS.size());
    // Reverses the columns and leaves the rows in place: red, green, blue in row 0 becomes blue,
    // green, red.
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 3; ++x)
            mirrored[y * 3 + x] = PIXELS[y * 3 + (2 - x)];
    for (bool rle : {false, true})
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(std::string(rle ? "rle" : "raw") + (topDown ? " top-down" : " bottom-up"));
            std::vector<uint8_t> bytes = makeTga(3, 2, PIXELS, 24, rle, topDown);
            // Byte 17 is the TGA descriptor, where bit 0x10 means columns run from right to left.
            // It is OR-ed in so that the row order bit set by makeTga stays. The pixel data is
            // unchanged, so the flag alone must mirror the result.
            bytes[17] |= 0x10;
            Image image;
            ASSERT_EQ(decodeTga(bytes.data(), bytes.size(), image), GFX_OK);
            EXPECT_EQ(image.pixels, mirrored);
        }
}

TEST(ImageFile, DamagedFilesAreRefused)
{
    using Edit = std::function<void(std::vector<uint8_t>&)>;
    // Returns an edit that stores v with the low byte first. The values are captured by copy
    // because the edit runs later, from the table. Nothing checks the offset, so it must lie
    // inside the base file.
    auto set32 = [](size_t at, uint32_t v) {
        return Edit([=](std::vector<uint8_t>& b) {
            for (int i = 0; i < 4; ++i)
                b[at + i] = uint8_t(v >> (8 * i));
        });
    };
    auto set16 = [](size_t at, uint32_t v) {
        return Edit([=](std::vector<uint8_t>& b) { b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8); });
    };
    // The minimum keeps the edit from growing a short file with zeros.
    auto truncate = [](size_t keep) { return Edit([=](std::vector<uint8_t>& b) { b.resize(std::min(b.size(), keep)); }); };
    // The drop must not exceed the file size, or the unsigned subtraction wraps to a huge length.
    auto cutEnd = [](size_t drop) { return Edit([=](std::vector<uint8_t>& b) { b.resize(b.size() - drop); }); };
    const std::vector<uint8_t> bmp24 = makeBmp(3, 2, PIXELS, 24, false);
    const std::vector<uint8_t> bmp8 = makeBmp(3, 2, PIXELS, 8, false);
    const std::vector<uint8_t> tga = makeTga(3, 2, PIXELS, 24, false, false);
    const std::vector<uint8_t> tgaRle = makeTga(3, 2, PIXELS, 24, true, false);
    const std::vector<uint8_t> png = makePng(3, 2, PIXELS);
    const std::vector<uint8_t> jpeg = makeJpeg(16, 16, std::vector<uint32_t>(256, 0xFF808080u));
    // A varied picture compresses badly, so most of the file is picture data and a cut at two
    // thirds falls inside it, behind intact headers.
    const std::vector<uint8_t> detailedJpeg = makeJpeg(64, 64, patternPixels(64, 64));
    // BMP edits aim at header fields: 10 is the pixel offset, 14 the header size, 18 the width, 22
    // the height, 46 the palette count. In the TGA run, 0x86 repeats 7 pixels in an image of 6.
    // Flipping PNG byte 18 turns width 3 into 65283 and breaks the header checksum.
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
        {"jpeg cut inside its picture data", detailedJpeg, truncate(detailedJpeg.size() * 2 / 3)},
        {"jpeg size zero", jpeg, [](std::vector<uint8_t>& b) {
             // Looks for the baseline frame header, FF C0, starting behind the two signature
             // bytes. Height and width are the four bytes at i + 5 to i + 8, after the marker, a
             // 2-byte length and the precision; the loop bound keeps them inside the file.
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
        // Several cases share one base, so the edit works on a copy and damage does not carry over
        // to the next case.
        std::vector<uint8_t> bytes = c.base;
        c.edit(bytes);
        Image image;
        // An exact-size copy, so a read past the end shows under the sanitizers.
        std::vector<uint8_t> copy(bytes);
        // The empty case passes a null pointer with size 0, which must be refused like other
        // damage and not read.
        EXPECT_EQ(decodeImage(copy.empty() ? nullptr : copy.data(), copy.size(), image), GFXERR_INVALIDDATA);
    }
}

// A file that cannot be found has its own code, apart from the one for damaged contents, and an
// empty path counts as not found too.
TEST(ImageFile, LoadingAMissingFileIsNotFound)
{
    Image image;
    EXPECT_EQ(loadImageFile("/nonexistent/none.bmp", image), GFXERR_NOTFOUND);
    EXPECT_EQ(loadImageFile("", image), GFXERR_NOTFOUND);
}
