// The device layer on the headless GL driver: formats, mip chains, cube maps,
// texture-coordinate generation, surface copies and the lost-device path.

#include "host/TestImages.h"
#include "host/gfx/GfxDevice.h"
#include "host/image/TextureLoader.h"
#include "host/window/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <unistd.h>

using namespace vx;

namespace {

// Runs the device against a small hidden window and judges it by the pixels and texels that come
// back. The fixture builds window, system and device in that order before a test and takes them
// down in reverse, so render states set by one test do not reach the next. Tests typically fill a
// texture through a lock, draw a quad with it and read single pixels from the back buffer; others
// lock or copy surfaces directly and compare the device's counters before and after. Textures,
// buffers and surfaces obtained from the device are released by the code that asked for them.
class GfxDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WindowConfig config;
        config.width = 32;
        config.height = 32;
        config.visible = false;
        window = Window::create(config);
        ASSERT_NE(window, nullptr);
        system = GfxSystem::create();
        ASSERT_NE(system, nullptr);
        GfxPresentParameters p;
        p.windowed = true;
        p.backBufferFormat = FMT_X8R8G8B8;
        p.enableAutoDepthStencil = true;
        p.autoDepthStencilFormat = FMT_D24S8;
        ASSERT_EQ(system->createDevice(0, DEVTYPE_HAL, window.get(), CREATE_MIXED_VERTEXPROCESSING, p, &device), GFX_OK);
        // Without lighting the quad's normal cannot shade the result, and without culling its
        // winding does not matter, so expected colours can be compared exactly.
        device->setRenderState(RS_LIGHTING, 0);
        device->setRenderState(RS_CULLMODE, CULL_NONE);
        // Point sampling returns one texel unblended; a linear filter would mix the red and green
        // halves of the two-texel textures used below. This covers stage 0 alone, so a test
        // sampling through stage 1 sets its own filter.
        device->setTextureStageState(0, TSS_MAGFILTER, TEXF_POINT);
        device->setTextureStageState(0, TSS_MINFILTER, TEXF_POINT);
        device->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0, 1, 0);
    }
    void TearDown() override
    {
        // The device goes first because it was created from the system and the window. Deleting a
        // null pointer is harmless, which covers a set-up that stopped early.
        delete device;
        system.reset();
        window.reset();
    }

    // Returns the colour as 0xRRGGBB, with the alpha byte masked off. Every call locks the back
    // buffer, so it sees whatever has been drawn up to that moment. The lock is checked with
    // EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    uint32_t pixel(int x, int y)
    {
        GfxSurface* bb = nullptr;
        device->getBackBuffer(0, &bb);
        GfxLockedRect locked;
        EXPECT_EQ(bb->lockRect(locked, nullptr, LOCK_READONLY), GFX_OK);
        uint32_t c = 0;
        // Rows are pitch bytes apart, which need not equal width times 4, so the row offset uses
        // the pitch and only the column uses the pixel size.
        unpackPixels(static_cast<const uint8_t*>(locked.bits) + y * locked.pitch + x * 4, 1, FMT_X8R8G8B8, &c);
        bb->unlockRect();
        bb->release();
        return c & 0xFFFFFF;
    }

    // Takes one colour per texel, row by row from the top, so the texture need not be a single
    // colour. The vector must hold at least w * h entries. The texture has one level, and the
    // caller releases it.
    GfxTexture* solidTexture(uint32_t w, uint32_t h, GfxFormat format, const std::vector<uint32_t>& argb)
    {
        GfxTexture* t = nullptr;
        EXPECT_EQ(device->createTexture(w, h, 1, 0, format, POOL_MANAGED, &t), GFX_OK);
        GfxLockedRect locked;
        EXPECT_EQ(t->lockRect(0, locked, nullptr, 0), GFX_OK);
        for (uint32_t y = 0; y < h; ++y)
            packPixels(&argb[y * w], w, format, static_cast<uint8_t*>(locked.bits) + y * locked.pitch);
        t->unlockRect(0);
        return t;
    }

    // Draws a square of size pixels from the top left corner, in screen coordinates and at depth
    // 0.5. The half-pixel shift makes pixel x sample u = (x + 0.5) / size: in a 32-pixel quad,
    // pixel 4 gets u = 0.14, the left texel of two. At a size equal to the texture's, one texel
    // lands on one pixel.
    void screenQuad(float size, GfxColour colour = 0xFFFFFFFFu)
    {
        const GfxScreenVertex v[4] = {{-0.5f, -0.5f, 0.5f, 1, colour, 0, 0}, {size - 0.5f, -0.5f, 0.5f, 1, colour, 1, 0},
                                      {size - 0.5f, size - 0.5f, 0.5f, 1, colour, 1, 1}, {-0.5f, size - 0.5f, 0.5f, 1, colour, 0, 1}};
        device->setVertexShader(FVF_SCREENVERTEX);
        ASSERT_EQ(device->drawPrimitiveUP(PT_TRIANGLEFAN, 2, v, sizeof v[0]), GFX_OK);
    }

    // A full-target quad at camera depth 2 with the given normal, seen through a 90-degree lens.
    void meshQuad(GfxVector normal)
    {
        // At depth 2 a 90-degree lens sees 2 units to either side of the axis, so corners at plus
        // and minus 2 exactly fill the square target.
        GfxMeshVertex v[4] = {{-2, 2, 2, 0, 0, 0, 0, 0}, {2, 2, 2, 0, 0, 0, 1, 0}, {2, -2, 2, 0, 0, 0, 1, 1}, {-2, -2, 2, 0, 0, 0, 0, 1}};
        for (auto& p : v)
            p.nx = normal.x, p.ny = normal.y, p.nz = normal.z;
        // The projection stays set after the call. World and view are left as they are, so a test
        // can move the quad by setting them first.
        device->setTransform(TS_PROJECTION, matrixPerspectiveFovLH(3.14159265f / 2, 1, 0.5f, 10));
        device->setVertexShader(FVF_MESHVERTEX);
        ASSERT_EQ(device->drawPrimitiveUP(PT_TRIANGLEFAN, 2, v, sizeof v[0]), GFX_OK);
    }

    std::unique_ptr<Window> window;
    std::unique_ptr<GfxSystem> system;
    // Owned by the fixture through a plain pointer, because createDevice hands it out that way and
    // a test may delete and replace it. It must be null or valid when the test ends.
    GfxDevice* device = nullptr;
};

} // namespace

