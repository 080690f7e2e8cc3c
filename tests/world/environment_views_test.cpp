// The scene's extra views on a real device: the environment targets each
// mode makes, the cube's six world-aligned faces with the aircraft hidden
// from its own environment, the single view towards the camera, and the
// second view's inset, size and frame.
#include "support/SharedGraphics.h"
#include "support/TestMeshes.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "SceneTestBodies.h"
#include "host/math/Math.h"
#include "platform/Mesh.h"
#include "world/Scene.h"

namespace vx {
namespace {

using test::SharedGraphics;

// Edge of the frame's square target. None of the environment targets in the table is 64 wide, so a
// viewport width of 64 after a pass shows that the frame's own viewport is in place.
constexpr int SIZE = 64;

struct TargetCase {
    const char* name;
    int envMapping;
    int reflectionSize;
    std::uint32_t textureSize; // 0: none
    std::uint32_t cubeSize;    // 0: none
};

// GoogleTest finds this by argument lookup and prints the name instead of the raw bytes.
void PrintTo(const TargetCase& c, std::ostream* out) { *out << c.name; }

class EnvironmentTargetSizes : public ::testing::TestWithParam<TargetCase> {};

TEST_P(EnvironmentTargetSizes, EachModeMakesItsOwnTargetsAndTheyBecomeTheEnvironmentTexture)
{
    const TargetCase& c = GetParam();
    ASSERT_TRUE(SharedGraphics::instance().open(SIZE, SIZE));
    SceneSetup setup;
    setup.envMapping = c.envMapping;
    setup.reflectionSize = c.reflectionSize;
    SceneBase scene(setup);
    scene.createDeviceTargets(SharedGraphics::instance().renderer.get());
    EXPECT_EQ(scene.environmentTargets.textureSize, c.textureSize);
    EXPECT_EQ(scene.environmentTargets.textureExists(), c.textureSize > 0);
    EXPECT_EQ(scene.environmentTargets.cubeSize, c.cubeSize);
    EXPECT_EQ(scene.environmentTargets.cubeExists(), c.cubeSize > 0);
    // Stays null when neither block below runs, so modes 0 and 3 must leave the scene without an
    // environment texture.
    GfxBaseTexture* expected = nullptr;
    if (c.textureSize) {
        expected = scene.environmentTargets.texture;
        GfxSurfaceDesc desc;
        ASSERT_EQ(scene.environmentTargets.texture->getLevelDesc(0, desc), GFX_OK);
        EXPECT_EQ(desc.width, c.textureSize);
        ASSERT_EQ(scene.environmentTargets.depth->getDesc(desc), GFX_OK);
        EXPECT_EQ(desc.format, FMT_D16);
    }
    if (c.cubeSize) {
        expected = scene.environmentTargets.cube;
        GfxSurfaceDesc desc;
        ASSERT_EQ(scene.environmentTargets.cube->getLevelDesc(0, desc), GFX_OK);
        EXPECT_EQ(desc.width, c.cubeSize);
    }
    EXPECT_EQ(scene.environmentTexture, expected);
    // Without the mode the pass does nothing and leaves the frame's target alone.
    scene.renderEnvironmentMap(SharedGraphics::instance().renderer.get(), Vector3());
    scene.renderEnvironmentTexture(SharedGraphics::instance().renderer.get(), Vector3(), Vector3(0, 0, 1),
                                   Vector3(0, 1, 0));
    GfxViewport vp;
    SharedGraphics::instance().graphics->device()->getViewport(vp);
    EXPECT_EQ(vp.width, std::uint32_t(SIZE));
}

// Large requests are capped: 1024 gives a texture of 512 or a cube of 256. The last argument turns
// each name into part of the test's name, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Modes, EnvironmentTargetSizes,
                         ::testing::Values(TargetCase{"off", 0, 256, 0, 0}, TargetCase{"texture", 1, 256, 256, 0},
                                           TargetCase{"largeTexture", 1, 1024, 512, 0},
                                           TargetCase{"cube", 2, 256, 0, 128},
                                           TargetCase{"largeCube", 2, 1024, 0, 256},
                                           TargetCase{"unknownMode", 3, 256, 0, 0}),
                         [](const auto& info) { return info.param.name; });

// An aircraft part as far as the scene sees it: hidden while its own environment is rendered.
struct OwnPart : PhysicsBody {
    using PhysicsBody::PhysicsBody;
    // Notes that culling ran while the part was hidden; the flag is back at 0 once the pass
    // returns, so a test could not see it afterwards. Returning early keeps the base class from
    // setting frustumVisible again.
    void cullByDistance(const Vector3& eye) override
    {
        if (hiddenInEnvironment) {
            frustumVisible = 0;
            hiddenSeen = true;
            return;
        }
        WorldObject::cullByDistance(eye);
    }
    // Stays true once set; a test that renders twice has to clear it in between.
    bool hiddenSeen = false;
};

// SetUp fetches the shared device; each test then calls makeScene with its mode before it adds
// boxes, because addBox hands every object to the current scene.
class ExtraViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SharedGraphics::instance().open(SIZE, SIZE));
        renderer = SharedGraphics::instance().renderer.get();
        graphics = SharedGraphics::instance().graphics.get();
        renderer->setProjectionTransform(matrixPerspectiveFovLH(PI / 4, 1.0f, 0.25f, 1000.0f));
    }

    void makeScene(int envMapping)
    {
        SceneSetup setup;
        setup.envMapping = envMapping;
        scene = std::make_unique<Scene>(0, setup);
        scene->createDeviceTargets(renderer);
        // Full ambient light and a black sun show each box in its plain mesh colour, so texels can
        // be compared with fixed values. The fog starts at 900, far beyond the boxes, whose
        // centres are 40 away at most.
        scene->ambientColour = 0xFFFFFFFF;
        scene->sunDiffuse = {0, 0, 0};
        scene->sunSpecular = {0, 0, 0};
        scene->fogStart = 900;
        scene->fogEnd = 1000;
        scene->clearColour = 0xFF000000 | GREY;
        aircraft = scene->createFlyingModel<test::TestAircraft>();
        // The aircraft: a white box around the point it sees its environment from.
        part = addBox<OwnPart>(AIRCRAFT, 2, 1, 1, 1);
        part->isDynamic = 1;
        aircraft->parts.push_back(part);
        part->shadowCentre = AIRCRAFT;
    }

    void TearDown() override
    {
        // The scene goes first, as its objects hold plain pointers to the meshes.
        scene.reset();
        meshes.clear();
    }

    template <class T = WorldObject>
    T* addBox(const Vector3& at, float half, float r, float g, float b)
    {
        // The fixture keeps the mesh and the object only points to it. Growing the vector moves
        // the unique_ptrs, not the meshes, so pointers given out earlier stay valid.
        meshes.push_back(test::boxMesh(renderer, half, r, g, b));
        auto* o = new T(meshes.back().get());
        o->position = at;
        o->scene = scene.get();
        o->updateTransform();
        EXPECT_TRUE(scene->addObject(o));
        return o;
    }

    static constexpr std::uint32_t GREY = 0x303030;
    const Vector3 AIRCRAFT{0, 5, 0};
    Renderer* renderer = nullptr;
    GraphicsDevice* graphics = nullptr;
    std::vector<std::unique_ptr<Mesh>> meshes;
    std::unique_ptr<Scene> scene;
    test::TestAircraft* aircraft = nullptr;
    OwnPart* part = nullptr;
};

