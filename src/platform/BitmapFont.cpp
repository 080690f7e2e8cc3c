/*
 * Draws the glyphs of a typeface into one square texture and lays out strings as quads that sample
 * it. createGlyphTexture has to succeed first, because it sets the texture size, the text scale
 * and the glyph rectangles that measuring and quad building read. Both of those walk the text in
 * the same way and use the same row height and glyph widths, so measured and drawn sizes agree.
 * Quad building only fills the caller's buffers; selecting the texture and drawing are left to the
 * caller.
 */
#include "platform/BitmapFont.h"

#include "host/fonts/FontRenderer.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace vx {

namespace {

constexpr int SCREEN_DPI = 96;
constexpr int POINTS_PER_INCH = 72;

} // namespace

BitmapFont::BitmapFont(const std::string& faceName, uint32_t height, uint32_t flags)
    : faceName_(faceName.substr(0, 79)), height_(height), flags_(flags)
{
}

BitmapFont::~BitmapFont() { releaseGlyphTexture(); }

// Can be called repeatedly, as the pointer is cleared after the release. The device is only
// forgotten, not released. The glyph rectangles and sizes keep their last values.
void BitmapFont::releaseGlyphTexture()
{
    if (texture_)
        texture_->release();
    texture_ = nullptr;
    device_ = nullptr;
}

void BitmapFont::glyphTextureSize(uint32_t height, uint32_t maxTextureWidth, uint32_t& size, float& scale)
{
    const uint32_t wanted = height > 24 ? 1024 : height > 12 ? 512 : 256;
    size = wanted;
    scale = 1.0f;
    // A maximum of 0 counts as no limit. Height 20 wants 512; on a device limited to 256 the size
    // becomes 256 and the scale 0.5, so the glyphs are drawn at half size and still fit.
    if (maxTextureWidth != 0 && maxTextureWidth < wanted) {
        size = maxTextureWidth;
        scale = float(maxTextureWidth) / float(wanted);
    }
}

int BitmapFont::pixelHeight(uint32_t height, float scale)
{
    // Rounded to the nearest pixel, halves away from zero.
    const int64_t dpi = int64_t(float(SCREEN_DPI) * scale);
    // Adding half the divisor rounds the quotient: 10 points at scale 1 give (960 + 36) / 72 = 13,
    // and at scale 0.5 (480 + 36) / 72 = 7. The 64-bit product leaves room for large heights.
    return int((int64_t(height) * dpi + POINTS_PER_INCH / 2) / POINTS_PER_INCH);
}

// Works in a fixed order: choose the size, create the texture, draw all glyphs into a coverage
// array, then copy that into the locked texture. If a step after the creation fails, the texture
// stays held until the next call or the destructor releases it.
GfxResult BitmapFont::createGlyphTexture(GfxDevice* device)
{
    releaseGlyphTexture();
    device_ = device;
    GfxCaps caps;
    device->getDeviceCaps(caps);
    uint32_t size = 0;
    glyphTextureSize(height_, caps.maxTextureWidth, size, textScale_);
    textureWidth_ = textureHeight_ = size;
    GfxResult r = device->createTexture(size, size, 1, 0, FMT_A4R4G4B4, POOL_MANAGED, &texture_);
    if (gfxFailed(r)) {
        // Cleared so that a later release doesn't act on a texture that was not created.
        texture_ = nullptr;
        return r;
    }

    std::unique_ptr<FontRenderer> font = FontRenderer::open(faceName_, pixelHeight(height_, textScale_),
                                                            (flags_ & FONT_BOLD) != 0, (flags_ & FONT_ITALIC) != 0);
    if (!font)
        return GFX_E_FAIL;
    const int edge = int(size);
    std::vector<uint8_t> coverage(size_t(size) * size, 0);
    int x = 0, y = 0;
    for (int c = FONT_FIRST_CHARACTER; c < FONT_FIRST_CHARACTER + FONT_GLYPH_COUNT; ++c) {
        const CharacterExtent e = font->extent(uint8_t(c));
        // Glyphs are packed left to right with one empty texel between them, which keeps a
        // neighbour from showing at the edges. With an edge of 256, a glyph 8 wide at x = 250
        // needs 259 and so starts a new row.
        if (x + e.width + 1 > edge) {
            x = 0;
            y += e.height + 1;
        }
        font->drawCharacter(uint8_t(c), x, y, coverage.data(), edge, edge, edge);
        // Stored as fractions of the edge, ready for use as texture coordinates. Sizes in texels
        // are recovered by multiplying by the texture size.
        glyphs_[size_t(c - FONT_FIRST_CHARACTER)] = {float(x) / float(edge), float(y) / float(edge),
                                                     float(x + e.width) / float(edge),
                                                     float(y + e.height) / float(edge)};
        x += e.width + 1;
    }

    GfxLockedRect locked;
    r = texture_->lockRect(0, locked, nullptr, 0);
    if (gfxFailed(r))
        return r;
    // White texels whose alpha is the upper four bits of the coverage.
    for (int row = 0; row < edge; ++row) {
        // Rows are stepped by the pitch the lock returned, which may be larger than the two bytes
        // a texel the row needs.
        auto* out = static_cast<uint8_t*>(locked.bits) + ptrdiff_t(row) * locked.pitch;
        for (int col = 0; col < edge; ++col) {
            const uint32_t a = coverage[size_t(row) * size + size_t(col)] >> 4;
            // Coverage 255 gives 0xFFFF and 128 gives 0x8FFF. Anything below 16 becomes a texel of
            // 0, with no colour as well as no alpha.
            const uint16_t texel = a == 0 ? 0 : uint16_t(a << 12 | 0x0FFF);
            std::memcpy(out + size_t(col) * 2, &texel, 2);
        }
    }
    return texture_->unlockRect(0);
}