// Packs one colour and unpacks it again, with the loss each format brings. For A4R4G4B4,
// 0x80FF4020 keeps the high digits as 0x8F42, and unpacking repeats each digit to give 0x88FF4422.
// V8U8 stores signed values around 0x80, so red 0x80 becomes 0 and green 0xFF becomes 0x7F.
// X8R8G8B8 keeps the top byte in memory but unpacks it as opaque.
TEST(GfxPixels, PackingTable)
{
    const struct {
        GfxFormat format;
        uint32_t argb;
        uint32_t packed;
        uint32_t back;
    } cases[] = {
        {FMT_R5G6B5, 0xFFFF0000u, 0xF800, 0xFFFF0000u},
        {FMT_R5G6B5, 0xFF00FF00u, 0x07E0, 0xFF00FF00u},
        {FMT_X1R5G5B5, 0xFFFF0000u, 0x7C00, 0xFFFF0000u},
        {FMT_A1R5G5B5, 0x80FFFFFFu, 0xFFFF, 0xFFFFFFFFu},
        {FMT_A4R4G4B4, 0x80FF4020u, 0x8F42, 0x88FF4422u},
        {FMT_L8, 0xFFFFFFFFu, 0xFF, 0xFFFFFFFFu},
        {FMT_A8L8, 0x7F000000u, 0x7F00, 0x7F000000u},
        {FMT_V8U8, 0xFF80FF00u, 0x7F00, 0xFF80FF00u},
        {FMT_A8R8G8B8, 0x12345678u, 0x12345678u, 0x12345678u},
        {FMT_X8R8G8B8, 0x12345678u, 0x12345678u, 0xFF345678u},
    };
    for (const auto& c : cases) {
        uint8_t bytes[4] = {};
        packPixels(&c.argb, 1, c.format, bytes);
        // The word is put together from bytes, lowest first, so the expected values describe the
        // memory layout and not the byte order of the host.
        const uint32_t word = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
        // Limits the comparison to the bytes the format occupies: 0xFFFF for two bytes, 0xFF for
        // one.
        const uint32_t mask = formatBytesPerPixel(c.format) == 4 ? 0xFFFFFFFFu : formatBytesPerPixel(c.format) == 2 ? 0xFFFFu : 0xFFu;
        EXPECT_EQ(word & mask, c.packed) << "format " << c.format;
        uint32_t back = 0;
        unpackPixels(bytes, 1, c.format, &back);
        EXPECT_EQ(back, c.back) << "format " << c.format;
    }
}

TEST_F(GfxDeviceTest, EveryTextureFormatSamplesItsColour)
{
    // The colours are ones the narrow formats hold exactly, such as 0x88 in four bits, so the
    // comparison needs no tolerance. The X8R8G8B8 texel has zero alpha on purpose, which must not
    // affect its colour.
    const struct {
        GfxFormat format;
        uint32_t texel, expected;
    } cases[] = {
        {FMT_A8R8G8B8, 0xFF336699u, 0x336699u}, {FMT_X8R8G8B8, 0x00336699u, 0x336699u},
        {FMT_R5G6B5, 0xFFFF0000u, 0xFF0000u},   {FMT_R5G6B5, 0xFF0000FFu, 0x0000FFu},
        {FMT_X1R5G5B5, 0xFF00FF00u, 0x00FF00u}, {FMT_A4R4G4B4, 0xFFFF8800u, 0xFF8800u},
        {FMT_L8, 0xFF808080u, 0x808080u},       {FMT_A8L8, 0xFFFFFFFFu, 0xFFFFFFu},
    };
    for (const auto& c : cases) {
        GfxTexture* t = solidTexture(1, 1, c.format, {c.texel});
        device->setTexture(0, t);
        // These quads share one depth and the depth buffer is not cleared between them, so a later
        // quad shows only if equal depth passes.
        screenQuad(8);
        EXPECT_EQ(pixel(3, 3), c.expected) << "format " << c.format;
        device->setTexture(0, nullptr);
        t->release();
    }
    // The X formats have no alpha: blending by texture alpha leaves them opaque.
    device->setRenderState(RS_ALPHABLENDENABLE, 1);
    device->setRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    device->setRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    // Over a black target, a texel alpha taken as 0 would leave black; white proves that alpha was
    // read as 1.
    device->clear(0, nullptr, CLEAR_TARGET, 0, 1, 0);
    GfxTexture* x = solidTexture(1, 1, FMT_X8R8G8B8, {0x00FFFFFFu});
    device->setTexture(0, x);
    screenQuad(8);
    EXPECT_EQ(pixel(3, 3), 0xFFFFFFu);
    device->setTexture(0, nullptr);
    x->release();
}

