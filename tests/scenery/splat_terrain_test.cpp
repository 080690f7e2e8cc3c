// Splat terrain: texel rectangles, mask scans, coverage meshes, the Terrain
// Extent copies, and a generated two-layer terrain drawn on the device.
#include <gtest/gtest.h>

#include <cmath>

#include "LandscapeFixture.h"
#include "platform/GraphicsFixture.h"
#include "platform/Mesh.h"
#include "scenery/SplatPatch.h"
#include "scenery/SplatTerrainRenderer.h"
#include "widgets/UiTexture.h"
#include "world/GroundModel.h"
#include "world/Scene.h"

namespace vx {
namespace {

// Checks splat terrain from the bottom up: turning texture coordinates into texel rectangles,
// scanning a mask inside such a rectangle, building coverage meshes from the masked faces, and
// drawing whole landscapes. The device tests build meshes and masks in memory and call the patch
// methods directly. The landscape tests write mesh, bitmap and mask files first, load them as a
// scene, and then look at the loaded objects or at pixels read back from the frame.
TEST(TexelRect, CoordinatesAtAndBeyondTheEdgesStayInsideTheTexture)
{
    const float nan = std::nanf("");
    struct Case {
        float uMin, uMax, vMin, vMax;
        int width, height;
        TexelRect expected;
    };
    // Right and bottom are inclusive. On 8 texels 0.5 gives 0.5 * 8 = 4, and 1 gives 8, which is
    // held at the last texel, 7. The far edge is not truncated: 0.1 * 8 = 0.8 has to give row 1.
    // The 8 x 4 and 16 x 2 cases would fail if width and height were swapped.
    const Case cases[] = {
        {0, 0.5f, 0, 0.5f, 8, 8, {0, 4, 0, 4}},
        {0.25f, 0.375f, 0.5f, 0.625f, 8, 8, {2, 3, 4, 5}},
        {0, 1, 0, 1, 8, 8, {0, 7, 0, 7}},
        {1, 1, 1, 1, 8, 4, {7, 7, 3, 3}},
        {-0.5f, 0.25f, 0, 0.1f, 8, 8, {0, 2, 0, 1}},
        {-2, -1, -2, -1, 8, 8, {0, 0, 0, 0}},
        {1.5f, 2, 0, 0, 8, 8, {7, 7, 0, 0}},
        {nan, nan, 0, 0, 8, 8, {0, 0, 0, 0}},
        {0, 1, 0, 1, 16, 2, {0, 15, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.uMin << ".." << c.uMax << " x " << c.vMin << ".." << c.vMax);
        const TexelRect r = texelRect(c.uMin, c.uMax, c.vMin, c.vMax, c.width, c.height);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
    EXPECT_TRUE(texelRect(0, 1, 0, 1, 0, 8).empty());
}

// ---- scans and coverage on the device ----

class SplatDevice : public test::SharedDeviceTest {
protected:
    // An A8L8 texture with every texel's two bytes given (luminance, alpha).
    std::unique_ptr<UiTexture> alphaMap(int size, const std::function<std::pair<int, int>(int x, int y)>& texel)
    {
        GfxTexture* t = nullptr;
        EXPECT_EQ(device->createTexture(uint32_t(size), uint32_t(size), 1, 0, FMT_A8L8, POOL_MANAGED, &t), GFX_OK);
        GfxLockedRect locked;
        EXPECT_EQ(t->lockRect(0, locked, nullptr, 0), GFX_OK);
        for (int y = 0; y < size; ++y) {
            auto* row = static_cast<std::uint8_t*>(locked.bits) + std::ptrdiff_t(y) * locked.pitch;
            for (int x = 0; x < size; ++x) {
                const auto [luminance, alpha] = texel(x, y);
                // Luminance goes into byte 0 and alpha into byte 1 of the two-byte texel. That is
                // why the scans below pass 1 as the byte offset and 2 as the step from texel to
                // texel.
                row[x * 2] = std::uint8_t(luminance);
                row[x * 2 + 1] = std::uint8_t(alpha);
            }
        }
        t->unlockRect(0);
        return std::make_unique<UiTexture>(t, device);
    }

    // Index i is simply i, so three consecutive vertices make a face and no vertex is shared. Two
    // faces can then meet at one place with different texture coordinates, and a test can find a
    // face's corners by list position. The 16-bit indices limit the list to 65536 vertices.
    std::unique_ptr<Mesh> mesh(const std::vector<MeshVertex>& vertices)
    {
        std::vector<std::uint16_t> order(vertices.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = std::uint16_t(i);
        MeshMaterial white;
        white.material.diffuse = {1, 1, 1, 1};
        std::unique_ptr<Mesh> made;
        EXPECT_EQ(createMeshFromArrays(made, renderer, vertices.data(), order.data(), int(vertices.size()),
                                       int(order.size()), &white, 1),
                  0);
        return made;
    }

    static MeshVertex at(float x, float z, float u, float v) { return {x, 0, z, 0, 1, 0, u, v}; }

    // Face A over u 0 to 0.5, face B over u 0.5 to 1: on an 8-texel map A
    // reaches column 4 and B starts there.
    std::vector<MeshVertex> twoFaces() const
    {
        return {at(0, 0, 0, 0), at(0, 1, 0, 1), at(1, 0, 0.5f, 0), at(2, 0, 0.5f, 0), at(2, 1, 0.5f, 1),
                at(3, 0, 1, 0)};
    }
};

TEST_F(SplatDevice, RegionScanLooksAtTheChosenByteInsideThePatchRectangleOnly)
{
    // Two faces that together span u 0.5 to 1 and v 0 to 0.5. On a 4 x 4 map u runs from 2 to 4,
    // held at 3, and v from 0 to 2.
    const std::unique_ptr<Mesh> quad =
        mesh({at(0, 0, 0.5f, 0), at(0, 1, 0.5f, 0.5f), at(1, 1, 1, 0.5f), at(0, 0, 0.5f, 0), at(1, 1, 1, 0.5f),
              at(1, 0, 1, 0)});
    SplatPatch patch;
    patch.setModel(quad.get());
    // Columns 2 to 3, rows 0 to 2 of a 4 x 4 map.
    struct Case {
        const char* name;
        int x, y, luminance, alpha;
        bool differs;
    };
    // One texel is set in a map of zeros. Row 2 still counts because the rectangle's bottom is
    // inclusive, (0, 3) is outside in both directions, and luminance 90 sits in byte 0, which a
    // scan of byte 1 must not see.
    const Case cases[] = {
        {"all zero", 0, 0, 0, 0, false},
        {"alpha inside", 3, 1, 0, 200, true},
        {"alpha on the rectangle's last row", 2, 2, 0, 1, true},
        {"alpha outside", 0, 3, 0, 255, false},
        {"luminance only", 3, 1, 90, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<UiTexture> map = alphaMap(4, [&](int x, int y) {
            return x == c.x && y == c.y ? std::pair(c.luminance, c.alpha) : std::pair(0, 0);
        });
        const TexelRect r = patch.texelRectOfPatch(map.get());
        EXPECT_EQ(r.left, 2);
        EXPECT_EQ(r.right, 3);
        EXPECT_EQ(r.bottom, 2);
        EXPECT_EQ(patch.textureRegionDiffers(map.get(), 0, 1, 2), c.differs);
    }
    // All bytes are 255, so a proper scan against 0 would report a difference. The step of 4 and
    // the patch without a model must give false all the same, and comparing with 255 is false
    // because no texel differs from it.
    const std::unique_ptr<UiTexture> full = alphaMap(4, [](int, int) { return std::pair(255, 255); });
    EXPECT_FALSE(patch.textureRegionDiffers(nullptr, 0, 1, 2));
    EXPECT_FALSE(patch.textureRegionDiffers(full.get(), 0, 1, 4)) << "a step wider than the texel";
    EXPECT_FALSE(patch.textureRegionDiffers(full.get(), 255, 1, 2));
    SplatPatch empty;
    EXPECT_FALSE(empty.textureRegionDiffers(full.get(), 0, 1, 2));
}

TEST_F(SplatDevice, TwoFacePatchWithOneMaskedFaceGivesAOneFaceCoverageMesh)
{
    const std::vector<MeshVertex> faces = twoFaces();
    const std::unique_ptr<Mesh> model = mesh(faces);
    SplatPatch patch;
    patch.setModel(model.get());

    // Column 6 lies in face B's columns 4 to 7 and outside face A's 0 to 4, so B alone should be
    // kept.
    const std::unique_ptr<UiTexture> right = alphaMap(8, [](int x, int y) {
        return x == 6 && y == 3 ? std::pair(255, 255) : std::pair(0, 0);
    });
    std::shared_ptr<CoverageMesh> coverage;
    patch.buildCoverageMesh(coverage, right.get(), 0, 1, 2, renderer);
    ASSERT_NE(coverage, nullptr);
    ASSERT_EQ(coverage->meshes.size(), 1u);
    const Mesh& one = *coverage->meshes[0];
    ASSERT_EQ(one.faceCount(), 1);
    ASSERT_EQ(one.vertexCount(), 3);
    for (int k = 0; k < 3; ++k) {
        // Face B is entries 3 to 5 of the source list, so corner k must match entry 3 + k.
        const MeshVertex& v = one.meshPointer()->vertices()[size_t(k)];
        EXPECT_EQ(v.x, faces[size_t(3 + k)].x);
        EXPECT_EQ(v.u, faces[size_t(3 + k)].u);
        EXPECT_EQ(v.v, faces[size_t(3 + k)].v);
        // The face is flat, so its recomputed normal is vertical. The sign depends on the winding
        // and is left open here.
        EXPECT_NEAR(std::fabs(v.ny), 1.0f, 1e-5f) << "normals recomputed";
    }

    // Column 4 belongs to both faces' rectangles.
    const std::unique_ptr<UiTexture> shared = alphaMap(8, [](int x, int) {
        return x == 4 ? std::pair(0, 9) : std::pair(0, 0);
    });
    // Dropped first, so that the non-null check cannot be met by the mesh from the earlier call.
    coverage.reset();
    patch.buildCoverageMesh(coverage, shared.get(), 0, 1, 2, renderer);
    ASSERT_NE(coverage, nullptr);
    EXPECT_EQ(coverage->meshes[0]->faceCount(), 2);

    // Luminance is 255 all over but alpha is 0. No face is covered, and the result is a null
    // pointer rather than a mesh without faces.
    const std::unique_ptr<UiTexture> none = alphaMap(8, [](int, int) { return std::pair(255, 0); });
    coverage.reset();
    patch.buildCoverageMesh(coverage, none.get(), 0, 1, 2, renderer);
    EXPECT_EQ(coverage, nullptr);
}

TEST_F(SplatDevice, LargeCoverageIsSplitWithinSixteenBitIndices)
{
    MeshData grid = test::patchMesh(0, 0, 180, 180, 180, 0, 0, 180, 180);
    // Counted before the grid is moved into the XMesh, after which its index list can't be relied
    // on. 180 x 180 cells of two triangles make 64800.
    const int faces = int(grid.indices.size() / 3);
    ASSERT_EQ(faces, 64800);
    std::unique_ptr<XMesh> xmesh;
    ASSERT_EQ(XMesh::create(std::move(grid), xmesh), 0);
    Mesh model(renderer, std::move(xmesh));
    SplatPatch patch;
    patch.setModel(&model);
    const std::unique_ptr<UiTexture> full = alphaMap(4, [](int, int) { return std::pair(0, 1); });
    std::shared_ptr<CoverageMesh> coverage;
    patch.buildCoverageMesh(coverage, full.get(), 0, 1, 2, renderer);
    ASSERT_NE(coverage, nullptr);
    int total = 0;
    for (const auto& m : coverage->meshes) {
        EXPECT_LE(m->vertexCount(), XMESH_MAX_VERTICES);
        total += m->faceCount();
    }
    EXPECT_EQ(total, faces);
    // With three vertices a face, 64800 faces need 194400 vertices. 16-bit indices reach 65536, so
    // two meshes would hold at most 131072 and a third is needed. The total above shows that
    // splitting does not change the number of faces.
    EXPECT_EQ(coverage->meshes.size(), 3u);
}

TEST_F(SplatDevice, FadedDetailLevelsAreTransparentFromTheFadeLevelDown)
{
    SplatTerrainRenderer terrain;
    GfxTexture* t = nullptr;
    // Non-square: level sizes 16x4, 8x2, 4x1, 2x1, 1x1.
    ASSERT_EQ(device->createTexture(16, 4, 0, 0, FMT_A8R8G8B8, POOL_MANAGED, &t), GFX_OK);
    ASSERT_EQ(t->levelCount(), 5u);
    for (uint32_t level = 0; level < t->levelCount(); ++level) {
        GfxSurfaceDesc desc;
        t->getLevelDesc(level, desc);
        GfxLockedRect locked;
        ASSERT_EQ(t->lockRect(level, locked, nullptr, 0), GFX_OK);
        for (uint32_t y = 0; y < desc.height; ++y) {
            std::vector<uint32_t> row(desc.width, 0xFF336699u);
            packPixels(row.data(), desc.width, desc.format,
                       static_cast<uint8_t*>(locked.bits) + std::ptrdiff_t(y) * locked.pitch);
        }
        t->unlockRect(level);
    }
    terrain.detailTexture = std::make_unique<UiTexture>(t, device);
    // Fading starts at this level and includes it: level 0 stays 0xFF336699, while levels 1 to 4
    // become 0x00336699. The colour bytes have to survive, so whole pixels are compared and not
    // just alpha.
    terrain.detailFadeLevel = 1;
    terrain.fadeDetailMipLevels();
    for (uint32_t level = 0; level < t->levelCount(); ++level) {
        GfxSurfaceDesc desc;
        t->getLevelDesc(level, desc);
        GfxLockedRect locked;
        ASSERT_EQ(t->lockRect(level, locked, nullptr, LOCK_READONLY), GFX_OK);
        for (uint32_t y = 0; y < desc.height; ++y) {
            std::vector<uint32_t> row(desc.width);
            unpackPixels(static_cast<const uint8_t*>(locked.bits) + std::ptrdiff_t(y) * locked.pitch, desc.width,
                         desc.format, row.data());
            for (uint32_t texel : row)
                EXPECT_EQ(texel, level == 0 ? 0xFF336699u : 0x00336699u) << "level " << level;
        }
        t->unlockRect(level);
    }
}

// ---- generated landscapes ----

using GeneratedTerrain = test::LandscapeFolderTest;

TEST_F(GeneratedTerrain, TerrainExtentGivesNineTimesThePatchesSharingOneSetOfMeshes)
{
    writeXFile(terrainDir + "/west.x", test::patchMesh(0, 0, 10, 20, 2, 0, 0, 20, 20));
    writeXFile(terrainDir + "/east.x", test::patchMesh(10, 0, 10, 20, 2, 0, 0, 20, 20));
    test::writeBmp(splatsDir + "/grass.bmp", 4, 4, test::solid(0xFF00FF00));
    test::writeTga(splatsDir + "/grass.tga", 4, 4, test::solid(0xFFFFFFFF));
    test::SceneFileValues values;
    values.layers = {"grass"};
    // The order matters below: objects 0 and 1 are the two terrain halves and object 2 is the
    // standard one, so the generated copies start at index 3.
    values.objects = test::objectLine("TER_SPLAT", "west.x", 0) + test::objectLine("TER_SPLAT", "east.x", 0) +
                   test::objectLine("STANDARD", "NULL", 3);
    SceneSetup setup;
    setup.terrainDetail = 1;
    // An extent of 1 puts one ring of copies round the terrain, a 3 x 3 arrangement with the
    // loaded terrain in the middle. Two patches times nine places make 18, of which 16 are new
    // objects.
    setup.terrainExtent = 1;
    std::unique_ptr<Scene> scene = load(values, setup);
    ASSERT_NE(scene, nullptr);
    const SplatTerrainRenderer& terrain = *scene->splatRenderer;
    ASSERT_EQ(terrain.patches.size(), 18u);
    ASSERT_EQ(scene->objects.size(), 3u + 16u);
    EXPECT_TRUE(scene->groundModel->wrap);

    const auto* west = dynamic_cast<SplatPatch*>(scene->objects[0]);
    ASSERT_NE(west, nullptr);
    ASSERT_NE(west->layerMeshes[0], nullptr);
    int westCopies = 0;
    for (std::size_t i = 3; i < scene->objects.size(); ++i) {
        const auto* copy = dynamic_cast<SplatPatch*>(scene->objects[i]);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->tilingCopy, 1);
        EXPECT_EQ(copy->savedInScene, 0);
        EXPECT_EQ(copy->isCollidable, 0);
        EXPECT_FALSE(copy->modelFileName.has_value());
        EXPECT_EQ(copy->scene, scene.get());
        // The list mixes copies of both halves. A copy uses its source's model, so the model
        // pointer tells whose copy it is.
        if (copy->model != west->model)
            continue;
        ++westCopies;
        EXPECT_EQ(copy->layerMeshes[0], west->layerMeshes[0]);
        EXPECT_EQ(copy->layerAbsent, west->layerAbsent);
        // Offsets are whole terrain widths (20 m) and depths (20 m).
        const float dx = copy->worldMatrix.m[3][0], dz = copy->worldMatrix.m[3][2];
        // Small multiples of 20 are exact in a float, so the remainder is compared with 0 without
        // a tolerance. The check for (0, 0) rules out a copy lying on top of its source.
        EXPECT_EQ(std::fmod(std::fabs(dx), 20.0f), 0.0f);
        EXPECT_EQ(std::fmod(std::fabs(dz), 20.0f), 0.0f);
        EXPECT_FALSE(dx == 0 && dz == 0);
    }
    EXPECT_EQ(westCopies, 8);
    // One reference belongs to west and one to each of its eight copies. If the copies had meshes
    // of their own, the count would be 1.
    EXPECT_EQ(west->layerMeshes[0].use_count(), 9);
    // The sanitizer checks that the copies and their sources free the shared meshes once.
    scene.reset();
}

// Loads one blue field with a red layer, a green layer and a shadow map, and looks straight down
// on it, so that a test can draw a frame and sample it by ground position. The masks split the
// field into red, green, shadowed and plain quarters, which gives each pass a place of its own to
// show up. The patch's sortKey decides whether layers are drawn, so the tests that call draw() set
// it first.
class TwoLayerTerrain : public GeneratedTerrain {
protected:
    void SetUp() override
    {
        GeneratedTerrain::SetUp();
        // A 10 x 10 m field; texture v runs with z, u with x.
        writeXFile(terrainDir + "/field.x", test::patchMesh(0, 0, 10, 10, 4, 0, 0, 10, 10));
        test::writeBmp(splatsDir + "/basetex.bmp", 4, 4, test::solid(0xFF0000FF));
        test::writeBmp(splatsDir + "/red.bmp", 4, 4, test::solid(0xFFFF0000));
        test::writeBmp(splatsDir + "/green.bmp", 4, 4, test::solid(0xFF00FF00));
        // Red where x < 5 and z < 5, green where x >= 5 and z >= 5.
        test::writeTga(splatsDir + "/red.tga", 8, 8,
                       [](int x, int y) { return x < 4 && y < 4 ? 0xFFFFFFFFu : 0x00000000u; });
        // Eight texels cover 10 m, 1.25 m each, so texel 4 begins at 4 * 1.25 = 5 m.
        test::writeTga(splatsDir + "/green.tga", 8, 8,
                       [](int x, int y) { return x >= 4 && y >= 4 ? 0xFFFFFFFFu : 0x00000000u; });
        // Half shadow over x < 5, z >= 5; white elsewhere, which the shadow pass leaves alone.
        test::writeTga(terrainDir + "/shadowmap.tga", 8, 8,
                       [](int x, int y) { return x < 4 && y >= 4 ? 0x80000000u : 0x00FFFFFFu; });
        test::SceneFileValues values;
        values.layers = {"red", "green"};
        values.objects = test::objectLine("TER_SPLAT", "field.x", 0);
        SceneSetup setup;
        setup.terrainDetail = 1;
        scene = load(values, setup);
        ASSERT_NE(scene, nullptr);
        terrain = scene->splatRenderer.get();
        ASSERT_EQ(terrain->patches.size(), 1u);

        renderer->setViewport(0, 0, 0, test::SHARED_WIDTH, test::SHARED_HEIGHT, 0, 1);
        // The view goes straight down, so y cannot be the up vector. With +z as up, z grows
        // towards the top of the screen.
        renderer->setViewTransform(matrixLookAtLH({5, 50, 5}, {5, 0, 5}, {0, 0, 1}));
        // 60 pixels a metre, the field's centre in the middle of the frame.
        renderer->setProjectionTransform(
            matrixOrthoLH(float(test::SHARED_WIDTH) / 60.0f, float(test::SHARED_HEIGHT) / 60.0f, 1, 100));
    }

    // The colour drawn at ground point (x, z).
    std::uint32_t ground(const std::vector<std::uint32_t>& frame, float x, float z) const
    {
        // Follows the camera of SetUp: 60 pixels a metre from the frame's centre, with rows
        // counting down while z counts up. Point (7.5, 2.5) is 150 pixels right of the centre and
        // 150 below it. The index is not checked, so the point must lie inside the frame.
        const int px = int(test::SHARED_WIDTH / 2 + (x - 5) * 60);
        const int py = int(test::SHARED_HEIGHT / 2 - (z - 5) * 60);
        return frame[size_t(py) * test::SHARED_WIDTH + size_t(px)] & 0xFFFFFFu;
    }

    std::vector<std::uint32_t> draw(bool baseOnly = false)
    {
        // Clearing to black makes ground that no pass reaches read as 0x000000. The eye and
        // direction passed further down repeat the camera of SetUp, so the two have to be changed
        // together.
        graphics->clearTargetAndDepth(0xFF000000u, 1.0f);
        renderer->beginScene();
        if (baseOnly)
            terrain->drawPatchesBaseOnly(terrain->patches.data(), int(terrain->patches.size()), renderer,
                                         Matrix::identity());
        else
            terrain->drawSplatPatches(terrain->patches.data(), int(terrain->patches.size()), renderer,
                                      Vector3(5, 50, 5), Vector3(0, -1, 0));
        renderer->endScene();
        return test::readBackBuffer(*graphics);
    }

    std::unique_ptr<Scene> scene;
    SplatTerrainRenderer* terrain = nullptr;
};

TEST_F(TwoLayerTerrain, EachLayerShowsWhereItsMaskIsSetAndTheBaseElsewhere)
{
    const SplatPatch& patch = *terrain->patches[0];
    EXPECT_EQ(patch.layerAbsent[0], 0);
    EXPECT_EQ(patch.layerAbsent[1], 0);
    EXPECT_EQ(patch.layerAbsent[2], 1) << "no alpha map";
    EXPECT_EQ(patch.hasShadow, 1);
    ASSERT_NE(patch.layerMeshes[0], nullptr);
    // Red covers the 2 x 2 cells of its quarter and the ring of cells whose rectangle reaches it.
    EXPECT_LT(patch.layerMeshes[0]->meshes[0]->faceCount(), 32);

    // Zero puts the patch below layerDistanceSq, so its layers are drawn.
    terrain->patches[0]->sortKey = 0;
    const std::vector<std::uint32_t> frame = draw();
    // The samples are the centres of the quarters, two texels away from the mask edges, so
    // filtering across an edge does not reach them. The tolerance leaves room for rounding in the
    // blending.
    EXPECT_LE(test::colourDistance(ground(frame, 2.5f, 2.5f), 0xFF0000), 4) << std::hex << ground(frame, 2.5f, 2.5f);
    EXPECT_LE(test::colourDistance(ground(frame, 7.5f, 7.5f), 0x00FF00), 4) << std::hex << ground(frame, 7.5f, 7.5f);
    EXPECT_LE(test::colourDistance(ground(frame, 7.5f, 2.5f), 0x0000FF), 4) << std::hex << ground(frame, 7.5f, 2.5f);
    // The shadow map darkens the base by half there.
    EXPECT_LE(test::colourDistance(ground(frame, 2.5f, 7.5f), 0x00007F), 6) << std::hex << ground(frame, 2.5f, 7.5f);
    EXPECT_EQ(ground(frame, 12, 5), 0x000000u) << "nothing beyond the field";

    // The draw has to hand the device back with lighting on, blending off, depth writes on and
    // stage 0 empty. Drawing that follows would otherwise inherit the states of the last pass.
    std::uint32_t value = 0;
    device->getRenderState(RS_LIGHTING, value);
    EXPECT_EQ(value, 1u);
    device->getRenderState(RS_ALPHABLENDENABLE, value);
    EXPECT_EQ(value, 0u);
    device->getRenderState(RS_ZWRITEENABLE, value);
    EXPECT_EQ(value, 1u);
    GfxBaseTexture* stage0 = nullptr;
    device->getTexture(0, &stage0);
    EXPECT_EQ(stage0, nullptr);
}

TEST_F(TwoLayerTerrain, LayersStopAtTheLayerDistanceAndTheBaseOnlyDrawShowsNoLayers)
{
    // Exactly at the limit: a patch at the layer distance already counts as too far, so blue shows
    // where the mask asks for red.
    terrain->patches[0]->sortKey = terrain->layerDistanceSq;
    std::vector<std::uint32_t> frame = draw();
    EXPECT_LE(test::colourDistance(ground(frame, 2.5f, 2.5f), 0x0000FF), 4) << std::hex << ground(frame, 2.5f, 2.5f);

    // Back to 0, so that distance cannot be the reason the layers are missing from the base-only
    // draw.
    terrain->patches[0]->sortKey = 0;
    frame = draw(true);
    // The last point is in the shadowed quarter. Full blue there shows that the base-only draw
    // leaves out the shadow as well.
    for (const auto& [x, z] : {std::pair(2.5f, 2.5f), std::pair(7.5f, 7.5f), std::pair(2.5f, 7.5f)})
        EXPECT_LE(test::colourDistance(ground(frame, x, z), 0x0000FF), 4) << x << " " << z;
}

TEST_F(TwoLayerTerrain, ShadowPassSetsItsOwnStagesWithoutALayerPass)
{
    terrain->patches[0]->sortKey = 0;
    // With no layer pass before it, the shadow pass cannot count on texture stages that a layer
    // would have set up.
    terrain->layerPasses = 0;
    // Left by some earlier drawing: the diffuse alpha alone would make the shadow fully black.
    device->setTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG2);
    const std::vector<std::uint32_t> frame = draw();
    // Black at alpha 0x80 over blue 255 leaves 255 * (1 - 128 / 255) = 127, which is 0x7F.
    EXPECT_LE(test::colourDistance(ground(frame, 2.5f, 7.5f), 0x00007F), 6) << std::hex << ground(frame, 2.5f, 7.5f);
    EXPECT_LE(test::colourDistance(ground(frame, 2.5f, 2.5f), 0x0000FF), 4) << "no layer drawn";
}

TEST_F(TwoLayerTerrain, TheScenePassDrawsTheLoadedTerrain)
{
    ASSERT_EQ(scene->terrainRenderer, terrain);
    graphics->clearTargetAndDepth(0xFF000000u, 1.0f);
    renderer->beginScene();
    const Vector3 eye(5, 50, 5), at(5, 0, 5);
    // The projection from SetUp stays in force. sortKey is not set by hand here, yet red and green
    // must appear, so on this path the patch has to come out within the layer distance.
    scene->renderScene(renderer, matrixLookAtLH(eye, at, {0, 0, 1}), eye, at, {0, -1, 0});
    renderer->endScene();
    const std::vector<std::uint32_t> frame = test::readBackBuffer(*graphics);
    EXPECT_LE(test::colourDistance(ground(frame, 2.5f, 2.5f), 0xFF0000), 4) << std::hex << ground(frame, 2.5f, 2.5f);
    EXPECT_LE(test::colourDistance(ground(frame, 7.5f, 7.5f), 0x00FF00), 4) << std::hex << ground(frame, 7.5f, 7.5f);
    EXPECT_LE(test::colourDistance(ground(frame, 7.5f, 2.5f), 0x0000FF), 4) << std::hex << ground(frame, 7.5f, 2.5f);
}

} // namespace
} // namespace vx
