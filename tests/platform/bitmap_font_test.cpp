/*
 * Checks the bitmap font from choosing a texture size, through rendering glyphs, to measuring text
 * and building its quads. The fixture renders an 8 point font on the shared device for each test.
 * Its helpers turn glyph rectangles, stored as fractions of the texture, back into texels, so the
 * expected widths come from the font's own table and not from fixed numbers. The size test calls
 * static functions and needs no device, and the last test reads the font held by the graphics
 * object.
 */
#include "platform/BitmapFont.h"
#include "support/shared_device.h"

#include <cstring>

using namespace vx;
using vx::test::SharedDeviceTest;
using ScreenVertex = GfxScreenVertex;

namespace {

class BitmapFontTest : public SharedDeviceTest {
protected:
    void SetUp() override
    {
        SharedDeviceTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the font would be built on a device that may not exist.
        if (HasFatalFailure())
            return;
        font = std::make_unique<BitmapFont>("Verdana", 8, 0);
        ASSERT_EQ(font->createGlyphTexture(device), GFX_OK);
    }

    float width(unsigned char c) const
    {
        // The rectangle holds fractions of the texture: a glyph spanning 0.03125 of a 256 texel
        // texture is 8 texels wide.
        const GlyphRect& g = font->glyphRect(c);
        return (g.right - g.left) * float(font->textureWidth());
    }

    float rowHeight() const
    {
        // The space stands for the whole font, because GlyphTextureHoldsEveryCharacter checks that
        // characters 32 to 255 share this height.
        const GlyphRect& g = font->glyphRect(' ');
        return (g.bottom - g.top) * float(font->textureHeight());
    }

    // Texels of the glyph texture inside a glyph's rectangle whose alpha is not 0.
    int inkedTexels(unsigned char c)
    {
        GfxLockedRect locked;
        EXPECT_EQ(font->glyphTexture()->lockRect(0, locked, nullptr, LOCK_READONLY), GFX_OK);
        const GlyphRect& g = font->glyphRect(c);
        // One edge length serves both axes, which holds only while the texture is square, as it is
        // at 256 by 256 for this font.
        const auto edge = float(font->textureWidth());
        int n = 0;
        for (int y = int(g.top * edge); y < int(g.bottom * edge); ++y)
            for (int x = int(g.left * edge); x < int(g.right * edge); ++x) {
                uint16_t texel;
                // The pitch is in bytes while x counts 16-bit texels, hence x * 2.
                std::memcpy(&texel, static_cast<const uint8_t*>(locked.bits) + y * locked.pitch + x * 2, 2);
                if (texel != 0) {
                    // In A4R4G4B4 the top four bits are alpha and the low twelve are colour, so
                    // 0x0FFF there means white at whatever opacity.
                    EXPECT_EQ(texel & 0x0FFF, 0x0FFF) << "glyph texels are white";
                    ++n;
                }
            }
        font->glyphTexture()->unlockRect(0);
        return n;
    }

    std::unique_ptr<BitmapFont> font;
};

// Owns a vertex and an index buffer with room for exactly the given number of characters, and
// releases both at the end of the scope. A character is one quad of 4 vertices and 6 indices.
struct Buffers {
    GfxVertexBuffer* vertices = nullptr;
    GfxIndexBuffer* indices = nullptr;
    Buffers(GfxDevice* device, uint32_t characters)
    {
        // A vertex is 28 bytes: x, y, z, rhw, colour, u and v at 4 bytes each. Two characters need
        // 224 bytes here and 24 bytes of 16-bit indices.
        device->createVertexBuffer(characters * 4 * 28, USAGE_DYNAMIC | USAGE_WRITEONLY, FVF_SCREENVERTEX,
                                   POOL_DEFAULT, &vertices);
        device->createIndexBuffer(characters * 6 * 2, USAGE_DYNAMIC | USAGE_WRITEONLY, FMT_INDEX16, POOL_DEFAULT,
                                  &indices);
    }
    ~Buffers()
    {
        vertices->release();
        indices->release();
    }
    const ScreenVertex* vertex(int i) const { return reinterpret_cast<const ScreenVertex*>(vertices->data()) + i; }
    uint16_t index(int i) const
    {
        uint16_t v;
        std::memcpy(&v, indices->data() + i * 2, 2);
        return v;
    }
};

} // namespace

