/*
 * Checks the renderer by calling its setters and reading the result back from the device, then
 * tests its frustum arithmetic and its reference-counted texture cache. Cache tests write small
 * bitmaps into a temporary folder that is made current, because texture names are looked up
 * relative to the current folder. A load adds a reference and has to be matched by a release
 * before the test ends, since the renderer's destructor does not free textures that are still
 * held.
 */
#include "GraphicsFixture.h"
#include "host/TestImages.h"

#include <filesystem>

using namespace vx;
using vx::test::GraphicsFixture;

namespace fs = std::filesystem;

// Adds a scratch folder, named by process id, to the graphics fixture. The current folder belongs
// to the whole process, so the old one is saved before the change and put back afterwards.
class RendererTest : public GraphicsFixture {
protected:
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        dir = fs::temp_directory_path() / ("vx_renderer_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        previous = fs::current_path();
        fs::current_path(dir);
    }
    void TearDown() override
    {
        GraphicsFixture::TearDown();
        // Step out of the folder before deleting it, or the process would be left in a current
        // folder that no longer exists.
        fs::current_path(previous);
        fs::remove_all(dir);
    }
    void writeImage(const std::string& name, uint32_t colour = 0xFF102030u)
    {
        // The name is relative, so the file lands in the scratch folder unless the name itself
        // climbs out. The four pixels share one colour, stored as 24-bit.
        test::writeFile(name, test::makeBmp(2, 2, {colour, colour, colour, colour}, 24, false));
    }
    fs::path dir, previous;
};

TEST_F(RendererTest, DefaultStates)
{
    uint32_t v = 0;
    const struct {
        uint32_t state, value;
    } states[] = {{RS_CULLMODE, CULL_CCW}, {RS_SRCBLEND, BLEND_SRCALPHA}, {RS_DESTBLEND, BLEND_INVSRCALPHA},
                  {RS_LIGHTING, 1}, {RS_AMBIENT, 0xFFFFFFFFu}, {RS_FOGENABLE, 0}, {RS_ALPHAFUNC, CMP_ALWAYS},
                  {RS_COLORWRITEENABLE, 0xF}, {RS_STENCILENABLE, 0}};
    for (const auto& s : states) {
        // Stops at a failed query, because v would otherwise still hold the previous state's value
        // and be compared as if it were new.
        ASSERT_EQ(device->getRenderState(s.state, v), GFX_OK);
        EXPECT_EQ(v, s.value) << "state " << s.state;
    }
    for (uint32_t stage = 0; stage < 8; ++stage) {
        device->getTextureStageState(stage, TSS_COLOROP, v);
        EXPECT_EQ(v, uint32_t(TOP_MODULATE));
        device->getTextureStageState(stage, TSS_ALPHAARG2, v);
        EXPECT_EQ(v, uint32_t(TA_DIFFUSE));
        device->getTextureStageState(stage, TSS_MIPFILTER, v);
        EXPECT_EQ(v, uint32_t(TEXF_POINT));
    }
    Matrix m;
    device->getTransform(TS_VIEW, m);
    // The default eye sits at z = 1 and looks at the origin, so the view runs along -z.
    EXPECT_EQ(m, matrixLookAtLH({0, 0, 1}, {0, 0, 0}, {0, 1, 0}));
    device->getTransform(TS_PROJECTION, m);
    EXPECT_EQ(m, matrixPerspectiveFovLH(PI / 4, 1.0f, 0.25f, 50000.0f));
    device->getVertexShader(v);
    EXPECT_EQ(v, FVF_MESHVERTEX);
    const GfxMaterial& mat = renderer->currentMaterial();
    EXPECT_EQ(mat.diffuse, (GfxColourValue{1, 1, 1, 1}));
    EXPECT_EQ(mat.emissive, (GfxColourValue{0, 0, 0, 0}));
    GfxLight light;
    ASSERT_EQ(device->getLight(0, light), GFX_OK);
    EXPECT_EQ(light.direction, (GfxVector{0, 0, 1}));
    bool on = false;
    device->getLightEnable(0, on);
    EXPECT_TRUE(on);
}