TEST_F(GfxDeviceTest, StagesWithoutTexturesEndTheCascade)
{
    GfxTexture* red = solidTexture(1, 1, FMT_A8R8G8B8, {0xFFFF0000u});
    GfxTexture* green = solidTexture(1, 1, FMT_A8R8G8B8, {0xFF00FF00u});
    // Stage 1 adds green, but only while stage 0 has a texture.
    device->setTextureStageState(1, TSS_COLOROP, TOP_ADD);
    // The stage computes texture plus the result of stage 0: green 0x00FF00 on red 0xFF0000 gives
    // 0xFFFF00.
    device->setTextureStageState(1, TSS_COLORARG1, TA_TEXTURE);
    device->setTextureStageState(1, TSS_COLORARG2, TA_CURRENT);
    // Screen vertices carry a single coordinate pair, so stage 1 has to be pointed at set 0.
    device->setTextureStageState(1, TSS_TEXCOORDINDEX, 0);
    device->setTexture(0, red);
    device->setTexture(1, green);
    screenQuad(8);
    EXPECT_EQ(pixel(2, 2), 0xFFFF00u);
    device->setTexture(0, nullptr);
    // Green is still bound to stage 1 here. The plain blue of the vertices shows that the empty
    // stage 0 ended the cascade before the addition.
    screenQuad(8, 0xFF0000FFu);
    EXPECT_EQ(pixel(2, 2), 0x0000FFu);
    device->setTexture(1, nullptr);
    red->release();
    green->release();
}

TEST_F(GfxDeviceTest, FullMipChainsAndLevelSizes)
{
    GfxTexture* t = nullptr;
    // A level count of 0 asks for the full chain. The longer side sets its length: 8, 4, 2, 1 is
    // four levels, while the shorter side stops at 1.
    ASSERT_EQ(device->createTexture(8, 2, 0, 0, FMT_A4R4G4B4, POOL_MANAGED, &t), GFX_OK);
    ASSERT_EQ(t->levelCount(), 4u);
    const uint32_t widths[] = {8, 4, 2, 1}, heights[] = {2, 1, 1, 1};
    for (uint32_t l = 0; l < 4; ++l) {
        GfxSurfaceDesc d;
        ASSERT_EQ(t->getLevelDesc(l, d), GFX_OK);
        EXPECT_EQ(d.width, widths[l]);
        EXPECT_EQ(d.height, heights[l]);
        EXPECT_EQ(d.format, FMT_A4R4G4B4);
    }
    GfxSurfaceDesc d;
    // Levels count from 0, so 4 is the first index past the end; both the description and the lock
    // must refuse it.
    EXPECT_EQ(t->getLevelDesc(4, d), GFXERR_INVALIDCALL);
    GfxLockedRect locked;
    EXPECT_EQ(t->lockRect(4, locked, nullptr, 0), GFXERR_INVALIDCALL);
    t->release();
    // Bad requests are refused.
    EXPECT_EQ(device->createTexture(0, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &t), GFXERR_INVALIDCALL);
    // A depth format is no texture format here, and the next request fails because a render target
    // cannot live in the managed pool.
    EXPECT_EQ(device->createTexture(4, 4, 1, 0, FMT_D16, POOL_MANAGED, &t), GFXERR_INVALIDCALL);
    EXPECT_EQ(device->createTexture(4, 4, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_MANAGED, &t), GFXERR_INVALIDCALL);
}

TEST_F(GfxDeviceTest, CubeMapFacesByCameraSpaceNormal)
{
    GfxCubeTexture* cube = nullptr;
    ASSERT_EQ(device->createCubeTexture(2, 1, 0, FMT_X8R8G8B8, POOL_MANAGED, &cube), GFX_OK);
    // One colour per face in the order +X, -X, +Y, -Y, +Z, -Z, matching the normals in the table
    // below.
    const uint32_t colours[6] = {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFF00u, 0xFF00FFu, 0x00FFFFu};
    for (uint32_t f = 0; f < 6; ++f) {
        GfxLockedRect locked;
        ASSERT_EQ(cube->lockRect(GfxCubeFace(f), 0, locked, nullptr, 0), GFX_OK);
        const uint32_t c[4] = {colours[f], colours[f], colours[f], colours[f]};
        packPixels(c, 2, FMT_X8R8G8B8, static_cast<uint8_t*>(locked.bits));
        // The second row starts at the pitch, not straight after the two texels of the first.
        packPixels(c, 2, FMT_X8R8G8B8, static_cast<uint8_t*>(locked.bits) + locked.pitch);
        ASSERT_EQ(cube->unlockRect(GfxCubeFace(f), 0), GFX_OK);
    }
    device->setTexture(0, cube);
    // The lookup direction comes from the normal in camera space, and the vertices' own
    // coordinates are ignored. World and view are untouched in this test, so the normal given to
    // meshQuad is the direction looked up.
    device->setTextureStageState(0, TSS_TEXCOORDINDEX, TSS_TCI_CAMERASPACENORMAL);
    const struct {
        GfxVector normal;
        int face;
    } cases[] = {{{1, 0, 0}, 0}, {{-1, 0, 0}, 1}, {{0, 1, 0}, 2}, {{0, -1, 0}, 3}, {{0, 0, 1}, 4}, {{0, 0, -1}, 5}};
    for (const auto& c : cases) {
        meshQuad(c.normal);
        EXPECT_EQ(pixel(16, 16), colours[c.face]) << "face " << c.face;
    }
    device->setTexture(0, nullptr);
    cube->release();
}

