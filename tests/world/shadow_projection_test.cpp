// Projected shadows in the scene pass on a real device: a caster over flat
// ground darkens the ground on the side away from the sun at every level of
// detail, none at level -1 or far above, each level is rasterised once per
// pass (kept from the pass before while the caster has not moved), and the
// receiver batch gathers only what can carry the shadow.
#include "support/SharedGraphics.h"
#include "support/TestMeshes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "host/gfx/GfxDevice.h"
#include "host/math/Math.h"
#include "platform/Mesh.h"
#include "world/PhysicsBody.h"
#include "world/SceneBase.h"
#include "world/ShadowRasterizer.h"
#include "world/ShadowReceiverBatch.h"
#include "world/ShadowTextureSet.h"
#include "world/WorldObject.h"

namespace vx {
namespace {

using test::SharedGraphics;

constexpr int SIZE = 64;

// A dynamic body with a shadow set at a chosen level of detail; its shadow
// is centred off its box so that a shadow drawn mirrored lands elsewhere.
struct Caster : PhysicsBody {
    Caster(Mesh* mesh, int level) : PhysicsBody(mesh), forcedLevel(level)
    {
        isDynamic = 1;
        isCollidable = 1;
    }
    void cullByDistance(const Vector3& eye) override
    {
        WorldObject::cullByDistance(eye);
        lodLevel = forcedLevel;
    }
    void animateObject(float) override
    {
        shadowCentre = boundCentre + centreOffset;
        shadowSize = 3.0f;
    }
    void renderShadowTexture(Renderer* renderer) override
    {
        ++shadowRenders;
        if (lodLevel >= 0 && !shadowSet->levelDrawn[std::size_t(lodLevel)])
            ++rasterisations;
        WorldObject::renderShadowTexture(renderer);
    }
    int forcedLevel;
    Vector3 centreOffset{1.2f, 0, 0};
    int shadowRenders = 0;
    int rasterisations = 0;
};

class ProjectedShadow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SharedGraphics::instance().open(SIZE, SIZE));
        renderer = SharedGraphics::instance().renderer.get();
        graphics = SharedGraphics::instance().graphics.get();
        projection = matrixPerspectiveFovLH(PI / 4, 1.0f, 0.25f, 1000.0f);
        renderer->setProjectionTransform(projection);
        scene = std::make_unique<SceneBase>(SceneSetup{});
        scene->createDeviceTargets(renderer);
        ASSERT_NE(scene->shadowReceiverBatch.vertexBuffer, nullptr);
        scene->fogStart = 900;
        scene->fogEnd = 1000;
        scene->ambientColour = 0xFF404040;
        // The sun low in the +x sky: shadows fall towards -x.
        scene->sunPosition = {1000, 1000, 0};
        groundMesh = test::groundMesh(renderer, 50, 1, 1, 1);
        ground = new WorldObject(groundMesh.get());
        ground->objectType = TER_SQUARE;
        ground->scene = scene.get();
        ground->updateTransform();
        ASSERT_TRUE(scene->addObject(ground));
    }

    void TearDown() override
    {
        scene.reset();
        boxMesh.reset();
        groundMesh.reset();
    }

    Caster* addCaster(const Vector3& position, int level)
    {
        boxMesh = test::boxMesh(renderer, 1, 0.2f, 0.2f, 1);
        auto* caster = new Caster(boxMesh.get(), level);
        caster->position = position;
        caster->updateTransform();
        caster->scene = scene.get();
        caster->shadowSet = createShadowTextureSet(graphics, 128);
        EXPECT_NE(caster->shadowSet, nullptr);
        EXPECT_TRUE(scene->addObject(caster));
        return caster;
    }

    // Straight down from above the origin, +x to the right and +z up the picture.
    void render()
    {
        const Vector3 eye(0, 20, 0), at(0, 0, 0);
        view = matrixLookAtLH(eye, at, {0, 0, 1});
        graphics->clearTargetAndDepth(0xFF000000u, 1.0f);
        renderer->beginScene();
        scene->renderScene(renderer, view, eye, at, {0, -1, 0});
        renderer->endScene();
        picture = SharedGraphics::instance().readBack();
    }

    // Green of the ground where the world point shows.
    int groundGreen(float x, float z) const
    {
        const Vector3 ndc = vector3TransformCoord(Vector3(x, 0, z), matrixMultiply(view, projection));
        const int px = int((ndc.x + 1) * 0.5f * SIZE), py = int((1 - ndc.y) * 0.5f * SIZE);
        return int((picture[std::size_t(py) * SIZE + std::size_t(px)] >> 8) & 0xFF);
    }

    Renderer* renderer = nullptr;
    GraphicsDevice* graphics = nullptr;
    Matrix projection, view;
    std::unique_ptr<SceneBase> scene;
    std::unique_ptr<Mesh> groundMesh, boxMesh;
    WorldObject* ground = nullptr;
    std::vector<std::uint32_t> picture;
};

