/*
 * Finds a font file for a family name and turns single characters into 8-bit coverage.
 * findFontFile() registers the program's font with fontconfig before it asks for a match, so that
 * font and its aliases take part. FontRenderer::open() loads the file found and fixes the line
 * metrics, after which extent() and drawCharacter() both go through loadGlyph(). That method
 * leaves its result in the face's single glyph slot, so each load replaces the one before. The
 * program font's path and its registration are kept in function-level statics shared by all
 * renderers.
 */
#include "host/fonts/FontRenderer.h"

#include "host/files/Files.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <filesystem>
#include <strings.h>

namespace vx {

namespace {

// Bytes 0x80 to 0x9F; the rest of the code page is Latin-1.
constexpr uint16_t CP1252_HIGH[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D,
    0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A,
    0x0153, 0x009D, 0x017E, 0x0178,
};

std::string& programFontSetting()
{
    static std::string path;
    return path;
}

std::string programFontFile()
{
    std::string& path = programFontSetting();
    // A failed lookup leaves the path empty, so the next call tries again.
    if (path.empty()) {
        // Resolved once to an absolute path: later device restores may run
        // while a content folder is the current directory.
        if (const auto found = findPlainName("fonts/Tallowmere.ttf"))
            path = std::filesystem::absolute(*found).string();
    }
    return path;
}

bool fileExists(const std::string& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

// The program's font joins fontconfig's faces, with the aliases shipped
// beside it (volantrix-fonts.conf) that put it first for the names we use.
void registerProgramFont(const std::string& file)
{
    static std::string registered;
    if (file == registered || !fileExists(file))
        return;
    // Remembered before the work is done, so one file is not added again on each lookup, even if
    // fontconfig refused it.
    registered = file;
    FcConfig* config = FcConfigGetCurrent();
    if (!config)
        return;
    FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file.c_str()));
    const std::string aliases = (std::filesystem::path(file).parent_path() / "volantrix-fonts.conf").string();
    if (fileExists(aliases))
        FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(aliases.c_str()), FcFalse);
}

// fontconfig's best match for the family; exact tells whether the match
// really is that family rather than a substitute.
std::string matchFamily(const std::string& family, bool bold, bool italic, bool& exact)
{
    exact = false;
    std::string file;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return file;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // The substitutions apply the configured aliases and fill in defaults; fontconfig expects both
    // before a match.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* value = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch)
            file = reinterpret_cast<const char*>(value);
        // A face can carry several family names, for instance in different languages, so each is
        // compared.
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i)
            if (strcasecmp(reinterpret_cast<const char*>(value), family.c_str()) == 0)
                exact = true;
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

} // namespace

uint32_t unicodeOfCodePage1252(uint8_t c)
{
    // Only 0x80 to 0x9F need the table: 0x80 gives 0x20AC, while 0xE9 stays 0xE9.
    return c >= 0x80 && c < 0xA0 ? CP1252_HIGH[c - 0x80] : c;
}

void setProgramFontFile(const std::string& path) { programFontSetting() = path; }

// An exact family match comes first, then the program's font, then whatever substitute fontconfig
// offered. Each is used only if it is an existing regular file; otherwise the result is empty.
std::string findFontFile(const std::string& family, bool bold, bool italic)
{
    const std::string own = programFontFile();
    registerProgramFont(own);
    bool exact = false;
    const std::string matched = matchFamily(family, bold, italic, exact);
    if (exact && fileExists(matched))
        return matched;
    if (fileExists(own))
        return own;
    return fileExists(matched) ? matched : std::string();
}

struct FontRenderer::Library {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The face belongs to the library, so it goes first. Either may be null when open() failed
    // half way.
    ~Library()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

FontRenderer::~FontRenderer() = default;

std::unique_ptr<FontRenderer> FontRenderer::open(const std::string& family, int pixelHeight, bool bold, bool italic)
{
    if (pixelHeight <= 0)
        return nullptr;
    // Each early return below destroys this object, and with it whatever FreeType had already
    // made.
    std::unique_ptr<FontRenderer> font(new FontRenderer);
    font->fileName_ = findFontFile(family, bold, italic);
    if (font->fileName_.empty())
        return nullptr;
    font->library_ = std::make_unique<Library>();
    Library& lib = *font->library_;
    if (FT_Init_FreeType(&lib.library) != 0 || FT_New_Face(lib.library, font->fileName_.c_str(), 0, &lib.face) != 0 ||
        !FT_IS_SCALABLE(lib.face) || FT_Set_Pixel_Sizes(lib.face, 0, FT_UInt(pixelHeight)) != 0)
        return nullptr;
    // The style is imitated only where the face itself lacks it, or a bold face would be thickened
    // twice.
    font->synthBold_ = bold && !(lib.face->style_flags & FT_STYLE_FLAG_BOLD);
    font->synthItalic_ = italic && !(lib.face->style_flags & FT_STYLE_FLAG_ITALIC);
    // Hinted metrics are whole pixels already; the rounding only guards others.
    font->ascent_ = int((lib.face->size->metrics.ascender + 63) >> 6);
    // FreeType measures in 1/64 pixel, with the descender negative below the baseline. A descender
    // of -250 gives (250 + 63) >> 6 = 4, rounded up from 3.9.
    font->descent_ = int((-lib.face->size->metrics.descender + 63) >> 6);
    return font;
}

bool FontRenderer::loadGlyph(uint8_t c)
{
    FT_Face face = library_->face;
    // A character the face lacks gives index 0, which loads the face's missing-glyph shape.
    const FT_UInt index = FT_Get_Char_Index(face, unicodeOfCodePage1252(c));
    // Embedded bitmaps are refused because slanting and thickening work on outlines.
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0)
        return false;
    if (synthBold_)
        FT_GlyphSlot_Embolden(face->glyph);
    if (synthItalic_)
        FT_GlyphSlot_Oblique(face->glyph);
    return true;
}

CharacterExtent FontRenderer::extent(uint8_t c)
{
    CharacterExtent e;
    e.height = ascent_ + descent_;
    if (loadGlyph(c))
        e.width = int((library_->face->glyph->advance.x + 32) >> 6);
    return e;
}

void FontRenderer::drawCharacter(uint8_t c, int x, int y, uint8_t* bitmap, int width, int height, int pitch)
{
    const CharacterExtent cell = extent(c);
    for (int row = std::max(y, 0); row < std::min(y + cell.height, height); ++row)
        for (int col = std::max(x, 0); col < std::min(x + cell.width, width); ++col)
            bitmap[size_t(row) * size_t(pitch) + size_t(col)] = 0;
    FT_GlyphSlot slot = library_->face->glyph;
    if (!loadGlyph(c) || FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return;
    const FT_Bitmap& glyph = slot->bitmap;
    const int left = x + slot->bitmap_left;
    // bitmap_top counts upwards from the baseline, which lies ascent_ below y. With y = 10, an
    // ascent of 12 and a bitmap_top of 9, the first row is 13.
    const int top = y + ascent_ - slot->bitmap_top;
    for (int gy = 0; gy < int(glyph.rows); ++gy) {
        const int row = top + gy;
        if (row < 0 || row >= height)
            continue;
        const uint8_t* source = glyph.buffer + gy * glyph.pitch;
        for (int gx = 0; gx < int(glyph.width); ++gx) {
            const int col = left + gx;
            if (col < 0 || col >= width)
                continue;
            uint8_t& texel = bitmap[size_t(row) * size_t(pitch) + size_t(col)];
            // Taking the larger value keeps ink that a neighbouring character left outside its own
            // cell.
            texel = std::max(texel, source[gx]);
        }
    }
}

} // namespace vx