TEST_F(GfxDeviceTest, TwoCoordinateTransformTranslatesByTheThirdRow)
{
    GfxTexture* t = solidTexture(2, 1, FMT_X8R8G8B8, {0xFFFF0000u, 0xFF00FF00u});
    device->setTexture(0, t);
    screenQuad(32);
    EXPECT_EQ(pixel(4, 16), 0xFF0000u);
    // The screen quad left depth 0.5 behind. The mesh quad lies at distance 2 between planes at
    // 0.5 and 10, which projects to about 0.79, so without this clear it would fail the depth
    // test.
    device->clear(0, nullptr, CLEAR_ZBUFFER, 0, 1, 0);
    // Scroll by half the texture in u.
    Matrix scroll = Matrix::identity();
    // With two coordinates the input acts as (u, v, 1), so the third row is what gets added. Pixel
    // 4 moves from about u = 0.14 to 0.64, the green half; pixel 28 moves from about 0.89 to 1.39
    // and wraps to 0.39, the red half.
    scroll.m[2][0] = 0.5f;
    device->setTransform(TS_TEXTURE0, scroll);
    device->setTextureStageState(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT2);
    meshQuad({0, 0, -1});
    EXPECT_EQ(pixel(4, 16), 0x00FF00u);
    EXPECT_EQ(pixel(28, 16), 0xFF0000u);
    device->setTexture(0, nullptr);
    t->release();
}

TEST_F(GfxDeviceTest, ProjectedCameraSpaceCoordinates)
{
    GfxTexture* t = solidTexture(2, 1, FMT_X8R8G8B8, {0xFFFF0000u, 0xFF00FF00u});
    device->setTexture(0, t);
    device->setTextureStageState(0, TSS_ADDRESSU, TADDRESS_CLAMP);
    // The coordinates are the vertex position in camera space, so the texture is laid over the
    // scene as if cast from the camera.
    device->setTextureStageState(0, TSS_TEXCOORDINDEX, TSS_TCI_CAMERASPACEPOSITION);
    // All four outputs are computed and then divided by the last one, per pixel.
    device->setTextureStageState(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT4 | TTFF_PROJECTED);
    // u = 0.5 x / z + 0.5: left of the axis red, right of it green; w = z.
    Matrix m;
    // Positions are row vectors, so u = 0.5 x + 0.5 z, v = 0.5 z and w = z before the division.
    // Afterwards v is 0.5 and u runs from 0 at the left edge to 1 at the right. The formula needs
    // the entries not set here to be zero.
    m.m[0][0] = 0.5f;
    m.m[2][0] = 0.5f;
    m.m[2][3] = 1;
    m.m[2][1] = 0.5f;
    device->setTransform(TS_TEXTURE0, m);
    meshQuad({0, 0, -1});
    EXPECT_EQ(pixel(2, 16), 0xFF0000u);
    EXPECT_EQ(pixel(29, 16), 0x00FF00u);
    device->setTexture(0, nullptr);
    t->release();
}

TEST_F(GfxDeviceTest, CopyRectsFromARenderTargetIntoATextureLevel)
{
    GfxSurface* target = nullptr;
    ASSERT_EQ(device->createRenderTarget(4, 4, FMT_X8R8G8B8, 0, false, &target), GFX_OK);
    GfxSurface* saved = nullptr;
    // This hands out a reference to the back buffer surface, kept so that the target can be put
    // back and then released at the end.
    device->getRenderTarget(&saved);
    ASSERT_EQ(device->setRenderTarget(target, nullptr), GFX_OK);
    GfxViewport vp;
    device->getViewport(vp);
    // Setting a target also resets the viewport to its size; with the old 32-pixel viewport kept,
    // this would fail.
    EXPECT_EQ(vp.width, 4u);
    device->clear(0, nullptr, CLEAR_TARGET, 0xFF0080FFu, 1, 0);
    GfxTexture* texture = nullptr;
    ASSERT_EQ(device->createTexture(4, 4, 1, 0, FMT_X8R8G8B8, POOL_MANAGED, &texture), GFX_OK);
    GfxSurface* level = nullptr;
    texture->getSurfaceLevel(0, &level);
    // The right and bottom edges are exclusive, so this is a 2 by 2 block. Placed at (2, 2) it
    // fills columns and rows 2 and 3 of the level.
    const GfxRect r{0, 0, 2, 2};
    const GfxPoint at{2, 2};
    ASSERT_EQ(device->copyRects(target, &r, 1, level, &at), GFX_OK);
    GfxLockedRect locked;
    ASSERT_EQ(texture->lockRect(0, locked, nullptr, LOCK_READONLY), GFX_OK);
    uint32_t row[4];
    unpackPixels(static_cast<uint8_t*>(locked.bits) + 3 * locked.pitch, 4, FMT_X8R8G8B8, row);
    texture->unlockRect(0);
    // In row 3, column 1 lies left of the copied block and keeps the zero of the new texture,
    // while column 3 lies inside it.
    EXPECT_EQ(row[1] & 0xFFFFFF, 0u);
    EXPECT_EQ(row[3] & 0xFFFFFF, 0x0080FFu);
    // The rectangle reaches to 5 on a surface of 4, and the copy is refused instead of being cut
    // to fit.
    const GfxRect outside{3, 3, 5, 5};
    EXPECT_EQ(device->copyRects(target, &outside, 1, level, nullptr), GFXERR_INVALIDCALL);
    device->setRenderTarget(saved, nullptr);
    saved->release();
    level->release();
    texture->release();
    target->release();
}

