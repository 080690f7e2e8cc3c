// Every file the program opens from its content folder exists in the build's
// content folder in the format the program reads, and the pictures keep the
// layout rules of the screens that draw them.

#include "content/content_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace content;

// A missing file gives an empty vector, the same as an empty file, so callers test the size or the
// contents instead of an error code.
std::vector<std::uint8_t> readFile(const std::string& relative) {
    std::ifstream in(std::string(VOLANTRIX_CONTENT_DIR) + "/" + relative, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads two bytes with the low one first, so 0x22 0x56 gives 0x5622, or 22050. Neither reader
// checks its range: the caller must first make sure the buffer is long enough.
unsigned u16(const std::vector<std::uint8_t>& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return u16(b, at) | (static_cast<std::uint32_t>(u16(b, at + 2)) << 16);
}
// A power of two has a single bit set, which v - 1 clears: 64 & 63 is 0, but 96 & 95 is 64. Zero
// is ruled out separately because it would pass the bit test.
bool powerOfTwo(unsigned v) { return v > 0 && (v & (v - 1)) == 0; }

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba; // top row first
    // Pixels take four bytes in the order red, green, blue, alpha. In a picture 4 wide, the alpha
    // of x 1, y 2 is at (2 * 4 + 1) * 4 + 3 = 39. The coordinates are not checked.
    std::uint8_t alpha(int x, int y) const { return rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3]; }
    // The weights add up to 1, so the result runs from 0.0 for black to 1.0 for white. Alpha plays
    // no part in it.
    double luminance(int x, int y) const {
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        return (0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2]) / 255.0;
    }
};

// Uncompressed 32-bit TGA as the image loader reads it; returns a failure
// message or an empty string.
std::string decodeTga(const std::vector<std::uint8_t>& b, Image& img) {
    // The header is 18 bytes long, and the fixed offsets below rely on this check.
    if (b.size() < 18)
        return "shorter than its header";
    if (b[1] != 0 || b[2] != 2)
        return "not an uncompressed true-colour TGA";
    if (b[16] != 32 || (b[17] & 0x0F) != 8)
        return "not 32 bits with 8 alpha bits";
    if (b[17] & 0x10)
        return "right-to-left pixel order";
    img.width = static_cast<int>(u16(b, 12));
    img.height = static_cast<int>(u16(b, 14));
    // The first header byte is the length of an optional identification field that sits between
    // the header and the pixels.
    std::size_t offset = 18 + b[0];
    // The size must match exactly, so extra data after the pixels is refused too. A 64 x 64
    // picture without an identification field has 18 + 16384 = 16402 bytes.
    if (b.size() != offset + static_cast<std::size_t>(img.width) * img.height * 4)
        return "size does not match its header";
    bool topFirst = (b[17] & 0x20) != 0;
    img.rgba.resize(static_cast<std::size_t>(img.width) * img.height * 4);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            // Bit 0x20 of the descriptor says the top row is stored first. Otherwise the rows are
            // read from the far end, so that row 0 of the result is the top of the picture either
            // way.
            int row = topFirst ? y : img.height - 1 - y;
            const std::uint8_t* p = &b[offset + (static_cast<std::size_t>(row) * img.width + x) * 4];
            std::uint8_t* q = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
            // The file stores blue, green, red, alpha, so red and blue change places.
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
            q[3] = p[3];
        }
    return "";
}

// Reads only the headers and sizes, not the pixels. The width and height are set only once the
// format checks have passed; before that they keep the caller's values.
std::string checkBmp(const std::vector<std::uint8_t>& b, int& w, int& h) {
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M')
        return "no bitmap header";
    if (u32(b, 14) != 40 || u16(b, 28) != 24 || u32(b, 30) != 0)
        return "not a 24-bit BI_RGB bitmap";
    w = static_cast<int>(u32(b, 18));
    h = static_cast<int>(u32(b, 22));
    // Bitmap rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes
    // (15 + 3) & ~3 = 16.
    std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t{3};
    if (b.size() < u32(b, 10) + stride * h || u32(b, 2) != b.size())
        return "size does not match its header";
    return "";
}

