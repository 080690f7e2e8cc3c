/*
 * Checks drawing on locked surfaces pixel by pixel. Most tests take a fresh, already locked canvas
 * from the fixture, set a colour, draw, and gather the pixels that are not 0 into a set of
 * coordinates, so shapes are compared without regard to drawing order. The canvas stays locked
 * while it is drawn on and read, and is unlocked before it is replaced or its surface is locked
 * directly. The later tests apply the same calls to the back buffer and to canvases loaded from
 * bitmap files.
 */
#include "platform/Canvas.h"
#include "support/scratch_folder.h"
#include "support/shared_device.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <utility>

using namespace vx;
using vx::test::SharedDeviceTest;

namespace {

using Pixels = std::set<std::pair<int, int>>;

class CanvasTest : public SharedDeviceTest {
protected:
    // Hands the canvas back locked and ready to draw on; the calling test has to unlock it.
    std::unique_ptr<Canvas> makeCanvas(GfxFormat format, uint32_t width = 16, uint32_t height = 16)
    {
        GfxSurface* surface = nullptr;
        EXPECT_EQ(device->createImageSurface(width, height, format, &surface), GFX_OK);
        auto canvas = std::make_unique<Canvas>(surface, device);
        EXPECT_EQ(canvas->lockCanvas(), GFX_OK);
        return canvas;
    }

    // The pixels that are not 0.
    static Pixels setPixels(const Canvas& canvas)
    {
        // Only pixels that differ from 0 are found, so the tests draw in colours that do not pack
        // to 0.
        Pixels out;
        for (int y = 0; y < canvas.canvasHeight(); ++y)
            for (int x = 0; x < canvas.canvasWidth(); ++x)
                if (canvas.getPixel(x, y) != 0)
                    out.insert({x, y});
        return out;
    }
};

} // namespace

TEST_F(CanvasTest, ColoursArePackedForEachFormat)
{
    // Channels are cut to their width, not rounded: in R5G6B5 red 0x0F keeps 1, green 0x07 keeps 1
    // and blue 0x07 keeps 0, which packs to 0x0820. Alpha is dropped in the 16-bit formats but
    // fills the top byte of both 32-bit ones.
    const struct {
        GfxFormat format;
        int a, r, g, b;
        uint32_t packed;
    } table[] = {
        {FMT_R5G6B5, 255, 255, 0, 0, 0xF800},     {FMT_X1R5G5B5, 255, 255, 0, 0, 0x7C00},
        {FMT_X8R8G8B8, 255, 255, 0, 0, 0xFFFF0000}, {FMT_A8R8G8B8, 0x80, 0x12, 0x34, 0x56, 0x80123456},
        {FMT_R5G6B5, 0, 0, 255, 0, 0x07E0},       {FMT_R5G6B5, 0, 0, 0, 255, 0x001F},
        {FMT_R5G6B5, 0, 0x0F, 0x07, 0x07, 0x0820}, {FMT_X1R5G5B5, 0, 0, 255, 0, 0x03E0},
        {FMT_X1R5G5B5, 255, 255, 255, 255, 0x7FFF}, {FMT_X8R8G8B8, 0, 1, 2, 3, 0x00010203},
    };
    for (const auto& row : table) {
        auto canvas = makeCanvas(row.format);
        canvas->setColourArgb(row.a, row.r, row.g, row.b);
        EXPECT_EQ(canvas->packedColour(), row.packed) << row.format;
        // Clearing the colour first keeps the second check from passing on what setColourArgb left
        // behind.
        canvas->setColour(0);
        canvas->setColour(GfxColour(row.a) << 24 | GfxColour(row.r) << 16 | GfxColour(row.g) << 8 | GfxColour(row.b));
        EXPECT_EQ(canvas->packedColour(), row.packed) << row.format;
        canvas->unlockCanvas();
    }
}