// Copies that stay in GL give the texels a copy through memory gives, into
// a texture level (read afterwards through a lock and by drawing it) and
// into a cube face; a 16-bit target still goes through memory.
TEST_F(GfxDeviceTest, CopiesInGlGiveWhatACopyThroughMemoryGives)
{
    std::vector<uint32_t> pattern(16 * 16);
    // The multiplication scatters neighbouring indices and the shift drops the result into the
    // colour bits: index 1 gives 0x9E3779. A copy that is shifted or upside down then differs
    // almost everywhere.
    for (uint32_t i = 0; i < pattern.size(); ++i)
        pattern[i] = 0xFF000000u | (i * 2654435761u >> 8);
    GfxTexture* source = solidTexture(16, 16, FMT_X8R8G8B8, pattern);
    GfxSurface* target = nullptr;
    ASSERT_EQ(device->createRenderTarget(16, 16, FMT_X8R8G8B8, 0, false, &target), GFX_OK);
    GfxSurface* saved = nullptr;
    device->getRenderTarget(&saved);
    ASSERT_EQ(device->setRenderTarget(target, nullptr), GFX_OK);
    device->setTexture(0, source);
    // Takes the texture as it is, with no share for the vertex colour, so the target holds the
    // pattern exactly. The setting stays in force for the draws further down.
    device->setTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    screenQuad(16);
    device->setTexture(0, nullptr);
    device->setRenderTarget(saved, nullptr);

    // The block is 11 wide and 9 high, and its source and destination offsets differ in both
    // directions, so swapped axes or a flipped copy cannot pass unnoticed.
    const GfxRect part{3, 2, 14, 11};
    const GfxPoint at{1, 4};
    std::array<std::vector<uint32_t>, 2> texels;
    // The first pass copies through memory and the second within GL, each into a new texture with
    // the same background.
    for (int inGl = 0; inGl < 2; ++inGl) {
        device->setPixelsStayInGl(inGl == 1);
        GfxTexture* texture = solidTexture(16, 16, FMT_X8R8G8B8, std::vector<uint32_t>(256, 0xFF203040u));
        GfxSurface* level = nullptr;
        texture->getSurfaceLevel(0, &level);
        const GfxStats before = device->stats();
        ASSERT_EQ(device->copyRects(target, &part, 1, level, &at), GFX_OK);
        // A copy through memory has to read the target back once, a copy in GL not at all. The
        // counter is compared before the lock below, so a read caused by that lock is not counted
        // against the copy.
        EXPECT_EQ((device->stats() - before).readBacks, inGl ? 0u : 1u);
        GfxLockedRect locked;
        ASSERT_EQ(texture->lockRect(0, locked, nullptr, LOCK_READONLY), GFX_OK);
        texels[size_t(inGl)].resize(256);
        for (int y = 0; y < 16; ++y)
            unpackPixels(static_cast<uint8_t*>(locked.bits) + y * locked.pitch, 16, FMT_X8R8G8B8,
                         &texels[size_t(inGl)][size_t(y) * 16]);
        texture->unlockRect(0);
        // What a draw samples is what the lock reads.
        device->setTexture(0, texture);
        // At 16 pixels for 16 texels, a pixel shows exactly the texel of the same position.
        screenQuad(16);
        device->setTexture(0, nullptr);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(pixel(x, y), texels[size_t(inGl)][size_t(y) * 16 + size_t(x)] & 0xFFFFFF) << x << "," << y;
        level->release();
        texture->release();
    }
    EXPECT_EQ(texels[0], texels[1]);
    // Destination (1, 4) must hold source (3, 2), the top left corner of the block. Comparing with
    // the pattern itself also catches an error that both paths share.
    EXPECT_EQ(texels[1][4 * 16 + 1] & 0xFFFFFF, pattern[2 * 16 + 3] & 0xFFFFFF);
    EXPECT_EQ(texels[1][0] & 0xFFFFFF, 0x203040u) << "outside the copied rectangle";

    GfxCubeTexture* cube = nullptr;
    ASSERT_EQ(device->createCubeTexture(16, 1, USAGE_RENDERTARGET, FMT_X8R8G8B8, POOL_DEFAULT, &cube), GFX_OK);
    GfxSurface* face = nullptr;
    cube->getCubeMapSurface(CUBEMAP_FACE_NEGATIVE_Y, 0, &face);
    // No rectangle and a count of 0 copy the whole surface.
    ASSERT_EQ(device->copyRects(target, nullptr, 0, face, nullptr), GFX_OK);
    GfxLockedRect locked;
    ASSERT_EQ(face->lockRect(locked, nullptr, LOCK_READONLY), GFX_OK);
    std::vector<uint32_t> faceTexels(256);
    // Reading 256 texels in one run relies on the rows lying without gaps, a pitch of 64 bytes for
    // 16 texels of 4 bytes.
    unpackPixels(static_cast<uint8_t*>(locked.bits), 256, FMT_X8R8G8B8, faceTexels.data());
    face->unlockRect();
    for (size_t i = 0; i < 256; ++i)
        ASSERT_EQ(faceTexels[i] & 0xFFFFFF, pattern[i] & 0xFFFFFF) << i;
    face->release();
    cube->release();

    GfxSurface* narrow = nullptr;
    ASSERT_EQ(device->createRenderTarget(4, 4, FMT_R5G6B5, 0, false, &narrow), GFX_OK);
    GfxTexture* narrowTexture = nullptr;
    ASSERT_EQ(device->createTexture(4, 4, 1, 0, FMT_R5G6B5, POOL_MANAGED, &narrowTexture), GFX_OK);
    GfxSurface* narrowLevel = nullptr;
    narrowTexture->getSurfaceLevel(0, &narrowLevel);
    // Copies within GL are still switched on from the last pass of the loop, so the one read back
    // counted below comes from the 16-bit format. The texels are not compared, only the path
    // taken.
    const GfxStats before = device->stats();
    ASSERT_EQ(device->copyRects(narrow, nullptr, 0, narrowLevel, nullptr), GFX_OK);
    EXPECT_EQ((device->stats() - before).readBacks, 1u);
    narrowLevel->release();
    narrowTexture->release();
    narrow->release();
    saved->release();
    target->release();
    source->release();
}