TEST(BitmapFontSizes, TextureSizeFollowsTheHeightAndTheDeviceLimit)
{
    // Heights up to 12 want 256 texels, up to 24 want 512, and 25 wants 1024. Where the device
    // allows less, the size is capped and the scale is the capped size over the wanted one: height
    // 30 wants 1024, gets 256 and so has scale 0.25.
    const struct {
        uint32_t height, maxWidth, size;
        float scale;
    } table[] = {
        {8, 16384, 256, 1.0f},  {12, 16384, 256, 1.0f}, {13, 16384, 512, 1.0f}, {24, 16384, 512, 1.0f},
        {25, 16384, 1024, 1.0f}, {30, 256, 256, 0.25f},  {13, 256, 256, 0.5f},   {8, 256, 256, 1.0f},
    };
    for (const auto& row : table) {
        uint32_t size = 0;
        float scale = 0;
        BitmapFont::glyphTextureSize(row.height, row.maxWidth, size, scale);
        EXPECT_EQ(size, row.size) << row.height << " on " << row.maxWidth;
        EXPECT_EQ(scale, row.scale) << row.height << " on " << row.maxWidth;
    }
    // Points at 96 dots an inch, rounded; the scale shrinks the dots.
    EXPECT_EQ(BitmapFont::pixelHeight(8, 1.0f), 11);
    // There are 72 points to an inch, so 10 points are 13.33 pixels and give 13, while 8 points
    // are 10.67 and give 11: the result is rounded, not cut off.
    EXPECT_EQ(BitmapFont::pixelHeight(10, 1.0f), 13);
    EXPECT_EQ(BitmapFont::pixelHeight(12, 1.0f), 16);
    // 30 points are 40 pixels, and a quarter of that is 10, in step with the 0.25 row of the
    // table.
    EXPECT_EQ(BitmapFont::pixelHeight(30, 0.25f), 10);
}

TEST_F(BitmapFontTest, GlyphTextureHoldsEveryCharacter)
{
    EXPECT_EQ(font->textureWidth(), 256u);
    EXPECT_EQ(font->textureHeight(), 256u);
    EXPECT_EQ(font->textScale(), 1.0f);
    GfxSurfaceDesc desc;
    ASSERT_EQ(font->glyphTexture()->getLevelDesc(0, desc), GFX_OK);
    EXPECT_EQ(desc.format, FMT_A4R4G4B4);
    EXPECT_EQ(font->glyphTexture()->levelCount(), 1u);
    // Characters below 32 are controls that take no room in text, so the check starts at the
    // space.
    for (int c = 32; c < 256; ++c) {
        const GlyphRect& g = font->glyphRect(static_cast<unsigned char>(c));
        EXPECT_GE(g.left, 0.0f);
        EXPECT_LE(g.right, 1.0f);
        EXPECT_LE(g.bottom, 1.0f) << c;
        EXPECT_EQ((g.bottom - g.top) * 256.0f, rowHeight()) << c;
    }
    EXPECT_GT(width(' '), 0.0f);
    // A space must advance the text without leaving ink.
    EXPECT_EQ(inkedTexels(' '), 0);
    // The limit of 5 texels is low on purpose: it proves that something was drawn without fixing
    // how the face is rasterised.
    EXPECT_GT(inkedTexels('A'), 5);
    EXPECT_GT(inkedTexels(0xE9), 5) << "e acute, byte 0xE9 of the code page";
    EXPECT_GT(inkedTexels(0x80), 5) << "the euro sign";
    EXPECT_GT(width(0xE9), 0.0f);
    EXPECT_EQ(width(0xE9), width('e'));

    font->releaseGlyphTexture();
    EXPECT_EQ(font->glyphTexture(), nullptr);
}

TEST_F(BitmapFontTest, MeasuresRowsAndWidestLine)
{
    TextSize size;
    // Two lines give two row heights and the width of the wider line. The swapped text below puts
    // the wide line last, so measuring only the first or only the last line would fail one of the
    // two.
    ASSERT_EQ(font->measureText("ab\nc", &size), GFX_OK);
    EXPECT_EQ(size.width, int(std::max(width('a') + width('b'), width('c'))));
    EXPECT_EQ(size.height, int(2 * rowHeight()));
    ASSERT_EQ(font->measureText("c\nab", &size), GFX_OK);
    EXPECT_EQ(size.width, int(width('a') + width('b')));

    ASSERT_EQ(font->measureText("a\tb\x01", &size), GFX_OK);
    EXPECT_EQ(size.width, int(width('a') + width('b'))) << "characters below 32 take no room";
    // Empty text still counts as one row, with no width.
    ASSERT_EQ(font->measureText("", &size), GFX_OK);
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(size.height, int(rowHeight()));
    // Bytes above 127 must be read as unsigned. As a signed char 0xE9 is -23, which would pass for
    // a control below 32 and take no room.
    ASSERT_EQ(font->measureText("\xE9\xE9", &size), GFX_OK);
    EXPECT_EQ(size.width, int(2 * width(0xE9)));

    EXPECT_EQ(font->measureText(nullptr, &size), GFX_E_FAIL);
    EXPECT_EQ(font->measureText("a", nullptr), GFX_E_FAIL);
}