TEST_F(ExtraViews, CubeFacesFollowTheWorldAxesWhateverTheAircraftsAttitude)
{
    makeScene(2);
    ASSERT_TRUE(scene->environmentTargets.cubeExists());
    // Red on +x, green above, blue towards -z.
    addBox(AIRCRAFT + Vector3(20, 0, 0), 4, 1, 0, 0);
    addBox(AIRCRAFT + Vector3(0, 20, 0), 4, 0, 1, 0);
    addBox(AIRCRAFT + Vector3(0, 0, -20), 4, 0, 0, 1);
    // In face order +x, -x, +y, -y, +z, -z, so red is face 0, green face 2 and blue face 5.
    const std::uint32_t expected[6] = {0xFF0000, GREY, 0x00FF00, GREY, GREY, 0x0000FF};
    const float culling = scene->cullingDistance;

    // Under the second attitude, faces that turned with the aircraft would miss the boxes they
    // should show.
    for (const Matrix& attitude : {Matrix::identity(), matrixMultiply(matrixRotationZ(2.0f), matrixRotationY(0.7f))}) {
        part->worldMatrix = matrixMultiply(attitude, matrixTranslation(AIRCRAFT.x, AIRCRAFT.y, AIRCRAFT.z));
        part->hiddenSeen = false;
        scene->renderAircraftEnvironment(renderer, 0);
        EXPECT_TRUE(part->hiddenSeen) << "the aircraft is hidden from its own environment";
        EXPECT_EQ(part->hiddenInEnvironment, 0) << "and shown again afterwards";
        EXPECT_EQ(scene->inEnvironmentPass, 0);
        EXPECT_EQ(scene->cullingDistance, culling);
        for (int face = 0; face < 6; ++face) {
            GfxSurface* surface = nullptr;
            ASSERT_EQ(scene->environmentTargets.cube->getCubeMapSurface(GfxCubeFace(face), 0, &surface), GFX_OK);
            const std::vector<std::uint32_t> texels = test::readSurface(surface);
            surface->release();
            // Row 64, column 64 of a face 128 wide. A box's near side is 16 m away and 8 m wide,
            // so in a 90 degree view it covers the middle quarter of the width and the centre lies
            // well inside it.
            const std::uint32_t centre = texels[64 * 128 + 64];
            EXPECT_LE(test::colourDistance(centre, expected[face]), 12)
                << "face " << face << " shows " << std::hex << centre;
        }
    }
    GfxViewport vp;
    graphics->device()->getViewport(vp);
    EXPECT_EQ(vp.width, std::uint32_t(SIZE)) << "the frame's target and viewport come back";
}

