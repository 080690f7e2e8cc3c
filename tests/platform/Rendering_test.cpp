// Real pixels on the headless GL driver: what each drawing rule puts into the
// back buffer, read back through its lock.

#include "GraphicsFixture.h"

#include <array>

using namespace vx;
using vx::test::colourDistance;
using vx::test::GraphicsFixture;

namespace {

// A 2 x 2 quad in the z = 0 plane, clockwise as seen from -z (the front).
std::array<GfxMeshVertex, 6> quad(float z = 0, bool clockwise = true)
{
    // Position, then a normal pointing to -z towards the viewer, then texture coordinates with v
    // growing downwards.
    const GfxMeshVertex tl{-1, 1, z, 0, 0, -1, 0, 0}, tr{1, 1, z, 0, 0, -1, 1, 0};
    const GfxMeshVertex br{1, -1, z, 0, 0, -1, 1, 1}, bl{-1, -1, z, 0, 0, -1, 0, 1};
    if (clockwise)
        return {tl, tr, br, tl, br, bl};
    // Swaps the last two corners of both triangles, which reverses the winding but keeps positions
    // and normals.
    return {tl, br, tr, tl, bl, br};
}

std::array<GfxScreenVertex, 4> screenQuad(float x0, float y0, float x1, float y1, GfxColour colour)
{
    // Positions are already in pixels, with depth 0.5 and a reciprocal w of 1, so no transform
    // applies. The corners go clockwise from the top left, the order a triangle fan needs: 0, 1, 2
    // and then 0, 2, 3.
    return {GfxScreenVertex{x0, y0, 0.5f, 1, colour, 0, 0}, GfxScreenVertex{x1, y0, 0.5f, 1, colour, 1, 0},
            GfxScreenVertex{x1, y1, 0.5f, 1, colour, 1, 1}, GfxScreenVertex{x0, y1, 0.5f, 1, colour, 0, 1}};
}

} // namespace

// Places a camera so that the middle pixel always looks at the mesh quad. At distance 5 the view
// reaches 5 x tan(22.5 degrees) = 2.07 up and sideways, so a quad reaching 1 covers roughly
// columns and rows 17 to 47 of the 64.
class Rendering : public GraphicsFixture {
protected:
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        // Eye 5 in front of the z = 0 plane, looking along +z.
        renderer->setViewTransform(matrixLookAtLH({0, 0, -5}, {0, 0, 0}, {0, 1, 0}));
        renderer->setProjectionTransform(matrixPerspectiveFovLH(PI / 4, 1.0f, 0.25f, 100.0f));
        graphics->clearTargetAndDepth(0xFF000000u, 1.0f);
    }

    void drawMeshQuad(const std::array<GfxMeshVertex, 6>& v)
    {
        // Both draw helpers share the device's single vertex format, so each sets its own before
        // drawing.
        device->setVertexShader(FVF_MESHVERTEX);
        // A failed ASSERT here leaves just this helper, and the calling test carries on to its
        // pixel checks.
        ASSERT_EQ(renderer->beginScene(), GFX_OK);
        ASSERT_EQ(device->drawPrimitiveUP(PT_TRIANGLELIST, 2, v.data(), sizeof(GfxMeshVertex)), GFX_OK);
        ASSERT_EQ(renderer->endScene(), GFX_OK);
    }

    void drawScreenQuad(const std::array<GfxScreenVertex, 4>& v)
    {
        device->setVertexShader(FVF_SCREENVERTEX);
        ASSERT_EQ(device->drawPrimitiveUP(PT_TRIANGLEFAN, 2, v.data(), sizeof(GfxScreenVertex)), GFX_OK);
    }
};

