// Body parts in the render pass: hidden parts, the environment passes of
// aircraft parts, the distance cull of small parts and the shadow's light camera.
#include "support/SharedGraphics.h"

#include <cmath>
#include <limits>
#include <memory>

#include "aircraft/BodyPart.h"
#include "aircraft/FlyingModel.h"
#include "host/math/Math.h"
#include "platform/Mesh.h"
#include "world/PhysicsWorld.h"
#include "world/SceneBase.h"
#include "world/ShadowTextureSet.h"

namespace vx {
namespace {

using test::colourDistance;
using test::SharedGraphics;

constexpr int SIZE = 64;

// A square of half size 1 in the z = 0 plane facing the camera at -z.
std::unique_ptr<Mesh> squareMesh(Renderer* renderer, float grey)
{
    // Seen from the camera the corners run clockwise, which is the front side in the left-handed
    // view used here, and the normals point back at the camera.
    const MeshVertex v[4] = {{-1, -1, 0, 0, 0, -1, 0, 0},
                             {-1, 1, 0, 0, 0, -1, 0, 1},
                             {1, 1, 0, 0, 0, -1, 1, 1},
                             {1, -1, 0, 0, 0, -1, 1, 0}};
    const std::uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
    MeshMaterial material;
    material.material.diffuse = {grey, grey, grey, 1};
    std::unique_ptr<Mesh> mesh;
    EXPECT_EQ(createMeshFromArrays(mesh, renderer, v, idx, 4, 6, &material, 1), 0);
    return mesh;
}

class PartDrawing : public ::testing::Test {
protected:
    // The physics world is created before the part and destroyed after it, so the part's whole
    // life falls inside that of the world.
    void SetUp() override
    {
        ASSERT_TRUE(SharedGraphics::instance().open(SIZE, SIZE));
        renderer = SharedGraphics::instance().renderer.get();
        graphics = SharedGraphics::instance().graphics.get();
        createPhysicsWorld();
        scene = std::make_unique<SceneBase>(SceneSetup{});
        scene->viewMatrix = matrixLookAtLH({0, 0, -5}, {0, 0, 0}, {0, 1, 0});
        renderer->setViewTransform(scene->viewMatrix);
        // At distance 5 a 45 degree view shows about 2.07 units to each side of the centre. The
        // square of half size 1 therefore covers roughly the middle half of the image, and the
        // centre pixel lies well inside it.
        renderer->setProjectionTransform(matrixPerspectiveFovLH(PI / 4, 1.0f, 0.25f, 100.0f));
        // With white ambient light and light 0 off, the pixel shows the plain material grey: 0.5
        // becomes about 0x80 in each channel.
        renderer->setAmbientLight(0xFFFFFFFFu);
        renderer->disableLight(0);
        part = std::make_unique<BodyPart>();
        part->scene = scene.get();
        // No culling pass runs in this fixture, so visibility is set by hand.
        part->frustumVisible = 1;
        mesh = squareMesh(renderer, 0.5f);
        // The part gets a plain pointer and the fixture keeps ownership, which is why TearDown
        // drops the part before the mesh.
        part->setModel(mesh.get());
        part->updateTransform();
    }

    void TearDown() override
    {
        part.reset();
        // Only some tests create this texture, so it may still be null here.
        if (environment)
            environment->release();
        scene.reset();
        mesh.reset();
        destroyPhysicsWorld();
    }

    // A red texture for the scene's environment.
    GfxTexture* redTexture()
    {
        // The caller owns the returned reference. The tests store it in the environment member so
        // that TearDown releases it.
        GfxTexture* texture = nullptr;
        EXPECT_EQ(graphics->device()->createTexture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &texture), GFX_OK);
        GfxLockedRect locked;
        EXPECT_EQ(texture->lockRect(0, locked, nullptr, 0), GFX_OK);
        for (int y = 0; y < 4; ++y) {
            // Rows are stepped by the locked pitch in bytes, which may be larger than the 16 bytes
            // of four pixels.
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch);
            for (int x = 0; x < 4; ++x)
                row[x] = 0xFFFF0000u;
        }
        texture->unlockRect(0);
        return texture;
    }