TEST_F(CanvasTest, PixelsReadBackAsColours)
{
    // The row 0xFF080400 holds the smallest steps of a 5-bit red and a 6-bit green, which read
    // back as 8 and 4.
    const struct {
        GfxFormat format;
        GfxColour written;
        GfxColour read;
    } table[] = {
        // Full 5- and 6-bit channels read 254, and the top byte is 0.
        {FMT_R5G6B5, 0xFFFFFFFF, 0x00FEFEFE},
        {FMT_R5G6B5, 0x00000000, 0x00000000},
        {FMT_R5G6B5, 0xFFFF0000, 0x00FE0000},
        {FMT_R5G6B5, 0xFF00FF00, 0x0000FE00},
        {FMT_R5G6B5, 0xFF080400, 0x00080400},
        {FMT_X1R5G5B5, 0xFFFFFFFF, 0x00FEFEFE},
        {FMT_X1R5G5B5, 0xFF0000FF, 0x000000FE},
        {FMT_X1R5G5B5, 0xFF101010, 0x00101010},
        // 32-bit words come back as stored, top byte included.
        {FMT_X8R8G8B8, 0x80123456, 0x80123456},
        {FMT_A8R8G8B8, 0x01FEDCBA, 0x01FEDCBA},
    };
    for (const auto& row : table) {
        auto canvas = makeCanvas(row.format);
        canvas->setColour(row.written);
        // A 1 by 1 fill writes a single pixel. The neighbour is read as well, to catch a 16-bit
        // store that spills into the next pixel.
        canvas->fillRect(3, 5, 1, 1);
        EXPECT_EQ(canvas->getPixel(3, 5), row.read) << std::hex << row.written << " in " << std::dec << row.format;
        EXPECT_EQ(canvas->getPixel(4, 5), 0u);
        canvas->unlockCanvas();
    }
}

TEST_F(CanvasTest, OtherFormatsAreLeftAlone)
{
    // A4R4G4B4 is a format the canvas does not pack colours for: the packed colour stays 0 and the
    // drawing calls must leave the surface as it was.
    auto canvas = makeCanvas(FMT_A4R4G4B4);
    canvas->setColourArgb(255, 255, 255, 255);
    EXPECT_EQ(canvas->packedColour(), 0u);
    canvas->fillRect(0, 0, 16, 16);
    canvas->drawLine(0, 0, 15, 15);
    canvas->drawRect(0, 0, 16, 16);
    canvas->unlockCanvas();
    // The raw bytes are read through the surface, because getPixel depends on the format too. The
    // canvas has to give up its own lock first.
    GfxLockedRect locked;
    ASSERT_EQ(canvas->surface()->lockRect(locked, nullptr, LOCK_READONLY), GFX_OK);
    const auto* bytes = static_cast<const uint8_t*>(locked.bits);
    // Covers 16 rows of 16 two-byte pixels, which takes the rows to lie back to back without
    // padding.
    EXPECT_TRUE(std::all_of(bytes, bytes + 16 * 16 * 2, [](uint8_t b) { return b == 0; }));
    canvas->surface()->unlockRect();
}