// A lock of a render target reads it whole; its unlock sends back only the
// rows and columns that changed, so everything else stays as it was drawn.
TEST_F(GfxDeviceTest, AnUnlockedTargetSendsBackOnlyWhatChanged)
{
    std::vector<uint32_t> pattern(32 * 32);
    for (uint32_t i = 0; i < pattern.size(); ++i)
        pattern[i] = 0xFF000000u | (i * 40503u * 977u);
    GfxTexture* source = solidTexture(32, 32, FMT_X8R8G8B8, pattern);
    device->setTexture(0, source);
    device->setTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    screenQuad(32);
    device->setTexture(0, nullptr);

    GfxSurface* bb = nullptr;
    device->getBackBuffer(0, &bb);
    // Taken after the drawing, so the upload of the source texture is not part of the difference.
    const GfxStats before = device->stats();
    GfxLockedRect locked;
    ASSERT_EQ(bb->lockRect(locked, nullptr, 0), GFX_OK);
    // Writes into the locked memory only; the target itself changes at the unlock.
    auto put = [&](int x, int y) {
        const uint32_t white = 0xFFFFFFFFu;
        packPixels(&white, 1, FMT_X8R8G8B8, static_cast<uint8_t*>(locked.bits) + y * locked.pitch + x * 4);
    };
    // The column covers rows 5 to 19 and the line sits in row 25. The untouched rows between them
    // let the two edits be sent as separate rectangles.
    for (int y = 5; y < 20; ++y)
        put(7, y); // a column of 15 rows
    for (int x = 2; x < 30; ++x)
        put(x, 25); // a row of 28 pixels
    ASSERT_EQ(bb->unlockRect(), GFX_OK);
    const GfxStats d = device->stats() - before;
    EXPECT_EQ(d.readBackPixels, 32u * 32u);
    EXPECT_EQ(d.uploads, 2u);
    // 15 + 28 = 43 pixels of 4 bytes are 172 bytes. One rectangle around both edits would be 28 by
    // 21, or 588 pixels.
    EXPECT_EQ(d.uploadedBytes, (15u + 28u) * 4u);
    bb->release();
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // The bounds repeat those of the two loops above and must change together with them.
            const bool edited = (x == 7 && y >= 5 && y < 20) || (y == 25 && x >= 2 && x < 30);
            ASSERT_EQ(pixel(x, y), edited ? 0xFFFFFFu : pattern[size_t(y) * 32 + size_t(x)] & 0xFFFFFF) << x << "," << y;
        }
    source->release();
}

TEST_F(GfxDeviceTest, BuffersLockInsideTheirSizeAndDrawsStayInsideThem)
{
    GfxVertexBuffer* vb = nullptr;
    ASSERT_EQ(device->createVertexBuffer(4 * sizeof(GfxScreenVertex), USAGE_WRITEONLY, FVF_SCREENVERTEX, POOL_DEFAULT, &vb), GFX_OK);
    uint8_t* data = nullptr;
    // Four vertices take far less than 1000 bytes, so the range runs past the end and is refused.
    EXPECT_EQ(vb->lock(0, 1000, &data, 0), GFXERR_INVALIDCALL);
    // An offset and size of 0 lock the whole buffer.
    ASSERT_EQ(vb->lock(0, 0, &data, 0), GFX_OK);
    const GfxScreenVertex v[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFF0000u, 0, 0}, {7.5f, -0.5f, 0.5f, 1, 0xFFFF0000u, 0, 0},
                                  {7.5f, 7.5f, 0.5f, 1, 0xFFFF0000u, 0, 0}, {-0.5f, 7.5f, 0.5f, 1, 0xFFFF0000u, 0, 0}};
    std::memcpy(data, v, sizeof v);
    // A buffer that is already locked cannot be locked again before its unlock.
    EXPECT_EQ(vb->lock(0, 0, &data, 0), GFXERR_INVALIDCALL);
    ASSERT_EQ(vb->unlock(), GFX_OK);
    GfxIndexBuffer* ib = nullptr;
    // Twelve bytes hold the six 16-bit indices of two triangles.
    ASSERT_EQ(device->createIndexBuffer(12, 0, FMT_INDEX16, POOL_DEFAULT, &ib), GFX_OK);
    ASSERT_EQ(ib->lock(0, 0, &data, 0), GFX_OK);
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(data, indices, sizeof indices);
    ib->unlock();
    device->setVertexShader(FVF_SCREENVERTEX);
    device->setStreamSource(0, vb, sizeof(GfxScreenVertex));
    device->setIndices(ib, 0);
    // A fan of 3 triangles needs 5 vertices; starting at vertex 1 it would reach vertex 5, and the
    // buffer ends at 3.
    EXPECT_EQ(device->drawPrimitive(PT_TRIANGLEFAN, 1, 3), GFXERR_INVALIDCALL);
    // Two triangles need 6 indices, but from index 3 only three are left.
    EXPECT_EQ(device->drawIndexedPrimitive(PT_TRIANGLELIST, 0, 4, 3, 2), GFXERR_INVALIDCALL);
    ASSERT_EQ(device->drawIndexedPrimitive(PT_TRIANGLELIST, 0, 4, 0, 2), GFX_OK);
    EXPECT_EQ(pixel(4, 4), 0xFF0000u);
    // A base vertex that leaves too few vertices for an index draws nothing.
    device->clear(0, nullptr, CLEAR_TARGET, 0, 1, 0);
    // The base is added to every index, so index 2 becomes vertex 4 and index 3 becomes vertex 5,
    // both past the end. The return value is left open, and the black pixel after the clear is
    // what counts.
    device->setIndices(ib, 2);
    device->drawIndexedPrimitive(PT_TRIANGLELIST, 0, 4, 0, 2);
    EXPECT_EQ(pixel(4, 4), 0u);
    // The buffers are taken off the device before they are released.
    device->setStreamSource(0, nullptr, 0);
    device->setIndices(nullptr, 0);
    vb->release();
    ib->release();
}