TEST(ContentPictures, EveryPictureIsPresentInItsFormat) {
    for (const PictureCase& c : kShippedPictures) {
        SCOPED_TRACE(c.path);
        std::vector<std::uint8_t> b = readFile(c.path);
        // Fatal, so the first missing picture ends the test, while the format checks below let the
        // loop go on to the other pictures.
        ASSERT_FALSE(b.empty()) << "missing";
        int w = 0, h = 0;
        if (c.bitmap) {
            EXPECT_EQ(checkBmp(b, w, h), "");
        } else {
            Image img;
            EXPECT_EQ(decodeTga(b, img), "");
            w = img.width;
            h = img.height;
            // A picture that is blank everywhere is a broken generator.
            bool visible = false;
            // Starts at the first alpha byte and steps one pixel at a time; a single pixel above
            // 128 is enough.
            for (std::size_t i = 3; i < img.rgba.size() && !visible; i += 4)
                visible = img.rgba[i] > 128;
            EXPECT_TRUE(visible);
        }
        EXPECT_TRUE(powerOfTwo(static_cast<unsigned>(w)) && powerOfTwo(static_cast<unsigned>(h)))
            << w << " x " << h;
    }
}

// Reports a decoding error as a non-fatal failure, because an ASSERT cannot be used in a function
// that returns a value.
Image loadTga(const std::string& path) {
    Image img;
    std::string error = decodeTga(readFile(path), img);
    EXPECT_EQ(error, "") << path;
    return img;
}

TEST(ContentPictures, TurnedPicturesAreClearOutsideTheirCircle) {
    // These turn by their texture coordinates: the corners of a turned quad
    // sample beyond the picture, where the clamped edge texels repeat.
    for (const char* path : {"pics/needleRPM.tga", "pics/needlePitch.tga", "pics/needleRoll.tga",
             "pics/windarrow.tga", "pics/wizArrow.tga"}) {
        SCOPED_TRACE(path);
        Image img = loadTga(path);
        ASSERT_EQ(img.width, img.height);
        double c = img.width / 2.0;
        int stray = 0;
        // Measures from the middle of each pixel to the middle of the picture. At a width of 64
        // the radius is 32, and the corner pixel lies about 44.5 away, so it must be fully clear.
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                if (std::hypot(x + 0.5 - c, y + 0.5 - c) > c && img.alpha(x, y) != 0)
                    ++stray;
        EXPECT_EQ(stray, 0);
        // The circle test alone does not cover the edges: at a width of 64, the pixel at x 32, y 0
        // is about 31.504 from the middle and so inside the circle. These are the texels that
        // clamping repeats, so all four edges must be clear.
        for (int i = 0; i < img.width; ++i) {
            EXPECT_EQ(img.alpha(i, 0), 0);
            EXPECT_EQ(img.alpha(0, i), 0);
            EXPECT_EQ(img.alpha(i, img.height - 1), 0);
            EXPECT_EQ(img.alpha(img.width - 1, i), 0);
        }
    }
}

TEST(ContentPictures, NeedlesRestInTheDirectionTheGaugesAssume) {
    // At angle 0 the RPM needle and the wind arrow point up; the pitch needle
    // is a side view with its nose to the right.
    auto mass = [](const Image& img, int x0, int y0, int x1, int y1) {
        // Adds up the alpha values in a rectangle whose right and lower bounds are excluded.
        long sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                sum += img.alpha(x, y);
        return sum;
    };
    Image rpm = loadTga("pics/needleRPM.tga");
    int h = rpm.height, w = rpm.width;
    // Compares two bands of equal size in the middle quarter of the width, one above the pivot and
    // one below, each 5/16 of the height. The upper one must hold more than ten times the alpha,
    // which leaves room for a short tail.
    EXPECT_GT(mass(rpm, w * 3 / 8, h / 16, w * 5 / 8, h * 3 / 8), 10 * mass(rpm, w * 3 / 8, h * 5 / 8, w * 5 / 8, h * 15 / 16));
    Image arrow = loadTga("pics/windarrow.tga");
    // The head (wide) is at the top.
    EXPECT_GT(mass(arrow, 0, arrow.height / 4, arrow.width / 4, arrow.height / 2) * 2 + 1,
        mass(arrow, 0, arrow.height / 2, arrow.width / 4, arrow.height * 3 / 4));
    // The highest point of the side view is the fin, at the tail (left).
    Image pitch = loadTga("pics/needlePitch.tga");
    int top = -1;
    long xSum = 0, count = 0;
    // The test on top stops the scan only between rows, so the first row with a visible pixel is
    // read to its end and xSum / count is the mean x of that whole row.
    for (int y = 0; y < pitch.height && top < 0; ++y)
        for (int x = 0; x < pitch.width; ++x)
            if (pitch.alpha(x, y) > 128) {
                top = y;
                xSum += x;
                ++count;
            }
    // Guards the division below against a picture with no visible pixel.
    ASSERT_GT(count, 0);
    EXPECT_LT(xSum / count, pitch.width / 2);
    EXPECT_LT(top, pitch.height / 2);
}