TEST_F(ExtraViews, SingleEnvironmentTextureLooksFromTheAircraftTowardsTheCamera)
{
    makeScene(1);
    ASSERT_TRUE(scene->environmentTargets.textureExists());
    // The camera 10 m behind on -z; blue beyond it, red off to the side.
    PilotView& view = scene->views[0];
    view.cameraMode = CAMERA_CHASE;
    view.cameraEye[CAMERA_CHASE] = AIRCRAFT + Vector3(0, 0, -10);
    view.viewMatrices[CAMERA_CHASE] = matrixLookAtLH(view.cameraEye[CAMERA_CHASE], AIRCRAFT, {0, 1, 0});
    addBox(AIRCRAFT + Vector3(0, 0, -40), 6, 0, 0, 1);
    addBox(AIRCRAFT + Vector3(40, 0, 0), 6, 1, 0, 0);
    scene->renderAircraftEnvironment(renderer, 0);
    EXPECT_TRUE(part->hiddenSeen);
    EXPECT_EQ(part->hiddenInEnvironment, 0);

    GfxSurface* level = nullptr;
    ASSERT_EQ(scene->environmentTargets.texture->getSurfaceLevel(0, &level), GFX_OK);
    const std::vector<std::uint32_t> texels = test::readSurface(level);
    level->release();
    const std::uint32_t centre = texels[128 * 256 + 128];
    EXPECT_LE(test::colourDistance(centre, 0x0000FF), 12) << std::hex << centre;
    // A 120 degree view reaches 60 degrees to each side. The red box's nearest corner is 34 m to
    // the side and 6 m forward, 80 degrees off the line to the camera, so not one texel may be
    // red.
    EXPECT_TRUE(std::none_of(texels.begin(), texels.end(),
                             [](std::uint32_t p) { return test::colourDistance(p, 0xFF0000) < 40; }))
        << "the side 90 degrees off stays out of the 120 degree view";
}

// The expected edges are 64 divided by 2.5, 3, 3.5 and 4 for sizes 1 to 4, cut to whole pixels:
// 25, 21, 18 and 16.
struct InsetCase {
    int size;
    int corner;
    int edge; // w and h of the inset on the 64 x 64 screen
};