TEST_F(GfxDeviceTest, ResizedWindowReportsLostOnce)
{
    EXPECT_EQ(device->present(), GFX_OK);
    SDL_SetWindowSize(window->sdlWindow(), 48, 40);
    int w = 0, h = 0;
    // The size is asked for again to make sure the window really changed before the device is
    // expected to notice.
    window->clientSize(w, h);
    ASSERT_EQ(w, 48);
    EXPECT_EQ(device->present(), GFXERR_DEVICELOST);
    // The state query answers differently from present: the device can be replaced now, while
    // presenting with the old one keeps failing.
    EXPECT_EQ(device->testCooperativeLevel(), GFXERR_DEVICENOTRESET);
    EXPECT_EQ(device->present(), GFXERR_DEVICELOST);
    // A new device on the resized window has the new size and is not lost.
    delete device;
    // If creating the new device fails, TearDown then deletes a null pointer and not the old
    // device a second time.
    device = nullptr;
    GfxPresentParameters p;
    p.windowed = true;
    p.backBufferFormat = FMT_X8R8G8B8;
    ASSERT_EQ(system->createDevice(0, DEVTYPE_HAL, window.get(), CREATE_MIXED_VERTEXPROCESSING, p, &device), GFX_OK);
    // No size was given in the parameters, so createDevice takes it from the window and writes it
    // back into p.
    EXPECT_EQ(p.backBufferWidth, 48u);
    EXPECT_EQ(device->present(), GFX_OK);
    EXPECT_EQ(device->testCooperativeLevel(), GFX_OK);
}

TEST_F(GfxDeviceTest, TexturesFromFilesWithTheirSizeFormatAndMips)
{
    namespace fs = std::filesystem;
    // The process number keeps test runs in parallel from sharing one file.
    const fs::path file = fs::temp_directory_path() / ("vx_loader_" + std::to_string(getpid()) + ".tga");
    std::vector<uint32_t> pixels(8 * 4, 0xFF00FF00u);
    // A single red texel in the top left corner shows both the orientation and, in the smallest
    // level, the averaging.
    pixels[0] = 0xFFFF0000u;
    test::writeFile(file.string(), test::makeTga(8, 4, pixels, 32, false, true));
    GfxTexture* t = nullptr;
    // The defaults take the width and height from the file, and the full chain for 8 by 4 is 8x4,
    // 4x2, 2x1 and 1x1.
    ASSERT_EQ(createTextureFromFileEx(device, file.string(), IMAGE_DEFAULT, IMAGE_DEFAULT, 0, 0, FMT_R5G6B5,
                                      POOL_MANAGED, IMAGE_DEFAULT, IMAGE_DEFAULT, 0, &t), GFX_OK);
    EXPECT_EQ(t->levelCount(), 4u);
    GfxSurfaceDesc d;
    t->getLevelDesc(0, d);
    EXPECT_EQ(d.format, FMT_R5G6B5);
    EXPECT_EQ(d.width, 8u);
    GfxLockedRect locked;
    ASSERT_EQ(t->lockRect(0, locked, nullptr, LOCK_READONLY), GFX_OK);
    // Full red fills the top five bits, 0xF800, and full green the middle six, 0x07E0.
    EXPECT_EQ(static_cast<uint16_t*>(locked.bits)[0], 0xF800);
    EXPECT_EQ(static_cast<uint16_t*>(locked.bits)[1], 0x07E0);
    t->unlockRect(0);
    // The last level averages everything: mostly green.
    ASSERT_EQ(t->lockRect(3, locked, nullptr, LOCK_READONLY), GFX_OK);
    uint32_t last = 0;
    unpackPixels(static_cast<uint8_t*>(locked.bits), 1, FMT_R5G6B5, &last);
    t->unlockRect(3);
    // 31 of the 32 texels are green, so the average is about 247, above 0xE0 = 224 even after the
    // loss to six bits.
    EXPECT_GT((last >> 8) & 0xFF, 0xE0u);
    t->release();

    // A surface loads texel for texel without a filter.
    GfxSurface* s = nullptr;
    ASSERT_EQ(device->createImageSurface(8, 4, FMT_X8R8G8B8, &s), GFX_OK);
    // The surface has the size of the picture, so no scaling is needed, and the first two texels
    // must come through unchanged.
    ASSERT_EQ(loadSurfaceFromFile(s, file.string(), FILTER_NONE, 0), GFX_OK);
    ASSERT_EQ(s->lockRect(locked, nullptr, LOCK_READONLY), GFX_OK);
    uint32_t first[2];
    unpackPixels(static_cast<uint8_t*>(locked.bits), 2, FMT_X8R8G8B8, first);
    s->unlockRect();
    EXPECT_EQ(first[0], 0xFFFF0000u);
    EXPECT_EQ(first[1], 0xFF00FF00u);
    s->release();
    EXPECT_EQ(createTextureFromFileEx(device, "/nonexistent.tga", IMAGE_DEFAULT, IMAGE_DEFAULT, 0, 0, FMT_A8R8G8B8,
                                      POOL_MANAGED, IMAGE_DEFAULT, IMAGE_DEFAULT, 0, &t), GFXERR_NOTFOUND);
    fs::remove(file);
}