TEST_F(Rendering, ClearStaysInsideTheViewport)
{
    // Starting at (8, 16) and 20 x 10 in size, the viewport covers columns 8 to 27 and rows 16 to
    // 25. The checks take the first and last pixel inside and the neighbours just outside.
    ASSERT_EQ(renderer->setViewport(0, 8, 16, 20, 10, 0, 1), GFX_OK);
    graphics->clearTarget(0xFFFF0000u);
    EXPECT_EQ(pixel(8, 16), 0xFF0000u);
    EXPECT_EQ(pixel(27, 25), 0xFF0000u);
    EXPECT_EQ(pixel(7, 16), 0u);
    EXPECT_EQ(pixel(28, 16), 0u);
    EXPECT_EQ(pixel(8, 15), 0u);
    EXPECT_EQ(pixel(8, 26), 0u);
}

TEST_F(Rendering, LitMaterialIsDiffuseTimesLightTimesCosine)
{
    // With no ambient light the colour comes from the directional light alone.
    renderer->setAmbientLight(0);
    // Light travelling along +z meets the quad's -z normal head on; at 60
    // degrees it gives half.
    const float c = 0.5f, s = 0.8660254f;
    // Full light gives 0.8 x 255 = 204 = 0xCC, and at 60 degrees half of that, 102 = 0x66. Light
    // travelling along -z hits the back: its cosine is negative and counts as zero, not as a
    // negative amount.
    const struct {
        float dx, dy, dz;
        uint32_t expected;
    } cases[] = {{0, 0, 1, 0xCC0000u}, {s, 0, c, 0x660000u}, {0, 0, -1, 0x000000u}};
    for (const auto& k : cases) {
        graphics->clearTargetAndDepth(0xFF000000u, 1.0f);
        renderer->setDirectionalLight(0, k.dx, k.dy, k.dz, 0.8f, 0.8f, 0.8f, 1);
        renderer->setMaterialDiffuse(1, 0, 0.0f, 1);
        renderer->setMaterialAmbient(0, 0, 0, 1);
        renderer->setStageTexture(0, nullptr);
        drawMeshQuad(quad());
        EXPECT_LE(colourDistance(pixel(32, 32), k.expected), 2) << std::hex << pixel(32, 32) << " for " << k.expected;
    }
    // Ambient light adds material ambient times the ambient colour.
    graphics->clearTargetAndDepth(0xFF000000u, 1.0f);
    // The light shines on the back of the quad, so the red diffuse colour left from the loop adds
    // nothing and only ambient remains: 0x80 times (0, 1, 0).
    renderer->setDirectionalLight(0, 0, 0, -1, 1, 1, 1, 1);
    renderer->setAmbientLight(0xFF808080u);
    renderer->setMaterialAmbient(0, 1, 0, 1);
    drawMeshQuad(quad());
    EXPECT_LE(colourDistance(pixel(32, 32), 0x008000u), 2);
}

TEST_F(Rendering, LinearFogAtTheMidpointIsHalfFogColour)
{
    // Without lighting the mesh vertices, which carry no colour, draw white.
    renderer->disableLighting();
    renderer->setFogColour(0xFF0000FFu);
    renderer->setFogRange(4, 6); // the quad lies 5 in front of the eye
    renderer->enableFog();
    drawMeshQuad(quad());
    // The share of surface colour is (end - distance) / (end - start) = (6 - 5) / 2 = 0.5, so
    // white and blue mix to 0x8080FF.
    EXPECT_LE(colourDistance(pixel(32, 32), 0x8080FFu), 2) << std::hex << pixel(32, 32);
    // Before the fog starts the surface keeps its colour; beyond the end it is fog.
    graphics->clearTargetAndDepth(0xFF000000u, 1.0f);
    // The formula gives (8 - 5) / 2 = 1.5 here and (3 - 5) / 2 = -1 for the range 1 to 3; the
    // share is limited to between 0 and 1.
    renderer->setFogRange(6, 8);
    drawMeshQuad(quad());
    EXPECT_LE(colourDistance(pixel(32, 32), 0xFFFFFFu), 1);
    graphics->clearTargetAndDepth(0xFF000000u, 1.0f);
    renderer->setFogRange(1, 3);
    drawMeshQuad(quad());
    EXPECT_LE(colourDistance(pixel(32, 32), 0x0000FFu), 1);
    // Fog that starts where it ends is a step at that distance (the aircraft
    // preview's 500 to 500), not a division by zero.
    for (auto [at, expected] : {std::pair{500.0f, 0xFFFFFFu}, {2.0f, 0x0000FFu}}) {
        graphics->clearTargetAndDepth(0xFF000000u, 1.0f);
        // At 500 the quad, 5 away, lies before the step and stays white; at 2 it lies beyond and
        // is all fog.
        renderer->setFogRange(at, at);
        drawMeshQuad(quad());
        EXPECT_LE(colourDistance(pixel(32, 32), expected), 1) << at;
    }
}