// ExtraViews already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SecondView : public ExtraViews, public ::testing::WithParamInterface<InsetCase> {};

TEST_P(SecondView, InsetTakesItsCornerAndSizeAndIsFramedOnItsInnerEdges)
{
    const InsetCase& c = GetParam();
    makeScene(0);
    scene->multicamSize = c.size;
    scene->multicamCorner = c.corner;
    scene->multicamMode = CAMERA_STAND;
    scene->views[0].cameraEye[CAMERA_STAND] = AIRCRAFT + Vector3(0, 0, -30);
    scene->secondViewTarget = AIRCRAFT;
    // Black is neither the inset's grey nor its white, so a pixel of 0 afterwards is one the inset
    // did not touch.
    graphics->clearTargetAndDepth(0xFF000000u, 1.0f);
    renderer->beginScene();
    scene->renderMulticam(renderer);
    renderer->endScene();
    const std::vector<std::uint32_t> px = SharedGraphics::instance().readBack();
    const auto at = [&](int x, int y) { return px[std::size_t(y) * SIZE + std::size_t(x)]; };

    const int w = c.edge;
    // Corners run clockwise: 0 top right, 1 bottom right, 2 bottom left, 3 top left. An edge of 25
    // puts a right-hand inset at x = 64 - 25 = 39.
    const int x0 = c.corner <= 1 ? SIZE - w : 0, y0 = c.corner == 1 || c.corner == 2 ? SIZE - w : 0;
    const int x1 = x0 + w - 1, y1 = y0 + w - 1;
    // Only the two edges facing the middle of the screen carry the frame: for corner 0 these are
    // the left and the bottom edge.
    const bool leftFramed = c.corner <= 1, topFramed = c.corner == 1 || c.corner == 2;
    int wrong = 0;
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            const bool in = x >= x0 && x <= x1 && y >= y0 && y <= y1;
            const bool frame = in && ((leftFramed ? x == x0 : x == x1) || (topFramed ? y == y0 : y == y1));
            // Inside, the clear colour or the white aircraft; outside, the frame as it was.
            const std::uint32_t p = at(x, y);
            const bool ok = frame ? p == 0xFFFFFF : in ? p == GREY || p == 0xFFFFFF : p == 0;
            // The count goes up for every bad pixel, but only the first six are reported.
            if (!ok && wrong++ < 6)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << p;
        }
    }
    EXPECT_EQ(wrong, 0);
    // The corner away from the frame is the clear colour; the narrow camera
    // sees the aircraft 30 m away in the middle of the inset.
    EXPECT_EQ(at(leftFramed ? x1 : x0, topFramed ? y1 : y0), GREY);
    EXPECT_EQ(at(x0 + w / 2, y0 + w / 2), 0xFFFFFFu);
    EXPECT_EQ(scene->inSecondView, 0);
    GfxViewport vp;
    graphics->device()->getViewport(vp);
    EXPECT_EQ(vp.width, std::uint32_t(SIZE));
    // An inset on the right would leave x at 39 or more if the viewport were not restored.
    EXPECT_EQ(vp.x, 0u);
}

// Size 1 goes through all four corners; the other sizes take one corner each.
INSTANTIATE_TEST_SUITE_P(Insets, SecondView,
                         ::testing::Values(InsetCase{1, 0, 25}, InsetCase{1, 1, 25}, InsetCase{1, 2, 25},
                                           InsetCase{1, 3, 25}, InsetCase{2, 0, 21}, InsetCase{3, 2, 18},
                                           InsetCase{4, 3, 16}));

TEST_F(ExtraViews, SecondViewOffDrawsNothing)
{
    makeScene(0);
    // Size 0 means off: nothing, not even the frame, may reach the black target.
    scene->multicamSize = 0;
    graphics->clearTargetAndDepth(0xFF000000u, 1.0f);
    renderer->beginScene();
    scene->renderMulticam(renderer);
    renderer->endScene();
    const std::vector<std::uint32_t> px = SharedGraphics::instance().readBack();
    EXPECT_TRUE(std::all_of(px.begin(), px.end(), [](std::uint32_t p) { return p == 0; }));
}

} // namespace
} // namespace vx