TEST(ContentPictures, SpriteSheetsHoldTheirGridOfFrames) {
    struct Sheet {
        const char* path;
        int columns, rows;
    } const sheets[] = {{"pics/logoAni.tga", 2, 8}, {"pics/transmitterinflight.tga", 4, 2},
        {"pics/transmitterZap.tga", 2, 2}};
    for (const Sheet& s : sheets) {
        SCOPED_TRACE(s.path);
        Image img = loadTga(s.path);
        // The grid must divide the picture evenly; otherwise the integer division below would cut
        // the cells short and shift every frame after the first.
        ASSERT_EQ(img.width % s.columns, 0);
        ASSERT_EQ(img.height % s.rows, 0);
        int cw = img.width / s.columns, ch = img.height / s.rows;
        for (int r = 0; r < s.rows; ++r)
            for (int c = 0; c < s.columns; ++c) {
                long opaque = 0;
                for (int y = r * ch; y < (r + 1) * ch; ++y)
                    for (int x = c * cw; x < (c + 1) * cw; ++x) {
                        // Adds 1 for a visible pixel and 0 for others.
                        opaque += img.alpha(x, y) > 128;
                        // Frames never run into their neighbours.
                        if (x == c * cw || y == r * ch || x == (c + 1) * cw - 1 || y == (r + 1) * ch - 1) {
                            // Each frame keeps a clear border one pixel wide, so the drawings of
                            // adjacent frames are at least two pixels apart.
                            EXPECT_EQ(img.alpha(x, y), 0) << "frame " << c << "," << r;
                        }
                    }
                // More than a fiftieth of the cell must be visible. A 64 x 64 cell has 4096
                // pixels, and 4096 / 50 is 81, so it needs at least 82.
                EXPECT_GT(opaque, cw * ch / 50) << "frame " << c << "," << r << " is empty";
            }
    }
}

TEST(ContentPictures, RpmDialsLeaveRoomForTheAltitudeAndSpeed) {
    // The altitude and speed texts are drawn in white over the lower right of
    // the engine dial: x 0.53 to 0.80, y 0.62 to 0.88 of it.
    for (const char* path : {"pics/dialRPM.tga", "pics/dialrotorRPM.tga"}) {
        SCOPED_TRACE(path);
        Image img = loadTga(path);
        int bright = 0;
        // Percentages in whole numbers keep the area proportional to the picture. At 256 x 256 it
        // covers rows 158 to 224 and columns 135 to 203. Clear pixels are ignored, and bright ones
        // would hide the white text.
        for (int y = img.height * 62 / 100; y < img.height * 88 / 100; ++y)
            for (int x = img.width * 53 / 100; x < img.width * 80 / 100; ++x)
                if (img.alpha(x, y) > 0 && img.luminance(x, y) > 0.45)
                    ++bright;
        EXPECT_EQ(bright, 0);
    }
}

TEST(ContentPictures, SliderKnobsAreATenthOfTheirTrack) {
    // The slider sizes its knob by the ratio of the two pictures.
    Image knob = loadTga("pics/sliderMarker.tga"), track = loadTga("pics/sliderRail.tga");
    // Accepts ratios from 0.095 to 0.155, for example 32 / 256 = 0.125. The cast keeps the
    // division from being done in integers, which would give 0. Since the picture test demands
    // powers of two, only a ratio of 1 / 8 fits.
    EXPECT_NEAR(static_cast<double>(knob.width) / track.width, 0.125, 0.03);
    Image knobV = loadTga("pics/sliderMarkerV.tga"), trackV = loadTga("pics/sliderRailV.tga");
    EXPECT_NEAR(static_cast<double>(knobV.height) / trackV.height, 0.125, 0.03);
    EXPECT_GT(trackV.height, trackV.width);
}