TEST_F(Rendering, AlphaBlendAtHalf)
{
    graphics->clearTarget(0xFF0000FFu);
    renderer->setStageTexture(0, nullptr);
    renderer->enableAlphaBlend();
    // Pixel centres are at integers, so edges at -0.5 and 63.5 cover the whole 64 x 64 buffer.
    // Alpha 0x80 is 128 / 255, about a half: red and green come to 128, while blue is full in both
    // colours and stays 255.
    drawScreenQuad(screenQuad(-0.5f, -0.5f, 63.5f, 63.5f, 0x80FFFFFFu));
    EXPECT_LE(colourDistance(pixel(10, 10), 0x8080FFu), 1) << std::hex << pixel(10, 10);
    renderer->disableAlphaBlend();
    // The same quad without blending overwrites the buffer, and its alpha has no effect.
    drawScreenQuad(screenQuad(-0.5f, -0.5f, 63.5f, 63.5f, 0x80FFFFFFu));
    EXPECT_EQ(pixel(10, 10), 0xFFFFFFu);
}

TEST_F(Rendering, CounterClockwiseFacesAreCulledByDefault)
{
    renderer->disableLighting();
    // The cull mode names the winding that is removed, so CULL_CCW keeps clockwise faces and
    // CULL_CW keeps the others.
    const struct {
        bool clockwise;
        uint32_t cull;
        bool drawn;
    } cases[] = {{true, CULL_CCW, true}, {false, CULL_CCW, false}, {true, CULL_CW, false},
                 {false, CULL_CW, true}, {false, CULL_NONE, true}};
    for (const auto& k : cases) {
        graphics->clearTargetAndDepth(0xFF000000u, 1.0f);
        renderer->setCullMode(k.cull);
        drawMeshQuad(quad(0, k.clockwise));
        EXPECT_EQ(pixel(32, 32), k.drawn ? 0xFFFFFFu : 0u) << "clockwise " << k.clockwise << " cull " << k.cull;
    }
    // Pre-transformed triangles follow the same rule on the screen.
    graphics->clearTargetAndDepth(0xFF000000u, 1.0f);
    renderer->setCullMode(CULL_CCW);
    auto v = screenQuad(0, 0, 20, 20, 0xFFFFFFFFu);
    // Exchanging the top right and bottom left corners turns the fan counter-clockwise.
    std::swap(v[1], v[3]);
    drawScreenQuad(v);
    EXPECT_EQ(pixel(10, 10), 0u);
}

TEST_F(Rendering, TopOfTheSceneIsTheFirstRow)
{
    renderer->disableLighting();
    // A quad above the eye's axis only: it covers the upper rows.
    std::array<GfxMeshVertex, 6> v = quad();
    // The upper corners move to y = 2 and the lower ones to 0.5. With 2.07 visible above the axis,
    // that spans roughly rows 1 to 24, so row 5 is covered and row 60 is not.
    for (auto& p : v)
        p.y = p.y > 0 ? 2.0f : 0.5f;
    drawMeshQuad(v);
    EXPECT_EQ(pixel(32, 5), 0xFFFFFFu);
    EXPECT_EQ(pixel(32, 60), 0u);
}