TEST_F(RendererTest, StateSwitchesReachTheDevice)
{
    uint32_t v = 0;
    // Just the low eight bits reach the device: 0x1F3 becomes 0xF3.
    renderer->setZBias(0x1F3);
    device->getRenderState(RS_ZBIAS, v);
    EXPECT_EQ(v, 0xF3u);
    renderer->setFogRange(10, 250);
    device->getRenderState(RS_FOGTABLEMODE, v);
    EXPECT_EQ(v, uint32_t(FOG_LINEAR));
    device->getRenderState(RS_FOGEND, v);
    // Render states are 32-bit words, so the fog distance is stored as the bit pattern of a float
    // and has to be converted back.
    EXPECT_EQ(bitsFloat(v), 250.0f);
    renderer->setDirectionalLight(2, 1, 0, 0, 0.5f, 0.25f, 1, 1);
    // Changes the specular colour of a light already set: the light is read from the device,
    // altered and written back, so the diffuse colour and direction given above must survive.
    ASSERT_EQ(renderer->setLightSpecular(2, 1, 1, 0, 1), GFX_OK);
    GfxLight light;
    device->getLight(2, light);
    EXPECT_EQ(light.diffuse, (GfxColourValue{0.5f, 0.25f, 1, 1}));
    EXPECT_EQ(light.specular, (GfxColourValue{1, 1, 0, 1}));
    EXPECT_EQ(light.direction, (GfxVector{1, 0, 0}));
    // A light never set has nothing to read back.
    EXPECT_EQ(renderer->setLightSpecular(6, 1, 1, 1, 1), GFXERR_INVALIDCALL);
    renderer->setMaterialEmissive(0.1f, 0.2f, 0.3f, 0.4f);
    GfxMaterial m;
    device->getMaterial(m);
    EXPECT_EQ(m.emissive, (GfxColourValue{0.1f, 0.2f, 0.3f, 0.4f}));
    // Setting one part of the material keeps the rest, here the default white diffuse.
    EXPECT_EQ(m.diffuse, (GfxColourValue{1, 1, 1, 1}));
}

TEST_F(RendererTest, ViewportRecordsAreRangeChecked)
{
    ASSERT_EQ(renderer->setViewport(4, 1, 2, 30, 40, 0, 1), GFX_OK);
    EXPECT_EQ(renderer->viewport(4), (GfxViewport{1, 2, 30, 40, 0, 1}));
    // Records run from 0 to 4, so 5 is the first index past the end.
    for (int bad : {5, -1, 1000}) {
        EXPECT_EQ(renderer->setViewport(bad, 0, 0, 8, 8, 0, 1), GFXERR_INVALIDCALL);
    }
    GfxViewport vp;
    device->getViewport(vp);
    // Setting record 4 also applied it to the device, and the refused calls after it changed
    // nothing there.
    EXPECT_EQ(vp, (GfxViewport{1, 2, 30, 40, 0, 1}));
    EXPECT_EQ(renderer->viewport(0), GfxViewport{});
}