TEST_F(BitmapFontTest, TwoCharactersBuildTwoExactQuads)
{
    Buffers buffers(device, 2);
    // Starting at -1 shows that the call itself writes the count.
    int triangles = -1;
    ASSERT_EQ(font->buildTextQuads(buffers.vertices, buffers.indices, 10.0f, 20.0f, 0xFF112233, "ab", &triangles),
              GFX_OK);
    EXPECT_EQ(triangles, 4);
    const GlyphRect& a = font->glyphRect('a');
    const GlyphRect& b = font->glyphRect('b');
    const float wa = width('a'), wb = width('b'), h = rowHeight();
    // Each quad lists bottom left, top left, bottom right, top right. Positions sit half a pixel
    // up and left, so x 10 becomes 9.5 and y 20 becomes 19.5, and the second quad starts where the
    // first one ends.
    const ScreenVertex expected[8] = {
        {9.5f, 20 + h - 0.5f, 0.9f, 1, 0xFF112233, a.left, a.bottom},
        {9.5f, 19.5f, 0.9f, 1, 0xFF112233, a.left, a.top},
        {10 + wa - 0.5f, 20 + h - 0.5f, 0.9f, 1, 0xFF112233, a.right, a.bottom},
        {10 + wa - 0.5f, 19.5f, 0.9f, 1, 0xFF112233, a.right, a.top},
        {10 + wa - 0.5f, 20 + h - 0.5f, 0.9f, 1, 0xFF112233, b.left, b.bottom},
        {10 + wa - 0.5f, 19.5f, 0.9f, 1, 0xFF112233, b.left, b.top},
        {10 + wa + wb - 0.5f, 20 + h - 0.5f, 0.9f, 1, 0xFF112233, b.right, b.bottom},
        {10 + wa + wb - 0.5f, 19.5f, 0.9f, 1, 0xFF112233, b.right, b.top},
    };
    for (int i = 0; i < 8; ++i) {
        const ScreenVertex& v = *buffers.vertex(i);
        EXPECT_EQ(v.x, expected[i].x) << i;
        EXPECT_EQ(v.y, expected[i].y) << i;
        EXPECT_EQ(v.z, 0.9f);
        EXPECT_EQ(v.rhw, 1.0f);
        EXPECT_EQ(v.colour, 0xFF112233u);
        EXPECT_EQ(v.u, expected[i].u) << i;
        EXPECT_EQ(v.v, expected[i].v) << i;
    }
    // The two triangles of a quad share the edge between its vertices 1 and 2, and the second quad
    // repeats the pattern with 4 added.
    const uint16_t indices[12] = {0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(buffers.index(i), indices[i]) << i;
    // Whole pixels: the glyph widths at scale 1 are the rendered advances.
    EXPECT_EQ(wa, float(int(wa)));
}

TEST_F(BitmapFontTest, LineFeedsRestartTheLineAndControlsAreSkipped)
{
    // Room for 5 characters matches the length of the text, although only a, b and c produce
    // quads.
    Buffers buffers(device, 5);
    int triangles = 0;
    ASSERT_EQ(font->buildTextQuads(buffers.vertices, buffers.indices, 4.0f, 6.0f, 0xFFFFFFFF, "a\tb\nc", &triangles),
              GFX_OK);
    EXPECT_EQ(triangles, 6);
    // Vertex 4 is the first of the second quad, which belongs to b and starts right after a.
    EXPECT_EQ(buffers.vertex(4)->x, 4 + width('a') - 0.5f) << "the tab takes no room";
    // Vertices 8 to 11 are the third quad, so 9 is the top left corner of c: back at x 4 less the
    // half pixel, and one row down.
    EXPECT_EQ(buffers.vertex(9)->x, 3.5f) << "c starts the second line at x";
    EXPECT_EQ(buffers.vertex(9)->y, 6 + rowHeight() - 0.5f);
    EXPECT_EQ(buffers.index(12), 8);

    // High bytes index their own glyphs, never below the table.
    ASSERT_EQ(font->buildTextQuads(buffers.vertices, buffers.indices, 0, 0, 0xFFFFFFFF, "\xE9\xFF", &triangles), GFX_OK);
    EXPECT_EQ(triangles, 4);
    // Vertices 1 and 5 are the top left corners of the two quads, so their u shows which glyph was
    // chosen.
    EXPECT_EQ(buffers.vertex(1)->u, font->glyphRect(0xE9).left);
    EXPECT_EQ(buffers.vertex(5)->u, font->glyphRect(0xFF).left);

    // Buffers too small for the text are refused rather than overrun.
    Buffers small(device, 1);
    EXPECT_EQ(font->buildTextQuads(small.vertices, small.indices, 0, 0, 0, "ab", &triangles), GFXERR_INVALIDCALL);
}

TEST_F(BitmapFontTest, InformationFontFollowsTheScreen)
{
    BitmapFont* info = graphics->font(0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->faceName(), "Verdana");
    EXPECT_EQ(info->height(), 8u) << "800 x 600";
    EXPECT_NE(info->glyphTexture(), nullptr);
    // Indexes without a font give null, a negative one included.
    EXPECT_EQ(graphics->font(1), nullptr);
    EXPECT_EQ(graphics->font(4), nullptr);
    EXPECT_EQ(graphics->font(-1), nullptr);
}