// Measuring and building both undo the text scale, so captions are placed
// by the size they are drawn at.
float BitmapFont::rowHeight() const
{
    // The space is the first glyph, and its height stands for every row of text.
    const GlyphRect& space = glyphs_[0];
    return (space.bottom - space.top) * float(textureHeight_) / textScale_;
}

float BitmapFont::glyphWidth(unsigned char c) const
{
    const GlyphRect& g = glyphRect(c);
    // Divides the scale out again: a glyph 10 texels wide in a texture made at scale 0.5 counts as
    // 20.
    return (g.right - g.left) * float(textureWidth_) / textScale_;
}

GfxResult BitmapFont::measureText(const char* text, TextSize* size) const
{
    if (!text || !size)
        return GFX_E_FAIL;
    const float row = rowHeight();
    // The height starts at one row and grows with each line feed, so empty text is one row high
    // and a line feed at the end adds a row. The width is that of the widest line.
    float width = 0, widest = 0, total = row;
    for (const char* p = text; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '\n') {
            width = 0;
            total += row;
        } else if (c >= FONT_FIRST_CHARACTER) {
            width += glyphWidth(c);
            if (width > widest)
                widest = width;
        }
    }
    size->width = int(widest);
    size->height = int(total);
    return GFX_OK;
}

GfxResult BitmapFont::buildTextQuads(GfxVertexBuffer* vertices, GfxIndexBuffer* indices, float x, float y,
                                     GfxColour colour, const char* text, int* triangleCount) const
{
    if (!vertices || !indices || !text || !triangleCount)
        return GFXERR_INVALIDCALL;
    // Counts every byte, including line feeds and skipped characters, so the check may ask for
    // more room than is used but not for less. Indices have 16 bits, which limits a text to 65536
    // / 4 = 16384 bytes.
    const size_t length = std::strlen(text);
    if (vertices->size() < length * 4 * sizeof(GfxScreenVertex) || indices->size() < length * 6 * sizeof(uint16_t) ||
        length * 4 > 65536)
        return GFXERR_INVALIDCALL;
    uint8_t* vertexBytes = nullptr;
    uint8_t* indexBytes = nullptr;
    GfxResult r = vertices->lock(0, 0, &vertexBytes, LOCK_DISCARD);
    if (gfxFailed(r))
        return r;
    r = indices->lock(0, 0, &indexBytes, LOCK_DISCARD);
    if (gfxFailed(r)) {
        // Undoes the first lock, or the vertex buffer would stay locked after the error.
        vertices->unlock();
        return r;
    }
    const float row = rowHeight();
    float sx = x, sy = y;
    // Counts triangles, two per drawn character. The positions in both buffers follow from it.
    int n = 0;
    for (const char* p = text; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '\n') {
            sx = x;
            sy += row;
            continue;
        }
        if (c < FONT_FIRST_CHARACTER)
            continue;
        const GlyphRect& g = glyphRect(c);
        const float w = glyphWidth(c);
        const float h = (g.bottom - g.top) * float(textureHeight_) / textScale_;
        // Corners run bottom left, top left, bottom right, top right. All are moved by the same
        // half pixel, so the quad keeps its size.
        const GfxScreenVertex quad[4] = {
            {sx - 0.5f, sy + h - 0.5f, 0.9f, 1.0f, colour, g.left, g.bottom},
            {sx - 0.5f, sy - 0.5f, 0.9f, 1.0f, colour, g.left, g.top},
            {sx + w - 0.5f, sy + h - 0.5f, 0.9f, 1.0f, colour, g.right, g.bottom},
            {sx + w - 0.5f, sy - 0.5f, 0.9f, 1.0f, colour, g.right, g.top},
        };
        // Four vertices per two triangles make the first vertex 2n, and six indices make the first
        // index 3n. For the third drawn character n is 4, so its vertices start at 8 and its
        // indices at 12.
        const auto b = uint16_t(2 * n);
        // The two triangles share the diagonal from b + 1 to b + 2. Starting the second one at b +
        // 3 gives both the same winding, so culling treats them alike.
        const uint16_t six[6] = {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 3), uint16_t(b + 2),
                                 uint16_t(b + 1)};
        std::memcpy(vertexBytes + size_t(b) * sizeof(GfxScreenVertex), quad, sizeof quad);
        std::memcpy(indexBytes + size_t(3 * n) * sizeof(uint16_t), six, sizeof six);
        n += 2;
        sx += w;
    }
    vertices->unlock();
    indices->unlock();
    *triangleCount = n;
    return GFX_OK;
}

} // namespace vx