class ShadowAtLevel : public ProjectedShadow, public ::testing::WithParamInterface<int> {};

TEST_P(ShadowAtLevel, BoxDarkensTheGroundAwayFromTheSunAndNothingElse)
{
    const int level = GetParam();
    Caster* caster = addCaster({0, 2, 0}, level);
    render();
    const int lit = groundGreen(6, 6);
    ASSERT_GT(lit, 100);
    // The box from y 1 to 3 with the sun at 45 degrees: its shadow spans x -4
    // to 0 over z -1 to 1. Drawn mirrored about its off-box centre it would
    // fall from x -1.6 to 2.4 instead.
    const int shaded = groundGreen(-2.2f, 0);
    // The same distance on the sun's side, and beside the shadow, stay lit.
    EXPECT_NEAR(groundGreen(2.2f, 0), lit, 3);
    EXPECT_NEAR(groundGreen(-2.2f, 3), lit, 3);
    if (level < 0) {
        EXPECT_NEAR(shaded, lit, 3) << "level -1 casts no shadow";
        EXPECT_EQ(caster->shadowRenders, 0);
        return;
    }
    // A fully covered texel multiplies the ground by 191 to 194 / 255.
    EXPECT_NEAR(float(shaded) / float(lit), 0.75f, 0.04f) << shaded << " against " << lit;
    EXPECT_EQ(caster->shadowSet->levelDrawn[std::size_t(level)], 1);
    EXPECT_EQ(caster->rasterisations, 1);
}

INSTANTIATE_TEST_SUITE_P(Levels, ShadowAtLevel, ::testing::Values(-1, 0, 1, 2, 3));

TEST_F(ProjectedShadow, EachLevelIsRasterisedOncePerPassAndTheMarksClearAtTheNextPass)
{
    Caster* caster = addCaster({0, 2, 0}, 0);
    // Three receivers under the caster: the mask is made once for them all.
    for (float x : {-3.0f, -2.0f}) {
        auto* pad = new WorldObject(groundMesh.get());
        pad->scale = {0.02f, 1, 0.02f};
        pad->position = {x, 0.01f, 0};
        pad->scene = scene.get();
        pad->updateTransform();
        ASSERT_TRUE(scene->addObject(pad));
    }
    ShadowRasterizer& level0 = *caster->shadowSet->rasterizers[0];
    render();
    EXPECT_GE(caster->shadowRenders, 3) << "every receiver asks for the shadow";
    EXPECT_EQ(caster->rasterisations, 1);
    const std::vector<std::uint32_t> firstMask = level0.mask();
    EXPECT_TRUE(std::any_of(firstMask.begin(), firstMask.end(), [](std::uint32_t w) { return w != 0; }));
    // A caster that turned: the next pass draws its level anew.
    caster->orientation = {0, 0.7f, 0};
    caster->updateTransform();
    render();
    EXPECT_NE(level0.mask(), firstMask) << "the next pass draws the level again";
    EXPECT_EQ(caster->rasterisations, 2);
    EXPECT_EQ(caster->shadowSet->levelDrawn[0], 1);
    EXPECT_EQ(caster->shadowSet->levelDrawn[1], 0);
}