TEST_F(Rendering, TwoByTwoTextureOnFourByFourQuadGivesExactTexels)
{
    GfxTexture* texture = nullptr;
    ASSERT_EQ(device->createTexture(2, 2, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &texture), GFX_OK);
    // Row by row from the top: red, green, then blue, white.
    const uint32_t texels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    GfxLockedRect locked;
    ASSERT_EQ(texture->lockRect(0, locked, nullptr, 0), GFX_OK);
    packPixels(texels, 2, FMT_A8R8G8B8, static_cast<uint8_t*>(locked.bits));
    // The second row starts one pitch further on; a locked row may be longer than its two pixels,
    // so the rows are packed separately.
    packPixels(texels + 2, 2, FMT_A8R8G8B8, static_cast<uint8_t*>(locked.bits) + locked.pitch);
    ASSERT_EQ(texture->unlockRect(0), GFX_OK);

    for (uint32_t filter : {TEXF_POINT, TEXF_LINEAR}) {
        graphics->clearTarget(0xFF000000u);
        renderer->setStageTexture(0, texture);
        device->setTextureStageState(0, TSS_MAGFILTER, filter);
        device->setTextureStageState(0, TSS_MINFILTER, filter);
        // Clamping matters for the linear pass. Pixel 8 samples at u = 0.5 / 4 = 0.125, a quarter
        // texel in and so before the first texel's centre. Clamped, it stays pure red; wrapped, it
        // would mix in the opposite edge.
        device->setTextureStageState(0, TSS_ADDRESSU, TADDRESS_CLAMP);
        device->setTextureStageState(0, TSS_ADDRESSV, TADDRESS_CLAMP);
        // Pixel centres at integers: the quad's edges lie half a pixel outside them.
        drawScreenQuad(screenQuad(7.5f, 3.5f, 11.5f, 7.5f, 0xFFFFFFFFu));
        // Reads the buffer once for all the checks below, as pixel() copies the whole buffer on
        // each call.
        const std::vector<uint32_t> p = readBack();
        auto at = [&](int x, int y) { return p[size_t(y) * 64 + size_t(x)] & 0xFFFFFFu; };
        if (filter == TEXF_POINT) {
            // Each texel covers 2 x 2 pixels: offset (2, 1) gives index (1 / 2) * 2 + 2 / 2 = 1,
            // which is green.
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    EXPECT_EQ(at(8 + x, 4 + y), texels[(y / 2) * 2 + x / 2] & 0xFFFFFFu) << x << "," << y;
        } else {
            // Linear filtering at the quad's corners still lands on texel centres' quarter points.
            EXPECT_LE(colourDistance(at(8, 4), 0xFF0000u), 1);
            EXPECT_LE(colourDistance(at(11, 7), 0xFFFFFFu), 1);
        }
        // One pixel beyond each of the four sides must still be black.
        EXPECT_EQ(at(7, 4), 0u);
        EXPECT_EQ(at(12, 4), 0u);
        EXPECT_EQ(at(8, 3), 0u);
        EXPECT_EQ(at(8, 8), 0u);
    }
    // Unbind the texture before giving up the test's reference, so the stage does not go on using
    // it.
    renderer->setStageTexture(0, nullptr);
    texture->release();
}

TEST_F(Rendering, LitTexturedFoggedMesh)
{
    GfxTexture* texture = nullptr;
    ASSERT_EQ(device->createTexture(1, 1, 1, 0, FMT_X8R8G8B8, POOL_MANAGED, &texture), GFX_OK);
    GfxLockedRect locked;
    ASSERT_EQ(texture->lockRect(0, locked, nullptr, 0), GFX_OK);
    const uint32_t green = 0xFF00FF00u;
    packPixels(&green, 1, FMT_X8R8G8B8, static_cast<uint8_t*>(locked.bits));
    texture->unlockRect(0);
    renderer->setAmbientLight(0);
    renderer->setDirectionalLight(0, 0, 0, 1, 1, 1, 1, 1);
    // Half-grey diffuse under full white light, so lighting alone halves the green texel to about
    // 128.
    renderer->setMaterialDiffuse(0.5f, 0.5f, 0.5f, 1);
    renderer->setStageTexture(0, texture);
    renderer->setFogColour(0xFFFF0000u);
    renderer->setFogRange(4, 6);
    renderer->enableFog();
    drawMeshQuad(quad());
    // texture x lit diffuse = (0, 0.5, 0), then half way to red fog.
    EXPECT_LE(colourDistance(pixel(32, 32), 0x804000u), 2) << std::hex << pixel(32, 32);
    EXPECT_EQ(graphics->present(), GFX_OK);
    renderer->setStageTexture(0, nullptr);
    texture->release();
}