    std::uint32_t drawAndRead()
    {
        // The target is cleared to opaque black, yet the tests compare an empty frame with 0, so
        // the value read back must carry no alpha.
        graphics->clearTargetAndDepth(0xFF000000u, 1.0f);
        renderer->beginScene();
        part->drawObject(renderer);
        renderer->endScene();
        // Unbinding stage 0 keeps a texture from this draw out of the next one and lets it be
        // released without still being bound.
        renderer->setStageTexture(0, nullptr);
        // The centre pixel is at index 32 * 64 + 32 = 2080.
        return SharedGraphics::instance().readBack()[std::size_t(SIZE / 2) * SIZE + SIZE / 2];
    }

    Renderer* renderer = nullptr;
    GraphicsDevice* graphics = nullptr;
    std::unique_ptr<SceneBase> scene;
    std::unique_ptr<Mesh> mesh;
    std::unique_ptr<BodyPart> part;
    // This model is never loaded; it only gives a part a non-null owner, which is what turns the
    // environment pass on.
    FlyingModel model;
    GfxTexture* environment = nullptr;
};

TEST_F(PartDrawing, HiddenPartDrawsNothingAndGetsNoEnvironmentPass)
{
    // The first draw proves the part is visible, so the black that follows can only come from
    // hiding it.
    const std::uint32_t plain = drawAndRead();
    EXPECT_LE(colourDistance(plain, 0x808080), 8) << std::hex << plain;

    part->hide = 1;
    EXPECT_EQ(drawAndRead(), 0u);

    // An owner and an environment texture would normally add a reflection; hiding must suppress
    // that pass as well as the base one.
    environment = redTexture();
    scene->environmentTexture = environment;
    part->owner = &model;
    EXPECT_EQ(drawAndRead(), 0u);
    part->owner = nullptr;
}

TEST_F(PartDrawing, AircraftPartsGetTheReflectionPassAndLooseBodiesDoNot)
{
    const std::uint32_t plain = drawAndRead();
    environment = redTexture();
    scene->environmentTexture = environment;
    // A BODY scene object has no owner and no pass.
    EXPECT_EQ(drawAndRead(), plain);

    part->owner = &model;
    // Half reflection mixes red 255 with grey 128 to about 192 (0xC0), while green and blue drop
    // to 64 (0x40).
    part->reflectivity = 0.5f;
    const std::uint32_t chrome = drawAndRead();
    part->owner = nullptr;
    // Half of the red reflection over the grey part.
    EXPECT_LE(colourDistance(chrome, 0xC04040), 10) << std::hex << chrome;
    // Both start at 1, so the checks pass only if the device really reports the restored values. A
    // state left on by the reflection pass would leak into later draws.
    std::uint32_t normalize = 1, coordinates = 1;
    graphics->device()->getRenderState(RS_NORMALIZENORMALS, normalize);
    graphics->device()->getTextureStageState(0, TSS_TEXTURETRANSFORMFLAGS, coordinates);
    EXPECT_EQ(normalize, 0u);
    EXPECT_EQ(coordinates, TTFF_DISABLE);

    // The second environment texture is tried alone, with the reflectivity still at 0.5, and must
    // give the same mix.
    scene->environmentTexture = nullptr;
    scene->secondEnvironmentTexture = environment;
    part->owner = &model;
    const std::uint32_t lightMapped = drawAndRead();
    part->owner = nullptr;
    EXPECT_LE(colourDistance(lightMapped, 0xC04040), 10) << std::hex << lightMapped;
}

struct CullCase {
    const char* name;
    float radius;
    float distance;
    bool distanceCull;
    bool visible;
};

class PartDistanceCull : public ::testing::TestWithParam<CullCase> {
protected:
    void SetUp() override { createPhysicsWorld(); }
    void TearDown() override { destroyPhysicsWorld(); }
};

TEST_P(PartDistanceCull, SmallPartsVanishBeyondTheirApparentSize)
{
    const CullCase& c = GetParam();
    BodyPart part;
    part.boundCentre = {0, 0, c.distance};
    part.boundRadius = c.radius;
    // The squared radius is a separate field and has to be set along with the radius.
    part.boundRadiusSq = c.radius * c.radius;
    part.distanceCull = c.distanceCull;
    part.frustumVisible = 1;
    // The eye is at the origin and the part on the z axis, so the case's distance is the true
    // distance.
    part.cullByDistance(Vector3());
    EXPECT_EQ(bool(part.frustumVisible), c.visible);
    // The sort key is the squared distance, and it is written even when the part is culled: 10
    // away gives 100.
    EXPECT_FLOAT_EQ(part.sortKey, c.distance * c.distance);
}