// A caster that has not moved since the last pass keeps the texture it drew
// then: the pass marks the level drawn, sends no texels, and the picture is
// the one a fresh rasterisation gives.
TEST_F(ProjectedShadow, AnUnmovedCasterKeepsItsLevelAndThePictureStaysTheSame)
{
    Caster* caster = addCaster({0, 2, 0}, 0);
    GfxDevice* device = renderer->device();
    caster->shadowSet->keepUnchangedLevels = false;
    render();
    const std::vector<std::uint32_t> drawnAnew = picture;
    caster->shadowSet->keepUnchangedLevels = true;
    render();
    const GfxStats before = device->stats();
    render();
    const GfxStats kept = device->stats() - before;
    EXPECT_EQ(caster->shadowSet->levelDrawn[0], 1);
    EXPECT_EQ(kept.uploadedBytes, 0u) << "the level's texels are already in its texture";
    EXPECT_EQ(picture, drawnAnew);

    // Turned, the caster's silhouette changes: its level is drawn and sent again.
    caster->orientation = {0, 0.7f, 0};
    caster->updateTransform();
    caster->shadowSet->keepUnchangedLevels = false;
    render();
    const std::vector<std::uint32_t> turnedAnew = picture;
    caster->orientation = {0, 0, 0};
    caster->updateTransform();
    render();
    caster->orientation = {0, 0.7f, 0};
    caster->updateTransform();
    caster->shadowSet->keepUnchangedLevels = true;
    const GfxStats beforeTurn = device->stats();
    render();
    EXPECT_EQ((device->stats() - beforeTurn).uploadedBytes, 128u * 128u);
    EXPECT_EQ(picture, turnedAnew);
    EXPECT_NE(picture, drawnAnew);
}

TEST_F(ProjectedShadow, CasterFarAboveTheGroundDrawsNoShadowPass)
{
    Caster* caster = addCaster({0, 2, 0}, 0);
    render();
    ASSERT_EQ(caster->shadowSet->levelDrawn[0], 1);
    const int lit = groundGreen(6, 6);

    caster->position = {0, 300, 0};
    caster->updateTransform();
    render();
    EXPECT_EQ(caster->shadowSet->levelDrawn[0], 0) << "no receiver is near its prism";
    EXPECT_NEAR(groundGreen(-2.2f, 0), lit, 3);
}

// ---------------------------------------------------------------------------
// The receiver batch on its own

class ReceiverBatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SharedGraphics::instance().open(SIZE, SIZE));
        renderer = SharedGraphics::instance().renderer.get();
        ASSERT_TRUE(batch.createReceiverBuffer(renderer->device()));
    }
    // n x n cells of two faces each, facing up, 1 m apart around the origin.
    std::unique_ptr<Mesh> grid(int n)
    {
        std::vector<MeshVertex> v;
        std::vector<std::uint16_t> idx;
        for (int z = 0; z <= n; ++z)
            for (int x = 0; x <= n; ++x)
                v.push_back(MeshVertex{float(x) - n / 2.0f, 0, float(z) - n / 2.0f, 0, 1, 0, 0, 0});
        const auto at = [n](int x, int z) { return std::uint16_t(z * (n + 1) + x); };
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x)
                for (std::uint16_t i : {at(x, z), at(x, z + 1), at(x + 1, z + 1), at(x, z), at(x + 1, z + 1), at(x + 1, z)})
                    idx.push_back(i);
        MeshMaterial material;
        std::unique_ptr<Mesh> mesh;
        EXPECT_EQ(createMeshFromArrays(mesh, renderer, v.data(), idx.data(), int(v.size()), int(idx.size()), &material, 1), 0);
        return mesh;
    }
    // The prism of half size h around the vertical line through the origin.
    std::array<Plane, 5> prism(float h)
    {
        return {planeFromPointNormal({0, 10, 0}, {0, 1, 0}), planeFromPointNormal({h, 0, 0}, {1, 0, 0}),
                planeFromPointNormal({-h, 0, 0}, {-1, 0, 0}), planeFromPointNormal({0, 0, h}, {0, 0, 1}),
                planeFromPointNormal({0, 0, -h}, {0, 0, -1})};
    }
    Renderer* renderer = nullptr;
    ShadowReceiverBatch batch;
};

