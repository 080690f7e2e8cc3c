/*
 * Tests the choice of font file, the measuring of characters and their drawing into 8-bit bitmaps.
 * The fixture points the program font at an installed DejaVu Sans, which gives unknown face names
 * a predictable result. Drawing tests take a cell's size from extent and then look at the bytes
 * drawCharacter wrote in and around that cell.
 */
#include "host/fonts/FontRenderer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

using namespace vx;

namespace {

const std::string DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// One byte for each pixel, rows from the top without padding, so the width also serves as the
// stride.
struct Bitmap {
    int width, height;
    std::vector<uint8_t> bits;
    Bitmap(int w, int h, uint8_t fill = 0) : width(w), height(h), bits(size_t(w) * size_t(h), fill) {}
    uint8_t at(int x, int y) const { return bits[size_t(y) * size_t(width) + size_t(x)]; }
    // Counts nonzero bytes in a rectangle whose right and bottom edges are excluded. The rectangle
    // is cut to the bitmap first, so callers may pass one that reaches outside.
    int inked(int x0, int y0, int x1, int y1) const
    {
        int n = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, height); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, width); ++x)
                n += at(x, y) != 0;
        return n;
    }
};

class FontRendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::filesystem::exists(DEJAVU)) << "fonts-dejavu-core is required";
        // Set before each test, because the setting outlives a test and one of them replaces it
        // for a while.
        setProgramFontFile(DEJAVU);
    }
};

} // namespace

TEST(CodePage1252, HighBytesMapToTheirCharacters)
{
    // 0x80 to 0x9F is where the code page departs from Latin-1: 0x80 is the euro sign, 0x20AC. The
    // unassigned 0x81 maps to itself, as do ASCII and the bytes from 0xA0 up.
    const struct {
        uint8_t byte;
        uint32_t unicode;
    } table[] = {
        {0x41, 0x41}, {0x7F, 0x7F}, {0x80, 0x20AC}, {0x81, 0x81}, {0x85, 0x2026}, {0x8A, 0x160},
        {0x93, 0x201C}, {0x99, 0x2122}, {0x9F, 0x178}, {0xA0, 0xA0}, {0xE9, 0xE9}, {0xFF, 0xFF},
    };
    for (const auto& row : table)
        EXPECT_EQ(unicodeOfCodePage1252(row.byte), row.unicode) << int(row.byte);
}

TEST_F(FontRendererTest, NamedFacesComeFromFontconfigAndUnknownOnesFromTheProgramFont)
{
    const std::string dejavu = findFontFile("DejaVu Sans", false, false);
    EXPECT_EQ(std::filesystem::path(dejavu).filename(), "DejaVuSans.ttf");
    EXPECT_EQ(std::filesystem::path(findFontFile("DejaVu Sans", true, false)).filename(), "DejaVuSans-Bold.ttf");

    setProgramFontFile("/nonexistent/Tallowmere.ttf");
    // Without the program's font the nearest match still gives text.
    EXPECT_FALSE(findFontFile("No Such Typeface Anywhere", false, false).empty());
    // With the real file back, the same unknown name must give exactly this path, so the earlier
    // answer may not be remembered.
    setProgramFontFile(DEJAVU);
    EXPECT_EQ(findFontFile("No Such Typeface Anywhere", false, false), DEJAVU);
}

TEST_F(FontRendererTest, ExtentsAreWholePixelAdvancesOverOneLineHeight)
{
    auto font = FontRenderer::open("Verdana", 11, false, false);
    ASSERT_NE(font, nullptr);
    const CharacterExtent w = font->extent('W'), i = font->extent('i'), space = font->extent(' ');
    EXPECT_GT(w.width, i.width);
    EXPECT_GT(space.width, 0);
    // DejaVu Sans: ascent plus descent is about 1.16 em.
    EXPECT_GE(w.height, 12);
    // At size 11 the expected height is about 11 * 1.16 = 12.8, and the bounds allow for rounding
    // either way.
    EXPECT_LE(w.height, 14);
    EXPECT_EQ(w.height, i.height);
    // Height belongs to the font and not to the glyph, so an accented letter gets the same line
    // height.
    EXPECT_EQ(w.height, font->extent(0xE9).height);

    auto larger = FontRenderer::open("Verdana", 22, false, false);
    ASSERT_NE(larger, nullptr);
    EXPECT_GT(larger->extent('W').width, w.width);
    EXPECT_EQ(FontRenderer::open("Verdana", 0, false, false), nullptr);
}