TEST_F(CanvasTest, LinesReachBothEndsInEveryDirection)
{
    // Along the longer axis each step sets one pixel, and the offset on the shorter axis is
    // rounded up, counted from the start point. From (0,0) to (9,1) the offset at x 1 is 1/9, so y
    // is already 1. A sloping line drawn backwards can therefore cover other pixels: (0,0) to
    // (4,2) passes (1,1), while the reverse passes (1,0).
    const struct {
        const char* name;
        int x0, y0, x1, y1;
        Pixels expected;
    } table[] = {
        {"horizontal", 2, 3, 7, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}}},
        {"horizontal reversed", 7, 3, 2, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}}},
        {"vertical", 0, 0, 0, 5, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}}},
        {"vertical reversed", 0, 5, 0, 0, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}}},
        {"45 degrees", 1, 1, 4, 4, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {"45 degrees reversed", 4, 4, 1, 1, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {"45 degrees rising", 1, 4, 4, 1, {{1, 4}, {2, 3}, {3, 2}, {4, 1}}},
        {"steep", 0, 0, 2, 4, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
        {"steep reversed", 2, 4, 0, 0, {{2, 4}, {1, 3}, {1, 2}, {0, 1}, {0, 0}}},
        {"shallow", 0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {"shallow reversed", 4, 2, 0, 0, {{4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        {"shallow long", 0, 0, 9, 1, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}}},
        {"one point", 6, 6, 6, 6, {{6, 6}}},
    };
    for (const GfxFormat format : {FMT_X8R8G8B8, FMT_R5G6B5}) {
        for (const auto& row : table) {
            auto canvas = makeCanvas(format);
            canvas->setColourArgb(255, 255, 255, 255);
            canvas->drawLine(row.x0, row.y0, row.x1, row.y1);
            const Pixels got = setPixels(*canvas);
            EXPECT_EQ(got, row.expected) << row.name << " in format " << format;
            // Both ends are included, so a line has one pixel more than its longer extent: (0,0)
            // to (2,4) has 5, and a single point has 1.
            EXPECT_EQ(int(got.size()), std::max(std::abs(row.x1 - row.x0), std::abs(row.y1 - row.y0)) + 1) << row.name;
            canvas->unlockCanvas();
        }
    }
}

TEST_F(CanvasTest, ShallowLinesAreTheTransposeOfSteepOnes)
{
    // Each end has x greater than y, so the line to it is shallow and the line to the swapped
    // point is steep.
    for (const auto& end : {std::pair{7, 3}, std::pair{11, 2}, std::pair{9, 8}, std::pair{15, 1}}) {
        auto shallow = makeCanvas(FMT_X8R8G8B8), steep = makeCanvas(FMT_X8R8G8B8);
        shallow->setColour(0xFFFFFFFF);
        steep->setColour(0xFFFFFFFF);
        shallow->drawLine(0, 0, end.first, end.second);
        steep->drawLine(0, 0, end.second, end.first);
        Pixels transposed;
        for (const auto& p : setPixels(*steep))
            transposed.insert({p.second, p.first});
        EXPECT_EQ(setPixels(*shallow), transposed) << end.first << "," << end.second;
        EXPECT_TRUE(setPixels(*shallow).count(end)) << "ends on its end pixel";
        shallow->unlockCanvas();
        steep->unlockCanvas();
    }
}

TEST_F(CanvasTest, RectanglesOutlineAndFill)
{
    for (const GfxFormat format : {FMT_X8R8G8B8, FMT_R5G6B5, FMT_X1R5G5B5}) {
        auto canvas = makeCanvas(format);
        canvas->setColourArgb(255, 0, 255, 0);
        canvas->drawRect(2, 2, 1, 4);
        EXPECT_EQ(setPixels(*canvas), (Pixels{{2, 2}, {2, 3}, {2, 4}, {2, 5}})) << "width 1 is one column";
        // These three calls, with zero width, zero height and negative width, go to the same
        // canvas, so the count must stay at the 4 pixels of the column above.
        canvas->drawRect(8, 8, 0, 4);
        canvas->fillRect(8, 8, 4, 0);
        canvas->fillRect(8, 8, -3, 2);
        EXPECT_EQ(setPixels(*canvas).size(), 4u) << "empty rectangles draw nothing";
        canvas->unlockCanvas();

        canvas = makeCanvas(format);
        canvas->setColourArgb(255, 0, 255, 0);
        // Covers columns 5 to 8 and rows 6 to 8. Only (6,7) and (7,7) lie inside the outline and
        // stay blank, leaving 10 pixels.
        canvas->drawRect(5, 6, 4, 3);
        EXPECT_EQ(setPixels(*canvas), (Pixels{{5, 6}, {6, 6}, {7, 6}, {8, 6}, {5, 7}, {8, 7}, {5, 8}, {6, 8}, {7, 8}, {8, 8}}));
        canvas->unlockCanvas();

        // Odd and even starts and widths: the paired 16-bit stores cover the same pixels.
        for (const int x : {0, 1, 2, 3})
            for (const int w : {1, 2, 3, 4, 5}) {
                // Each start and width gets a blank canvas, so earlier fills cannot hide a missing
                // pixel. Two 16-bit pixels share a 32-bit word, so start 1 with width 4 both
                // begins and ends in the middle of a word.
                canvas = makeCanvas(format);
                canvas->setColourArgb(255, 255, 255, 255);
                canvas->fillRect(x, 1, w, 2);
                Pixels expected;
                for (int yy = 1; yy < 3; ++yy)
                    for (int xx = x; xx < x + w; ++xx)
                        expected.insert({xx, yy});
                EXPECT_EQ(setPixels(*canvas), expected) << "x " << x << " width " << w;
                canvas->unlockCanvas();
            }
    }
}

TEST_F(CanvasTest, DrawingIsClippedAtTheEdges)
{
    for (const GfxFormat format : {FMT_X8R8G8B8, FMT_R5G6B5}) {
        // An exact-size surface: the sanitizer sees any write past it.
        auto canvas = makeCanvas(format, 10, 7);
        canvas->setColourArgb(255, 255, 255, 255);
        canvas->drawLine(-5, 2, 20, 2);
        // Column 10 is one past the last column, so this line must leave no pixel, not even
        // wrapped into the next row.
        canvas->drawLine(10, 0, 10, 6);
        canvas->drawLine(-3, -3, 12, 12);
        Pixels expected;
        for (int x = 0; x < 10; ++x)
            expected.insert({x, 2});
        // The diagonal leaves through the bottom edge: with 7 rows it ends at (6,6), before it
        // reaches the width of 10.
        for (int i = 0; i < 7; ++i)
            expected.insert({i, i});
        EXPECT_EQ(setPixels(*canvas), expected);
        canvas->unlockCanvas();

        canvas = makeCanvas(format, 10, 7);
        canvas->setColourArgb(255, 255, 255, 255);
        // Covers -2 to 1 on both axes, of which the four pixels from (0,0) to (1,1) are on the
        // canvas.
        canvas->fillRect(-2, -2, 4, 4);
        // Only the top and left edges are visible: (8,5), (9,5) and (8,6). The pixel (9,6) is
        // inside the outline and stays blank, and the right and bottom edges fall outside.
        canvas->drawRect(8, 5, 10, 10);
        canvas->fillRect(10, 0, 3, 3);
        canvas->fillRect(0, 7, 3, 3);
        EXPECT_EQ(setPixels(*canvas), (Pixels{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {8, 5}, {9, 5}, {8, 6}}));
        // Reading outside the canvas gives 0 instead of touching memory beyond the surface.
        EXPECT_EQ(canvas->getPixel(-1, 0), 0u);
        EXPECT_EQ(canvas->getPixel(10, 0), 0u);
        EXPECT_EQ(canvas->getPixel(0, 7), 0u);
        canvas->unlockCanvas();
    }
}

TEST_F(CanvasTest, BackBufferCanvasDrawsOnScreen)
{
    // This pointer is not deleted here, unlike the canvases made from bitmaps below, which the
    // test owns.
    Canvas* canvas = graphics->backBufferCanvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->canvasWidth(), graphics->screenWidth());
    EXPECT_EQ(canvas->canvasHeight(), graphics->screenHeight());
    graphics->clearTarget(0xFF000000);
    ASSERT_EQ(canvas->lockCanvas(), GFX_OK);
    canvas->setColourArgb(255, 0, 255, 0);
    canvas->fillRect(10, 20, 5, 3);
    canvas->setColourArgb(255, 255, 0, 0);
    // The end x of 800 is one past the last column, so the line is clipped and pixel 799 must
    // still be set.
    canvas->drawLine(0, 599, 800, 599);
    ASSERT_EQ(canvas->unlockCanvas(), GFX_OK);
    const std::vector<uint32_t> pixels = test::readBackBuffer(*graphics);
    // Rows of the read-back are 800 pixels apart, and the mask drops the top byte so that only the
    // colour is compared.
    const auto at = [&](int x, int y) { return pixels[size_t(y) * 800 + size_t(x)] & 0xFFFFFF; };
    EXPECT_EQ(at(10, 20), 0x00FF00u);
    // The fill covers x 10 to 14 and y 20 to 22, so this is its last corner and the two pixels
    // checked next lie just outside.
    EXPECT_EQ(at(14, 22), 0x00FF00u);
    EXPECT_EQ(at(15, 22), 0u);
    EXPECT_EQ(at(10, 23), 0u);
    EXPECT_EQ(at(0, 599), 0xFF0000u);
    EXPECT_EQ(at(799, 599), 0xFF0000u);
}

namespace {

// A 24-bit bottom-up bitmap file of 0xRRGGBB pixels, top row first.
void writeBmp(const std::string& path, int width, int height, const std::vector<uint32_t>& rgb)
{
    // Bitmap rows are padded to a multiple of 4 bytes: 3 pixels are 9 bytes and take 12.
    const int rowBytes = (width * 3 + 3) & ~3;
    // 54 bytes are the 14-byte file header and the 40-byte info header. Zero filling covers the
    // row padding and the header fields not set below; a 3 by 2 image takes 78 bytes.
    std::vector<uint8_t> file(size_t(54 + rowBytes * height), 0);
    const auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    file[0] = 'B', file[1] = 'M';
    put32(2, uint32_t(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    file[26] = 1;
    file[28] = 24;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t c = rgb[size_t(y * width + x)];
            // Rows are stored from the bottom up, so in a 3 by 2 image the top row starts at 54 +
            // 12 = 66. Each pixel is stored as blue, green, red.
            const size_t at = 54 + size_t((height - 1 - y) * rowBytes + x * 3);
            file[at] = uint8_t(c), file[at + 1] = uint8_t(c >> 8), file[at + 2] = uint8_t(c >> 16);
        }
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
}

} // namespace

TEST_F(CanvasTest, DataBitmapsKeepEightBitsAChannel)
{
    const vx::test::ScratchFolder scratch("vx-canvas");
    const std::string path = scratch.file("heights.bmp");
    // Height steps of 1 that a 5- or 6-bit channel would merge.
    const std::vector<uint32_t> rgb = {0x010203, 0x040506, 0x070809, 0xFFFEFD, 0x000000, 0x808080};
    writeBmp(path, 3, 2, rgb);

    Canvas* canvas = nullptr;
    ASSERT_EQ(createCanvasFromBitmap(&canvas, graphics, path), GFX_OK);
    // The caller owns the canvas that was created, and the unique_ptr frees it even when a later
    // assertion ends the test.
    std::unique_ptr<Canvas> owned(canvas);
    EXPECT_EQ(canvas->canvasWidth(), 3);
    EXPECT_EQ(canvas->canvasHeight(), 2);
    // Either 32-bit format keeps the full channels. The top byte may differ between them, so the
    // pixel check masks it off.
    EXPECT_TRUE(canvas->canvasFormat() == FMT_X8R8G8B8 || canvas->canvasFormat() == FMT_A8R8G8B8);
    ASSERT_EQ(canvas->lockCanvas(), GFX_OK);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(canvas->getPixel(i % 3, i / 3) & 0xFFFFFF, rgb[size_t(i)]) << i;
    canvas->unlockCanvas();

    Canvas* quantised = nullptr;
    ASSERT_EQ(createCanvasFromBitmapWithFormat(&quantised, graphics, path, FMT_R5G6B5), GFX_OK);
    std::unique_ptr<Canvas> ownedQuantised(quantised);
    ASSERT_EQ(quantised->lockCanvas(), GFX_OK);
    // The first pixel is 0x010203, and the values 1, 2 and 3 all vanish when cut to 5, 6 and 5
    // bits.
    EXPECT_EQ(quantised->getPixel(0, 0), 0u) << "the explicit 16-bit form still quantises";
    quantised->unlockCanvas();

    // A marker that is not null and is never dereferenced: it shows that a failed load leaves the
    // caller's pointer unchanged.
    Canvas* untouched = reinterpret_cast<Canvas*>(0x1);
    EXPECT_EQ(createCanvasFromBitmap(&untouched, graphics, path + ".missing"), GFX_E_FAIL);
    EXPECT_EQ(untouched, reinterpret_cast<Canvas*>(0x1));
    std::filesystem::remove(path);
}