TEST_F(ReceiverBatch, GathersTheFacesTurnedToTheLightInsideThePrism)
{
    std::unique_ptr<Mesh> mesh = grid(10);
    const std::array<Plane, 5> planes = prism(1.5f);
    struct Case {
        const char* name;
        Vector3 light, point;
        bool cull;
        std::uint32_t vertices;
    };
    for (const Case& c : {Case{"withinThePrism", {0, 1, 0}, {0, 5, 0}, true, 4 * 4 * 2 * 3},
                          Case{"everyFaceWithoutThePlanes", {0, 1, 0}, {0, 5, 0}, false, 10 * 10 * 2 * 3},
                          Case{"lightFromBelow", {0, -1, 0}, {0, 5, 0}, false, 0},
                          Case{"casterBelowTheFaces", {0, 1, 0}, {0, -5, 0}, false, 0}}) {
        batch.vertexCount = 0;
        batch.appendReceiverFaces(mesh.get(), c.light, c.point, planes.data(), c.cull);
        EXPECT_EQ(batch.vertexCount, c.vertices) << c.name;
    }
    // The gathered vertices are the mesh's own, unchanged.
    batch.vertexCount = 0;
    batch.appendReceiverFaces(mesh.get(), {0, 1, 0}, {0, 5, 0}, planes.data(), true);
    std::uint8_t* data = nullptr;
    ASSERT_EQ(batch.vertexBuffer->lock(0, 0, &data, LOCK_READONLY), GFX_OK);
    for (std::uint32_t i = 0; i < batch.vertexCount; ++i) {
        MeshVertex v;
        std::memcpy(&v, data + i * ShadowReceiverBatch::VERTEX_SIZE, sizeof v);
        EXPECT_LE(std::fabs(v.x), 2.0f);
        EXPECT_LE(std::fabs(v.z), 2.0f);
        EXPECT_EQ(v.ny, 1.0f);
    }
    batch.vertexBuffer->unlock();
}

TEST_F(ReceiverBatch, AFullBatchTakesNoMoreFacesAndANewReceiverStartsAtTheFront)
{
    // 91 x 91 cells: 16562 faces, more than the batch holds.
    std::unique_ptr<Mesh> mesh = grid(91);
    const std::array<Plane, 5> planes = prism(100);
    batch.vertexCount = 0;
    batch.appendReceiverFaces(mesh.get(), {0, 1, 0}, {0, 5, 0}, planes.data(), true);
    EXPECT_EQ(batch.vertexCount, ShadowReceiverBatch::CAPACITY_VERTICES);
    batch.appendReceiverFaces(mesh.get(), {0, 1, 0}, {0, 5, 0}, planes.data(), true);
    EXPECT_EQ(batch.vertexCount, ShadowReceiverBatch::CAPACITY_VERTICES);

    std::unique_ptr<Mesh> small = grid(2);
    batch.vertexCount = 0;
    batch.appendReceiverFaces(small.get(), {0, 1, 0}, {0, 5, 0}, planes.data(), true);
    EXPECT_EQ(batch.vertexCount, 2u * 2 * 2 * 3);
    std::uint8_t* data = nullptr;
    ASSERT_EQ(batch.vertexBuffer->lock(0, 0, &data, LOCK_READONLY), GFX_OK);
    MeshVertex first;
    std::memcpy(&first, data, sizeof first);
    batch.vertexBuffer->unlock();
    EXPECT_EQ(first.x, -1.0f);
    EXPECT_EQ(first.z, -1.0f);

    batch.releaseReceiverBuffer();
    batch.appendReceiverFaces(small.get(), {0, 1, 0}, {0, 5, 0}, planes.data(), true);
    EXPECT_EQ(batch.vertexCount, 0u) << "no buffer, no faces";
}

} // namespace
} // namespace vx