TEST(TexelPacking, EveryFormatRoundTripsARowInAnExactBuffer)
{
    // Black, white and a grey every format holds exactly; the row buffer has no
    // byte to spare, so a read past its end shows under the sanitizers.
    const std::vector<uint32_t> row = {0xFF000000u, 0xFFFFFFFFu, 0xFF000000u};
    // V8U8 is not in the list because its two channels cannot hold white. Formats without alpha
    // still qualify, since the row is opaque and they unpack as opaque.
    for (GfxFormat format : {FMT_A8R8G8B8, FMT_X8R8G8B8, FMT_R8G8B8, FMT_R5G6B5, FMT_X1R5G5B5, FMT_A1R5G5B5,
                             FMT_A4R4G4B4, FMT_L8, FMT_A8L8}) {
        SCOPED_TRACE(format);
        // Three texels of R8G8B8, for example, take 9 bytes, so a reader that fetches four bytes
        // at a time would overrun on the last one.
        std::vector<uint8_t> bytes(row.size() * size_t(formatBytesPerPixel(format)));
        packPixels(row.data(), uint32_t(row.size()), format, bytes.data());
        std::vector<uint32_t> back(row.size());
        unpackPixels(bytes.data(), uint32_t(row.size()), format, back.data());
        EXPECT_EQ(back, row);
    }
}

TEST_F(GfxDeviceTest, BumpEnvironmentMapOffsetsTheNextStage)
{
    GfxCaps caps;
    device->getDeviceCaps(caps);
    ASSERT_NE(caps.textureOpCaps & TEXOPCAPS_BUMPENVMAP, 0u);
    GfxTexture* bump = nullptr;
    ASSERT_EQ(device->createTexture(1, 1, 1, 0, FMT_V8U8, POOL_MANAGED, &bump), GFX_OK);
    GfxLockedRect locked;
    ASSERT_EQ(bump->lockRect(0, locked, nullptr, 0), GFX_OK);
    // The bytes are signed and 127 stands for 1, so 64 is about 0.504.
    static_cast<int8_t*>(locked.bits)[0] = 64; // du of one half
    static_cast<int8_t*>(locked.bits)[1] = 0;
    bump->unlockRect(0);
    GfxTexture* base = solidTexture(2, 1, FMT_X8R8G8B8, {0xFFFF0000u, 0xFF00FF00u});
    device->setTexture(0, bump);
    device->setTexture(1, base);
    device->setTextureStageState(0, TSS_COLOROP, TOP_BUMPENVMAP);
    // Stage states are integers, so the factor is passed as the bit pattern of the float. The
    // offset in u is this factor times du; dv is zero and adds nothing.
    device->setTextureStageState(0, TSS_BUMPENVMAT00, floatBits(1.0f));
    device->setTextureStageState(1, TSS_COLOROP, TOP_SELECTARG1);
    device->setTextureStageState(1, TSS_COLORARG1, TA_TEXTURE);
    device->setTextureStageState(1, TSS_TEXCOORDINDEX, 0);
    // The fixture sets point sampling for stage 0 only, and the base texture is sampled by stage
    // 1.
    device->setTextureStageState(1, TSS_MAGFILTER, TEXF_POINT);
    screenQuad(32);
    // Pixel 4 starts at u = 0.14 and is pushed by about 0.5 to 0.64, from the red texel into the
    // green one.
    EXPECT_EQ(pixel(4, 16), 0x00FF00u);
    // With a zero bump matrix the base texture is unshifted.
    device->setTextureStageState(0, TSS_BUMPENVMAT00, floatBits(0.0f));
    screenQuad(32);
    EXPECT_EQ(pixel(4, 16), 0xFF0000u);
    device->setTexture(0, nullptr);
    device->setTexture(1, nullptr);
    bump->release();
    base->release();
}

TEST_F(GfxDeviceTest, ClipPlanesAreInWorldSpaceAndAlphaTestCutsTexels)
{
    // Keep x >= 0 of the world, seen through a view that moves the world left by 1.
    device->setTransform(TS_VIEW, matrixTranslation(-1, 0, 0));
    // A point is kept where a x + b y + c z + d is not negative, here simply x >= 0.
    const float plane[4] = {1, 0, 0, 0};
    device->setClipPlane(0, plane);
    device->setRenderState(RS_CLIPPLANEENABLE, 1);
    meshQuad({0, 0, -1});
    // Plane and view are put back before the second half, which draws with the same device.
    device->setRenderState(RS_CLIPPLANEENABLE, 0);
    device->setTransform(TS_VIEW, Matrix::identity());
    // World x = 0 is view x = -1, a quarter of the way across.
    EXPECT_EQ(pixel(6, 16), 0u);
    // World x = 0 lands on pixel 8, so pixel 10 is kept. Were the plane taken in view space, the
    // edge would be at pixel 16 and this pixel would be black.
    EXPECT_EQ(pixel(10, 16), 0xFFFFFFu);

    device->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0, 1, 0);
    // Alpha 7 and 8 lie on either side of the reference 8, so the pair checks that the comparison
    // includes equality.
    GfxTexture* t = solidTexture(2, 1, FMT_A8R8G8B8, {0x07FFFFFFu, 0x08FFFFFFu});
    device->setTexture(0, t);
    device->setRenderState(RS_ALPHATESTENABLE, 1);
    device->setRenderState(RS_ALPHAREF, 8);
    device->setRenderState(RS_ALPHAFUNC, CMP_GREATEREQUAL);
    screenQuad(32);
    device->setRenderState(RS_ALPHATESTENABLE, 0);
    EXPECT_EQ(pixel(4, 16), 0u);
    // Blending is off, so a texel that passes is written at full strength in spite of its low
    // alpha.
    EXPECT_EQ(pixel(28, 16), 0xFFFFFFu);
    device->setTexture(0, nullptr);
    t->release();
}