TEST(ContentPictures, BlackIsOpaque) {
    // The dim layer, the status strip and the highlight bar take their
    // transparency from the colour they are drawn with.
    Image black = loadTga("pics/black.tga");
    for (int y = 0; y < black.height; ++y)
        for (int x = 0; x < black.width; ++x) {
            // Any alpha below 255 would multiply with the drawing colour's own transparency and
            // make the layers fainter than asked for.
            EXPECT_EQ(black.alpha(x, y), 255);
            EXPECT_EQ(black.luminance(x, y), 0.0);
        }
}

TEST(ContentSounds, WavesArePcmWithTheFormatChunkFirst) {
    // The loader reads the format at fixed offsets 20 to 35 and plays the
    // effect sounds in 3D, which refuses more than one channel.
    for (const char* path : kShippedSounds) {
        SCOPED_TRACE(path);
        std::vector<std::uint8_t> b = readFile(path);
        // The header takes 44 bytes, so this demands at least 200 bytes of samples and also covers
        // the fixed offsets read below.
        ASSERT_GE(b.size(), 44u + 200);
        EXPECT_EQ(std::memcmp(b.data(), "RIFF", 4), 0);
        EXPECT_EQ(u32(b, 4), b.size() - 8);
        EXPECT_EQ(std::memcmp(b.data() + 8, "WAVEfmt ", 8), 0);
        EXPECT_EQ(u32(b, 16), 16u);
        EXPECT_EQ(u16(b, 20), 1u) << "PCM";
        EXPECT_EQ(u16(b, 22), 1u) << "mono";
        EXPECT_EQ(u32(b, 24), 22050u);
        // The byte rate follows from the other fields: 22050 samples a second times one channel
        // times two bytes.
        EXPECT_EQ(u32(b, 28), 44100u);
        EXPECT_EQ(u16(b, 32), 2u);
        EXPECT_EQ(u16(b, 34), 16u);
        EXPECT_EQ(std::memcmp(b.data() + 36, "data", 4), 0);
        // The samples must run to the end of the file, so no further chunk may follow them.
        EXPECT_EQ(u32(b, 40), b.size() - 44);
        // Audible, and not clipped.
        int peak = 0;
        // The cast to a signed 16-bit value restores the sign, and widening to int before std::abs
        // lets -32768 become 32768. One sample at either end of the range therefore fails the
        // clipping check.
        for (std::size_t i = 44; i + 1 < b.size(); i += 2)
            peak = std::max(peak, std::abs(static_cast<int>(static_cast<std::int16_t>(u16(b, i)))));
        EXPECT_GT(peak, 8000);
        EXPECT_LT(peak, 32767);
    }
}

// Reads the first Mesh block of a text .x file far enough to check its
// counts and indices.
struct XMesh {
    // Counts start at zero, so a block that is absent shows up as a mismatch in the test.
    std::size_t vertices = 0, faces = 0, normals = 0, coords = 0, materials = 0, faceMaterials = 0;
    bool indicesInRange = true;
    bool everyVertexUsed = true;
};

// Turns the separators into spaces so that stream extraction can read the numbers: "3;0,1,2;,"
// becomes 3 0 1 2.
std::string tokenText(std::string s) {
    for (char& c : s)
        if (c == ';' || c == ',')
            c = ' ';
    return s;
}