TEST_F(FontRendererTest, CharactersDrawInsideTheirCellAndClearIt)
{
    auto font = FontRenderer::open("Verdana", 16, false, false);
    ASSERT_NE(font, nullptr);
    // Besides A these are e acute, the euro sign and O with diaeresis, which covers accents and a
    // byte whose code page value differs from its Unicode value.
    for (const uint8_t c : {uint8_t('A'), uint8_t(0xE9), uint8_t(0x80), uint8_t(0xD6)}) {
        const CharacterExtent e = font->extent(c);
        // 0x55 is neither empty nor full coverage, so bytes that were never written can be told
        // from cleared and inked ones.
        Bitmap bitmap(64, 64, 0x55);
        font->drawCharacter(c, 10, 20, bitmap.bits.data(), bitmap.width, bitmap.height, bitmap.width);
        EXPECT_GT(bitmap.inked(10, 20, 10 + e.width, 20 + e.height), 4) << int(c);
        int full = 0, cleared = 0;
        for (int y = 20; y < 20 + e.height; ++y)
            for (int x = 10; x < 10 + e.width; ++x) {
                full += bitmap.at(x, y) == 255;
                cleared += bitmap.at(x, y) == 0;
            }
        EXPECT_GT(full, 0) << int(c);
        EXPECT_GT(cleared, 0) << "the opaque cell clears its background";
        // Outside the cell the bitmap is untouched.
        EXPECT_EQ(bitmap.at(9, 19), 0x55);
        // One pixel further out than the cell's corner, which leaves a pixel of slack at the right
        // and bottom.
        EXPECT_EQ(bitmap.at(10 + e.width + 1, 20 + e.height + 1), 0x55);
    }
    // The capital's ink sits below the cell's top: the cell's top is the ascent line.
    Bitmap bitmap(32, 32);
    // The underscore lies below the baseline. Drawn at y = 0 it must leave rows 0 to 7 empty and
    // put ink at row 12 or lower, which fails if y were taken as the baseline.
    font->drawCharacter('_', 0, 0, bitmap.bits.data(), 32, 32, 32);
    EXPECT_EQ(bitmap.inked(0, 0, 32, 8), 0);
    EXPECT_GT(bitmap.inked(0, 12, 32, 32), 0);
}

TEST_F(FontRendererTest, DrawingIsClippedToTheBitmap)
{
    auto font = FontRenderer::open("Verdana", 30, true, true);
    ASSERT_NE(font, nullptr);
    // A bitmap smaller than one glyph, the glyph partly off every edge: the
    // sanitizer catches any write outside.
    Bitmap bitmap(8, 8);
    // The positions run from far left, through partly visible and the last column, 7, to just
    // outside at 8. Together with the y values they cover clipping at corners as well as edges.
    for (const int x : {-20, -5, 0, 3, 7, 8})
        for (const int y : {-30, -5, 0, 4, 8})
            font->drawCharacter('W', x, y, bitmap.bits.data(), bitmap.width, bitmap.height, bitmap.width);
    Bitmap corner(8, 8);
    font->drawCharacter('W', -4, -6, corner.bits.data(), corner.width, corner.height, corner.width);
    // Clipping must still draw the visible part, so a renderer that skips partly hidden glyphs
    // fails here.
    EXPECT_GT(corner.inked(0, 0, 8, 8), 0);
}

TEST_F(FontRendererTest, BoldIsWiderThanRegular)
{
    auto regular = FontRenderer::open("DejaVu Sans", 20, false, false);
    auto bold = FontRenderer::open("DejaVu Sans", 20, true, false);
    ASSERT_NE(regular, nullptr);
    ASSERT_NE(bold, nullptr);
    // Different files show that bold is a face of its own and not the regular one under another
    // name.
    EXPECT_NE(regular->fileName(), bold->fileName());
    // Widths are summed over 13 letters, so a single letter that is no wider in bold does not fail
    // the test.
    int wider = 0;
    for (const char c : std::string("Hamburgefonts"))
        wider += bold->extent(uint8_t(c)).width - regular->extent(uint8_t(c)).width;
    EXPECT_GT(wider, 0);
}
