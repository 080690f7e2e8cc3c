#pragma once
// A typeface turned into a glyph texture once, then text as textured quads.
// Characters 32 to 255 (code page 1252) have glyphs; characters below 32 are
// skipped and a line feed starts a new line. Characters are indexed as
// unsigned bytes.

#include "host/gfx/GfxDevice.h"

#include <array>
#include <string>

namespace vx {

constexpr int FONT_FIRST_CHARACTER = 32;
constexpr int FONT_GLYPH_COUNT = 224;
constexpr uint32_t FONT_BOLD = 0x1;
constexpr uint32_t FONT_ITALIC = 0x2;

struct GlyphRect {
    float left = 0, top = 0, right = 0, bottom = 0; // texture coordinates
};

struct TextSize {
    int width = 0, height = 0;
};

class BitmapFont {
public:
    // height in points; flags FONT_BOLD, FONT_ITALIC. The face name keeps at most 79 characters.
    BitmapFont(const std::string& faceName, uint32_t height, uint32_t flags);
    ~BitmapFont();
    BitmapFont(const BitmapFont&) = delete;
    BitmapFont& operator=(const BitmapFont&) = delete;

    GfxResult createGlyphTexture(GfxDevice* device);
    void releaseGlyphTexture();

    // GFX_E_FAIL without text.
    GfxResult measureText(const char* text, TextSize* size) const;
    // The buffers hold at least 4 vertices and 6 indices a character of the
    // text; smaller ones are refused.
    GfxResult buildTextQuads(GfxVertexBuffer* vertices, GfxIndexBuffer* indices, float x, float y, GfxColour colour,
                             const char* text, int* triangleCount) const;

    // Texture edge and text scale for a font height on a device whose
    // textures are at most maxTextureWidth wide.
    static void glyphTextureSize(uint32_t height, uint32_t maxTextureWidth, uint32_t& size, float& scale);
    // The em height in pixels of a height in points at 96 dots an inch, as
    // the text scale shrinks it.
    static int pixelHeight(uint32_t height, float scale);

    const std::string& faceName() const { return faceName_; }
    uint32_t height() const { return height_; }
    GfxTexture* glyphTexture() const { return texture_; }
    uint32_t textureWidth() const { return textureWidth_; }
    uint32_t textureHeight() const { return textureHeight_; }
    float textScale() const { return textScale_; }
    const GlyphRect& glyphRect(unsigned char c) const { return glyphs_[size_t(c - FONT_FIRST_CHARACTER)]; }

private:
    float rowHeight() const;
    float glyphWidth(unsigned char c) const;

    std::string faceName_;
    uint32_t height_;
    uint32_t flags_;
    GfxDevice* device_ = nullptr;
    GfxTexture* texture_ = nullptr;
    uint32_t textureWidth_ = 0, textureHeight_ = 0;
    float textScale_ = 1.0f;
    std::array<GlyphRect, FONT_GLYPH_COUNT> glyphs_{};
};

} // namespace vx