XMesh readXMesh(const std::string& text) {
    XMesh m;
    // The space after the word keeps MeshNormals and the other longer block names from matching.
    std::size_t at = text.find("Mesh ");
    std::size_t brace = text.find('{', at);
    std::istringstream in(tokenText(text.substr(brace + 1)));
    in >> m.vertices;
    // The positions are read and dropped, three per vertex, only to bring the stream to the face
    // count.
    for (std::size_t i = 0; i < m.vertices * 3; ++i) {
        double v;
        in >> v;
    }
    in >> m.faces;
    std::vector<bool> used(m.vertices, false);
    for (std::size_t i = 0; i < m.faces; ++i) {
        std::size_t n, idx;
        in >> n;
        // Each face states its own number of corners, so triangles and quads can be mixed.
        for (std::size_t k = 0; k < n; ++k) {
            in >> idx;
            // Once false the flag stays false. An index out of range is not marked as used, which
            // keeps the write below within the vector.
            m.indicesInRange = m.indicesInRange && idx < m.vertices;
            if (idx < m.vertices)
                used[idx] = true;
        }
    }
    for (bool u : used)
        m.everyVertexUsed = m.everyVertexUsed && u;
    // Gives the first number inside the first block of that name, or 0 if the name does not occur.
    auto countAfter = [&](const char* name) -> std::size_t {
        std::size_t p = text.find(name);
        if (p == std::string::npos)
            return 0;
        std::istringstream s(tokenText(text.substr(text.find('{', p) + 1)));
        std::size_t n = 0;
        s >> n;
        return n;
    };
    m.normals = countAfter("MeshNormals");
    m.coords = countAfter("MeshTextureCoords");
    m.materials = countAfter("MeshMaterialList");
    std::size_t p = text.find("MeshMaterialList");
    if (p != std::string::npos) {
        std::istringstream s(tokenText(text.substr(text.find('{', p) + 1)));
        // The material list opens with two counts, the materials and then the faces they are
        // assigned to, so both are read here.
        s >> m.materials >> m.faceMaterials;
    }
    return m;
}

TEST(ContentMeshes, TextMeshesWithNormalsCoordinatesAndMaterials) {
    for (const char* path : kShippedMeshes) {
        SCOPED_TRACE(path);
        std::vector<std::uint8_t> b = readFile(path);
        std::string text(b.begin(), b.end());
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test.
        ASSERT_EQ(text.rfind("xof 0303txt 0032", 0), 0u);
        XMesh m = readXMesh(text);
        EXPECT_GT(m.vertices, 3u);
        // Together with the range check on the indices, this keeps the highest index at 65534,
        // which fits in 16 bits.
        EXPECT_LE(m.vertices, 65535u);
        EXPECT_GT(m.faces, 0u);
        EXPECT_TRUE(m.indicesInRange);
        // A vertex no face uses gets no normal from a reader that splits
        // vertices by their faces' normals.
        EXPECT_TRUE(m.everyVertexUsed);
        EXPECT_EQ(m.normals, m.vertices);
        EXPECT_EQ(m.coords, m.vertices);
        EXPECT_GE(m.materials, 1u);
        EXPECT_EQ(m.faceMaterials, m.faces);
        std::size_t declared = 0;
        // Counts blocks spelled exactly this way. MeshMaterialList does not match, but a material
        // with a name before its brace is not counted, and a template declaration of Material
        // would be.
        for (std::size_t p = text.find("Material {"); p != std::string::npos; p = text.find("Material {", p + 1))
            ++declared;
        EXPECT_EQ(declared, m.materials);
    }
}

TEST(ContentFiles, FontHelpAndLanguages) {
    std::vector<std::uint8_t> font = readFile("fonts/Tallowmere.ttf");
    ASSERT_GT(font.size(), 10000u);
    // The file starts with the bytes 00 01 00 00, a big-endian version number; read with the low
    // byte first they give 0x00000100.
    EXPECT_EQ(u32(font, 0), 0x00000100u) << "a TrueType font file";
    std::vector<std::uint8_t> conf = readFile("fonts/volantrix-fonts.conf");
    std::string confText(conf.begin(), conf.end());
    EXPECT_NE(confText.find("<family>Verdana</family>"), std::string::npos);

    std::vector<std::uint8_t> help = readFile("help/English_Help.html");
    std::string helpText(help.begin(), help.end());
    EXPECT_NE(helpText.find("<title>"), std::string::npos);
    EXPECT_NE(helpText.find("</html>"), std::string::npos);
    // These ids are anchors within the help page, so renaming one there means changing it here as
    // well.
    for (const char* topic : {"id=\"keys\"", "id=\"views\"", "id=\"transmitter\"", "id=\"pages\""})
        EXPECT_NE(helpText.find(topic), std::string::npos) << topic;

    // Fails for a missing file as well as an empty one; the contents are not looked at.
    EXPECT_FALSE(readFile("languages/English.lng").empty());
    EXPECT_FALSE(readFile("languages/English_setup.txt").empty());
}

} // namespace
