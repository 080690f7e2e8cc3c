#pragma once
// Text for the glyph textures: one typeface at one pixel size, rendered with
// FreeType into an 8-bit coverage bitmap, with the extents the layout needs.
// Characters are bytes of code page 1252.
//
// A face is found by family name through fontconfig, which also learns the
// program's own font and the aliases shipped beside it. A name matched by no
// face of its own ("Verdana" on most Linux machines) falls back to the
// program's font file, and only without that to fontconfig's nearest match.

#include <cstdint>
#include <memory>
#include <string>

namespace vx {

// The Unicode code point of a code page 1252 byte. The five bytes the code
// page leaves undefined map to the control code points of the same value.
uint32_t unicodeOfCodePage1252(uint8_t c);

// The program's own font (fonts/Tallowmere.ttf of the installation folder).
// Until set, "fonts/Tallowmere.ttf" of the current directory at the first
// lookup is used (the simulator starts in its installation folder).
void setProgramFontFile(const std::string& path);

// The font file for a family, or empty when none can be found.
std::string findFontFile(const std::string& family, bool bold, bool italic);

// Size of one character as the layout uses it: its advance and the line
// height (ascent plus descent) of the face, in whole pixels.
struct CharacterExtent {
    int width = 0;
    int height = 0;
};

class FontRenderer {
public:
    // pixelHeight is the em height in pixels. Null when no face can be found
    // or loaded. Bold and italic are synthesised when the file found lacks them.
    static std::unique_ptr<FontRenderer> open(const std::string& family, int pixelHeight, bool bold, bool italic);
    ~FontRenderer();
    FontRenderer(const FontRenderer&) = delete;
    FontRenderer& operator=(const FontRenderer&) = delete;

    CharacterExtent extent(uint8_t c);
    // Clears the character's cell at (x, y) (its extent) to 0 and draws the
    // glyph's coverage (0 to 255) into it with the cell's top at y, as an
    // opaque text call would; ink beyond the cell is kept; everything is
    // clipped to the bitmap.
    void drawCharacter(uint8_t c, int x, int y, uint8_t* bitmap, int width, int height, int pitch);
    const std::string& fileName() const { return fileName_; }

private:
    struct Library;
    FontRenderer() = default;
    bool loadGlyph(uint8_t c);

    std::unique_ptr<Library> library_;
    std::string fileName_;
    bool synthBold_ = false, synthItalic_ = false;
    int ascent_ = 0, descent_ = 0;
};

} // namespace vx