// The first two cases bracket the limit for radius 0.5, a little under 224 radii away. A radius of
// zero is culled even at distance 0, unless distance culling is off.
INSTANTIATE_TEST_SUITE_P(Parts, PartDistanceCull,
                         ::testing::Values(CullCase{"withinTheLimit", 0.5f, 111.7f, true, true},
                                           CullCase{"beyondTheLimit", 0.5f, 111.9f, true, false},
                                           CullCase{"withoutDistanceCull", 0.5f, 5000.0f, false, true},
                                           CullCase{"radiusZeroFar", 0.0f, 10.0f, true, false},
                                           CullCase{"radiusZeroAtTheEye", 0.0f, 0.0f, true, false},
                                           CullCase{"radiusZeroWithoutDistanceCull", 0.0f, 10.0f, false, true}),
                         [](const auto& info) { return info.param.name; });

// The fixture is used here only for its physics world; GetParam has no value in a plain TEST_F.
TEST_F(PartDistanceCull, PartHiddenInItsEnvironmentMapIsNotVisibleAndKeepsItsKey)
{
    BodyPart part;
    part.boundCentre = {0, 0, 3};
    part.frustumVisible = 1;
    part.sortKey = 42;
    part.hiddenInEnvironment = 1;
    part.cullByDistance(Vector3());
    EXPECT_FALSE(part.frustumVisible);
    // The old key of 42 survives, where the distance of 3 would have given 9.
    EXPECT_EQ(part.sortKey, 42);
}

TEST_F(PartDistanceCull, ShadowLightCameraMapsTheShadowBoxOntoTheTexture)
{
    SceneBase scene(SceneSetup{});
    scene.sunPosition = {0, 1000, 0};
    BodyPart part;
    part.scene = &scene;
    part.shadowCentre = {5, 2, -3};
    Matrix view, projection;

    // A shadow size must be positive and finite; otherwise the call returns false and its matrices
    // are not to be used.
    for (float size : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        part.shadowSize = size;
        EXPECT_FALSE(part.shadowLightCamera(view, projection)) << size;
    }

    part.shadowSize = 1;
    // The matrices apply to row vectors, so they multiply in the order view, projection, texel
    // mapping. The camera has to be built again whenever the sun moves.
    const auto toTexels = [&] {
        EXPECT_TRUE(part.shadowLightCamera(view, projection));
        return matrixMultiply(matrixMultiply(view, projection), shadowTexelMapping(128));
    };
    Matrix camera = toTexels();
    // The shadow centre must land in the middle of the 128 texel texture, at 64.
    const Vector3 centre = vector3TransformCoord(part.shadowCentre, camera);
    EXPECT_NEAR(centre.x, 64, 1e-3);
    EXPECT_NEAR(centre.y, 64, 1e-3);
    // The box is 2.2 shadow sizes wide; both axes are flipped onto the
    // texels, so that the mirrored rows of the mask land the right way round.
    const Vector3 corner = vector3TransformCoord(part.shadowCentre + Vector3(1.1f, 0, 1.1f), camera);
    // 128 texels over 2.2 units are about 58.2 per unit, so 1.1 units from the centre is 64
    // texels, which takes the positive corner to 0.
    EXPECT_NEAR(corner.x, 0, 1e-2);
    EXPECT_NEAR(corner.y, 0, 1e-2);

    // A sun on the z axis, along the usual up vector, still gives a view.
    for (const Vector3 sun : {Vector3(0, 0, -1000), Vector3(0, 0, 1000), Vector3(0, 1e-3f, 1000)}) {
        // With the view direction parallel to the up vector, their cross product is zero and
        // normalising it would fill the matrix with non-finite values. The third sun is only
        // nearly parallel, which an exact comparison would miss.
        scene.sunPosition = sun;
        camera = toTexels();
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                EXPECT_TRUE(std::isfinite(camera.m[r][k])) << sun.z;
        const Vector3 c = vector3TransformCoord(part.shadowCentre, camera);
        EXPECT_NEAR(c.x, 64, 1e-2);
        EXPECT_NEAR(c.y, 64, 1e-2);
    }
}

} // namespace
} // namespace vx