TEST_F(Rendering, DepthTestKeepsTheNearerSurface)
{
    renderer->disableLighting();
    renderer->setMaterialDiffuse(1, 1, 1, 1);
    device->setRenderState(RS_TEXTUREFACTOR, 0);
    // Drawn unlit and therefore white, at distance 5. The later quads are lit red, so the colour
    // of the pixel tells which surface won.
    drawMeshQuad(quad(0));
    // A farther quad drawn afterwards stays hidden; a nearer one shows.
    renderer->enableLighting();
    renderer->setAmbientLight(0);
    renderer->setDirectionalLight(0, 0, 0, 1, 1, 1, 1, 1);
    renderer->setMaterialDiffuse(1, 0, 0, 1);
    // At z = 1 this quad is 6 from the eye, behind the white one; the next, at z = -1, is 4 away
    // and in front. Depth is not cleared between the draws, since the test depends on what the
    // first one left.
    drawMeshQuad(quad(1));
    EXPECT_EQ(pixel(32, 32), 0xFFFFFFu);
    drawMeshQuad(quad(-1));
    EXPECT_EQ(pixel(32, 32), 0xFF0000u);
}

TEST_F(Rendering, RenderTargetTextureKeepsTopRowFirst)
{
    GfxTexture* target = nullptr;
    ASSERT_EQ(device->createTexture(4, 4, 1, USAGE_RENDERTARGET, FMT_X8R8G8B8, POOL_DEFAULT, &target), GFX_OK);
    GfxSurface* surface = nullptr;
    ASSERT_EQ(target->getSurfaceLevel(0, &surface), GFX_OK);
    // The current target and depth surface are fetched so they can be put back; both calls hand
    // out references that are released further down.
    GfxSurface* saved = nullptr;
    ASSERT_EQ(device->getRenderTarget(&saved), GFX_OK);
    GfxSurface* savedDepth = nullptr;
    ASSERT_EQ(device->getDepthStencilSurface(&savedDepth), GFX_OK);
    // No depth surface goes with this target, so just colour is cleared and drawn.
    ASSERT_EQ(device->setRenderTarget(surface, nullptr), GFX_OK);
    device->clear(0, nullptr, CLEAR_TARGET, 0xFFFF0000u, 1, 0);
    renderer->setStageTexture(0, nullptr);
    // Edges at -0.5 and 1.5 cover rows 0 and 1, leaving rows 2 and 3 in the red of the clear.
    drawScreenQuad(screenQuad(-0.5f, -0.5f, 3.5f, 1.5f, 0xFF00FF00u));
    GfxLockedRect locked;
    ASSERT_EQ(surface->lockRect(locked, nullptr, LOCK_READONLY), GFX_OK);
    uint32_t rows[4];
    // Takes the first pixel of each row, stepping by the pitch. Were the image stored bottom row
    // first, as GL does by default, red would come out on top.
    for (int y = 0; y < 4; ++y)
        unpackPixels(static_cast<uint8_t*>(locked.bits) + y * locked.pitch, 1, FMT_X8R8G8B8, &rows[y]);
    surface->unlockRect();
    EXPECT_EQ(rows[0] & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(rows[1] & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(rows[2] & 0xFFFFFF, 0xFF0000u);

    // Drawn back onto the back buffer, the texture's first row is again on top.
    ASSERT_EQ(device->setRenderTarget(saved, savedDepth), GFX_OK);
    saved->release();
    savedDepth->release();
    surface->release();
    graphics->clearTarget(0xFF000000u);
    renderer->setStageTexture(0, target);
    // One texel falls on one pixel, and point filtering keeps the green and red rows from mixing
    // at their border.
    device->setTextureStageState(0, TSS_MAGFILTER, TEXF_POINT);
    drawScreenQuad(screenQuad(-0.5f, -0.5f, 3.5f, 3.5f, 0xFFFFFFFFu));
    EXPECT_EQ(pixel(0, 0), 0x00FF00u);
    EXPECT_EQ(pixel(0, 3), 0xFF0000u);
    renderer->setStageTexture(0, nullptr);
    target->release();
}

TEST_F(Rendering, BackBufferWritesThroughItsLock)
{
    GfxSurface* bb = graphics->backBuffer();
    GfxLockedRect locked;
    // Left, top, right, bottom, with right and bottom excluded. The locked pointer starts at the
    // rectangle's corner, so the first pixel written is (5, 6).
    const GfxRect rect{5, 6, 7, 8};
    ASSERT_EQ(bb->lockRect(locked, &rect, 0), GFX_OK);
    const uint32_t yellow = 0xFFFFFF00u;
    packPixels(&yellow, 1, bb->desc().format, static_cast<uint8_t*>(locked.bits));
    ASSERT_EQ(bb->unlockRect(), GFX_OK);
    EXPECT_EQ(pixel(5, 6), 0xFFFF00u);
    EXPECT_EQ(pixel(6, 6), 0u);
    // A surface that is not locked refuses to be unlocked.
    EXPECT_EQ(bb->unlockRect(), GFXERR_INVALIDCALL);
    // Starts inside the 64 x 64 buffer but runs past its edge; it is refused and not cut down to
    // fit.
    const GfxRect outside{60, 60, 70, 70};
    EXPECT_EQ(bb->lockRect(locked, &outside, 0), GFXERR_INVALIDCALL);
}

TEST_F(Rendering, StencilMasksLaterDraws)
{
    // The test needs stencil bits, which this depth format provides.
    ASSERT_EQ(device->presentParameters().autoDepthStencilFormat, FMT_D24S8);
    device->clear(0, nullptr, CLEAR_STENCIL, 0, 1, 0);
    renderer->setStageTexture(0, nullptr);
    device->setRenderState(RS_STENCILENABLE, 1);
    // First pass: wherever the quad is drawn the reference value 1 replaces the cleared 0. Colour
    // writes are off, so the mask itself leaves the picture unchanged.
    device->setRenderState(RS_STENCILFUNC, CMP_ALWAYS);
    device->setRenderState(RS_STENCILREF, 1);
    device->setRenderState(RS_STENCILPASS, STENCILOP_REPLACE);
    device->setRenderState(RS_COLORWRITEENABLE, 0);
    // Covers columns 0 to 31, the left half.
    drawScreenQuad(screenQuad(-0.5f, -0.5f, 31.5f, 63.5f, 0xFFFFFFFFu));
    device->setRenderState(RS_COLORWRITEENABLE, COLORWRITEENABLE_ALL);
    // Second pass: draws only where the stencil equals the reference, still 1, and KEEP leaves the
    // mask as it is. Colour writes had to come back on first.
    device->setRenderState(RS_STENCILFUNC, CMP_EQUAL);
    device->setRenderState(RS_STENCILPASS, STENCILOP_KEEP);
    drawScreenQuad(screenQuad(-0.5f, -0.5f, 63.5f, 63.5f, 0xFF00FF00u));
    device->setRenderState(RS_STENCILENABLE, 0);
    EXPECT_EQ(pixel(10, 10), 0x00FF00u);
    // Column 40 lies outside the mask, so the full-size green quad leaves it black.
    EXPECT_EQ(pixel(40, 10), 0u);
}