TEST_F(RendererTest, FrustumPlanesAndSphereTests)
{
    // An orthographic box x, y in [-1, 1], z from 0 to 10: every plane is exact.
    renderer->setViewTransform(Matrix::identity());
    renderer->setProjectionTransform(matrixOrthoLH(2, 2, 0, 10));
    renderer->updateFrustumWithFarPlane(10);
    // A plane (a, b, c, d) gives the signed distance ax + by + cz + d, positive inside the box.
    // For the left plane that is x + 1: zero at x = -1 and -2 at x = -3.
    EXPECT_EQ(renderer->frustumPlane(FRUSTUM_LEFT), Plane(1, 0, 0, 1));
    EXPECT_EQ(renderer->frustumPlane(FRUSTUM_RIGHT), Plane(-1, 0, 0, 1));
    EXPECT_EQ(renderer->frustumPlane(FRUSTUM_TOP), Plane(0, -1, 0, 1));
    EXPECT_EQ(renderer->frustumPlane(FRUSTUM_BOTTOM), Plane(0, 1, 0, 1));
    EXPECT_EQ(renderer->frustumPlane(FRUSTUM_NEAR), Plane(0, 0, 1, 0));
    EXPECT_EQ(renderer->frustumPlane(FRUSTUM_FAR), Plane(0, 0, -1, 10));

    // A sphere is outside when its centre lies more than r behind some plane, and inside when it
    // lies more than r in front of all six. Touching is neither: x = -2 with r = 1 gives a left
    // distance of -1, which is not below -1. At z = 11.5 the far distance is 10 - 11.5 = -1.5, so
    // that sphere is outside.
    const struct {
        float x, y, z, r;
        bool outside, inside;
    } cases[] = {
        {0, 0, 5, 0.5f, false, true},   // well inside
        {0, 0, 5, 1, false, false},     // touching left, right, top and bottom from inside
        {-3, 0, 5, 1, true, false},     // beyond the left plane
        {-2, 0, 5, 1, false, false},    // touching the left plane from outside
        {0, 0, 11.5f, 1, true, false},  // beyond the far plane
        {0, 0, -0.5f, 1, false, false}, // straddling the near plane
    };
    for (const auto& k : cases) {
        const float c[3] = {k.x, k.y, k.z};
        EXPECT_EQ(renderer->sphereOutsideFrustum(c, k.r), k.outside) << k.x << " " << k.z << " " << k.r;
        EXPECT_EQ(renderer->sphereInsideFrustum(c, k.r), k.inside) << k.x << " " << k.z << " " << k.r;
    }
    // The far plane sits `distance` beyond the near plane whatever the projection's far clip.
    renderer->updateFrustumWithFarPlane(4);
    EXPECT_EQ(renderer->frustumPlane(FRUSTUM_FAR), Plane(0, 0, -1, 4));
}

TEST_F(RendererTest, TextureCacheSharesNamesWithoutRegardToCase)
{
    writeImage("grass.bmp");
    EXPECT_EQ(chooseTextureFormat(graphics.get()), FMT_A8R8G8B8);
    GfxTexture* a = renderer->loadTexture("grass.bmp");
    ASSERT_NE(a, nullptr);
    GfxTexture* b = renderer->loadTexture("GRASS.BMP");
    EXPECT_EQ(a, b);
    EXPECT_EQ(renderer->cachedTextureCount(), 1);
    // The second load found the first entry and added a reference, so it takes two releases to
    // empty the cache.
    EXPECT_EQ(renderer->cachedTextureReferences(0), 2);
    EXPECT_EQ(renderer->cachedTextureName(0), "grass.bmp");
    GfxSurfaceDesc d;
    a->getLevelDesc(0, d);
    EXPECT_EQ(d.format, FMT_A8R8G8B8);
    EXPECT_EQ(a->levelCount(), 2u); // 2 x 2 with its full chain
    renderer->releaseTexture(b);
    EXPECT_EQ(renderer->cachedTextureCount(), 1);
    renderer->releaseTexture(a);
    EXPECT_EQ(renderer->cachedTextureCount(), 0);
    // None, or a texture the cache does not hold: nothing happens.
    renderer->releaseTexture(nullptr);
    GfxTexture* own = nullptr;
    ASSERT_EQ(device->createTexture(1, 1, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &own), GFX_OK);
    renderer->releaseTexture(own);
    // The cache must not drop a reference it never took: the count stays 1 and the test releases
    // its own texture.
    EXPECT_EQ(own->referenceCount(), 1u);
    own->release();
    EXPECT_EQ(renderer->loadTexture(""), nullptr);
    EXPECT_EQ(renderer->loadTexture("missing.bmp"), nullptr);
    // Failed loads take up no entry.
    EXPECT_EQ(renderer->cachedTextureCount(), 0);
}

TEST_F(RendererTest, TextureNamesArePlainAndFoundWithoutRegardToCase)
{
    fs::create_directories("sub");
    writeImage("sub/Bark.TGA.bmp");
    GfxTexture* t = renderer->loadTexture("SUB/bark.tga.BMP");
    ASSERT_NE(t, nullptr);
    // The entry keeps the name as it was asked for, not the spelling found on disk.
    EXPECT_EQ(renderer->cachedTextureName(0), "SUB/bark.tga.BMP");
    renderer->releaseTexture(t);
    // Outside input never leaves the current folder.
    writeImage("../vx_outside.bmp");
    // The file does exist there, so the null result comes from refusing the path and not from a
    // missing file.
    EXPECT_EQ(renderer->loadTexture("../vx_outside.bmp"), nullptr);
    // An absolute path is refused even though it points inside the current folder.
    EXPECT_EQ(renderer->loadTexture((dir / "sub/Bark.TGA.bmp").string()), nullptr);
    EXPECT_EQ(renderer->cachedTextureCount(), 0);
    // TearDown removes just the scratch folder, and this file lies beside it.
    fs::remove("../vx_outside.bmp");
}

TEST_F(RendererTest, ReleasingMovesTheLastEntryIntoTheGap)
{
    writeImage("a.bmp"), writeImage("b.bmp"), writeImage("c.bmp");
    GfxTexture* a = renderer->loadTexture("a.bmp");
    GfxTexture* b = renderer->loadTexture("b.bmp");
    GfxTexture* c = renderer->loadTexture("c.bmp");
    ASSERT_TRUE(a && b && c);
    renderer->releaseTexture(a);
    ASSERT_EQ(renderer->cachedTextureCount(), 2);
    // Entries were a, b, c. Releasing a moves c from index 2 to index 0 while b stays at 1, so an
    // index is not a lasting handle across releases.
    EXPECT_EQ(renderer->cachedTexture(0), c);
    EXPECT_EQ(renderer->cachedTextureName(0), "c.bmp");
    EXPECT_EQ(renderer->cachedTexture(1), b);
    renderer->releaseTexture(b);
    renderer->releaseTexture(c);
    EXPECT_EQ(renderer->cachedTextureCount(), 0);
}

TEST_F(RendererTest, FullCacheStillSharesCachedNames)
{
    writeImage("t.bmp");
    std::vector<GfxTexture*> held;
    for (int i = 0; i < TEXTURE_CACHE_SIZE; ++i) {
        // Distinct names of the one file.
        std::string name = "t.bmp";
        // Gives t.bmp, ./t.bmp, ././t.bmp and so on. The cache compares names as text, so these
        // fill separate entries although they open the same file.
        for (int k = 0; k < i; ++k)
            name.insert(0, "./");
        GfxTexture* t = renderer->loadTextureWithFormat(name, FMT_X8R8G8B8, 1);
        ASSERT_NE(t, nullptr) << i;
        held.push_back(t);
    }
    EXPECT_EQ(renderer->cachedTextureCount(), TEXTURE_CACHE_SIZE);
    writeImage("new.bmp");
    // The file is there, but a name not yet cached needs a free entry.
    EXPECT_EQ(renderer->loadTexture("new.bmp"), nullptr);
    // The search for a cached name comes before the check for room, so a full cache still serves
    // this one.
    EXPECT_EQ(renderer->loadTexture("T.BMP"), held[0]);
    EXPECT_EQ(renderer->cachedTextureReferences(0), 2);
    // Gives back the extra reference from T.BMP, leaving one per entry for the loop below.
    renderer->releaseTexture(held[0]);
    for (GfxTexture* t : held)
        renderer->releaseTexture(t);
    EXPECT_EQ(renderer->cachedTextureCount(), 0);
}

#ifdef NDEBUG
TEST_F(RendererTest, DestructorLeavesTexturesStillHeld)
{
    writeImage("kept.bmp");
    GfxTexture* t = renderer->loadTexture("kept.bmp");
    ASSERT_NE(t, nullptr);
    // Destroys the cache while one of its textures is still in use.
    renderer.reset();
    // The holder's texture is still a live object with the cache's reference.
    EXPECT_EQ(t->referenceCount(), 1u);
    GfxSurfaceDesc d;
    EXPECT_EQ(t->getLevelDesc(0, d), GFX_OK);
    EXPECT_EQ(d.width, 2u);
    // With the renderer gone the holder releases the texture directly, and does so before TearDown
    // destroys the device.
    t->release();
}
#endif
