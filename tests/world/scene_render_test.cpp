// The scene's render pass: sorts, the frame lists, the terrain pass, the
// water reflection and real pixels of lit, fogged and culled objects.
#include "support/SharedGraphics.h"
#include "support/TestMeshes.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "host/math/Math.h"
#include "platform/Mesh.h"
#include "world/SceneBase.h"
#include "world/SceneRender.h"
#include "world/WaterObject.h"
#include "world/WorldObject.h"

namespace vx {
namespace {

using test::colourDistance;
using test::boxMesh;
using test::SharedGraphics;

// The target is square, which matches the aspect ratio of 1 in the projection, and SIZE / 2 is the
// pixel on the line of sight.
constexpr int SIZE = 64;

// ---------------------------------------------------------------------------
// Sorts

struct SortCase {
    // This becomes part of the test's name, so it may hold only letters, digits and underscores
    // and must be unique.
    const char* name;
    std::vector<float> keys;
};

class DistanceSorts : public ::testing::TestWithParam<SortCase> {};

TEST_P(DistanceSorts, OrderEveryKeyAndKeepEveryObject)
{
    const std::vector<float>& keys = GetParam().keys;
    // Sized once up front, because the list holds pointers into this vector and growing it would
    // move the objects.
    std::vector<WorldObject> objects(keys.size());
    std::vector<WorldObject*> list;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        objects[i].sortKey = keys[i];
        list.push_back(&objects[i]);
    }
    const std::vector<WorldObject*> before = list;
    // Checking the order alone would miss a sort that loses one pointer and repeats another: with
    // five equal keys, the same object five times still looks sorted. Comparing both lists ordered
    // by address catches that. The argument is a copy, so the list under test keeps its order.
    const auto sameObjects = [&](std::vector<WorldObject*> sorted) {
        std::vector<WorldObject*> original = before;
        std::sort(sorted.begin(), sorted.end());
        std::sort(original.begin(), original.end());
        return sorted == original;
    };
    // The sorts take an inclusive last index. An empty list therefore passes 0 and -1, and they
    // have to return without touching the data.
    const int last = static_cast<int>(list.size()) - 1;

    sortByDistanceAscending(list.data(), 0, last);
    EXPECT_TRUE(sameObjects(list));
    // The comparison is strict, so neighbours with equal keys count as sorted in either direction.
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(),
                               [](const WorldObject* a, const WorldObject* b) { return a->sortKey < b->sortKey; }));

    // This starts from the ascending result, so the second sort gets its input in exactly the
    // opposite order.
    sortByDistanceDescending(list.data(), 0, last);
    EXPECT_TRUE(sameObjects(list));
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(),
                               [](const WorldObject* a, const WorldObject* b) { return a->sortKey > b->sortKey; }));
}

// A fixed seed gives the same keys on each run; the first is 61. The mask leaves values from 0 to
// 127, so 500 keys are bound to repeat. Unsigned overflow in the multiplication wraps and is
// intended.
std::vector<float> manyKeys()
{
    std::vector<float> keys;
    unsigned seed = 7;
    for (int i = 0; i < 500; ++i) {
        seed = seed * 214013u + 2531011u;
        keys.push_back(static_cast<float>((seed >> 16) & 0x7F));
    }
    return keys;
}

INSTANTIATE_TEST_SUITE_P(Lists, DistanceSorts,
                         ::testing::Values(SortCase{"empty", {}}, SortCase{"one", {3}}, SortCase{"twoInOrder", {1, 2}},
                                           SortCase{"twoReversed", {2, 1}}, SortCase{"equalKeys", {5, 5, 5, 5, 5}},
                                           SortCase{"reverseOrder", {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
                                           SortCase{"inOrder", {0, 1, 2, 3, 4, 5, 6, 7}},
                                           SortCase{"manyWithRepeats", manyKeys()}),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// The pass on a real device

struct CountingObject : WorldObject {
    // The counters separate being asked from being drawn: drawCalls rises on each call, drawn_
    // only when the base class reports that it really drew. Terrain tests use the first to show
    // that an object was not even asked.
    explicit CountingObject(Mesh* mesh, int type = STANDARD) : WorldObject(mesh) { objectType = type; }
    bool drawObject(Renderer* renderer) override
    {
        ++drawCalls;
        const bool drawn = WorldObject::drawObject(renderer);
        if (drawn)
            ++drawn_;
        return drawn;
    }
    void drawReflected(Renderer* renderer, const Plane& plane) override
    {
        ++reflections;
        WorldObject::drawReflected(renderer, plane);
    }
    int drawn() const { return drawn_; }
    int drawCalls = 0;
    int reflections = 0;

private:
    int drawn_ = 0;
};

// It draws nothing and only notes which patches it was given, for the main pass and for the
// reflection. The pointers are copied because the array belongs to the caller and the test looks
// at them after the pass.
struct RecordingTerrain : TerrainRenderer {
    bool hasPatches() const override { return true; }
    void drawSplatPatches(WorldObject* const* patches, int count, Renderer*, const Vector3&, const Vector3&) override
    {
        drawn.assign(patches, patches + count);
    }
    void drawPatchesBaseOnly(WorldObject* const* patches, int count, Renderer*, const Matrix&) override
    {
        reflected.assign(patches, patches + count);
    }
    // With copy left at null no patch counts as a copy.
    bool isTilingCopy(const WorldObject* patch) const override { return patch == copy; }
    std::vector<WorldObject*> drawn, reflected;
    const WorldObject* copy = nullptr;
};

struct Water : WaterObject {
    // Matrix and plane must describe the same surface: y - level = 0 lies at the height the matrix
    // moves the object to.
    explicit Water(float level)
    {
        objectType = WATER_REF;
        alphaBlend = 1;
        worldMatrix = matrixTranslation(0, level, 0);
        waterPlane = Plane(0, 1, 0, -level);
    }
    // Always in view, as a water surface below the camera is.
    void cullToFrustum(Renderer*) override { frustumVisible = 1; }
};

// The device is shared between tests, while the scene and its meshes are new for each one.
class ScenePass : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SharedGraphics::instance().open(SIZE, SIZE));
        renderer = SharedGraphics::instance().renderer.get();
        graphics = SharedGraphics::instance().graphics.get();
        renderer->setProjectionTransform(matrixPerspectiveFovLH(PI / 4, 1.0f, 0.25f, 1000.0f));
        newScene(SceneSetup{});
    }

    void TearDown() override
    {
        // The scene goes first, because its objects still point at meshes that the vector below
        // owns.
        scene.reset();
        meshes.clear();
    }

    // Replaces the scene and destroys the old one with its objects, so pointers from before the
    // call are dead. Fog starts at 900, far behind the objects of the lighting tests. The sun
    // stands behind the eye at 45 degrees, so it reaches front and top faces equally.
    void newScene(const SceneSetup& setup)
    {
        scene = std::make_unique<SceneBase>(setup);
        scene->fogStart = 900;
        scene->fogEnd = 1000;
        scene->ambientColour = 0xFF202020;
        scene->sunDiffuse = {1, 1, 1};
        scene->sunSpecular = {0, 0, 0};
        scene->sunPosition = {0, 1000, -1000};
    }

    // The vector may move its unique_ptrs when it grows, but the meshes stay where they are, so
    // the returned pointer holds until TearDown.
    Mesh* keep(std::unique_ptr<Mesh> mesh)
    {
        meshes.push_back(std::move(mesh));
        return meshes.back().get();
    }

    // The transform is updated after the position is set and before the object joins the scene,
    // which owns it from then on. A test that changes position or scale later has to call
    // updateTransform again.
    template <class T = CountingObject, class... Args>
    T* add(const Vector3& position, Args&&... args)
    {
        auto* o = new T(std::forward<Args>(args)...);
        o->position = position;
        o->updateTransform();
        o->scene = scene.get();
        EXPECT_TRUE(scene->addObject(o));
        return o;
    }

    CountingObject* addBox(const Vector3& position, float half = 1.0f, int type = STANDARD)
    {
        return add(position, keep(boxMesh(renderer, half, 1, 1, 1)), type);
    }

    // Eye on the z axis at that height, looking along +z.
    void render(const Vector3& eye = {0, 1, -10})
    {
        const Vector3 at = eye + Vector3(0, 0, 1);
        graphics->clearTargetAndDepth(0xFF000000u, 1.0f);
        renderer->beginScene();
        scene->renderScene(renderer, matrixLookAtLH(eye, at, {0, 1, 0}), eye, at, {0, 0, 1});
        renderer->endScene();
    }

    std::uint32_t pixel(int x, int y) const
    {
        // Rows run from top to bottom, so SIZE - 2 is near the lower edge, where the ground shows.
        // Each call copies the whole target back.
        return SharedGraphics::instance().readBack()[std::size_t(y) * SIZE + std::size_t(x)];
    }

    Renderer* renderer = nullptr;
    GraphicsDevice* graphics = nullptr;
    std::vector<std::unique_ptr<Mesh>> meshes;
    std::unique_ptr<SceneBase> scene;
};

// Opaque objects are drawn from near to far, so that the depth test can reject hidden pixels;
// blended ones from far to near, because each mixes with what is already behind it. Both pairs are
// added in the wrong order on purpose. Setting alphaTest alone is enough to land in the blended
// list.
TEST_F(ScenePass, BlendedAndAlphaTestedObjectsGoToTheBlendedListAndTheListsAreSorted)
{
    CountingObject* farOpaque = addBox({0, 1, 20});
    CountingObject* nearOpaque = addBox({0, 1, 5});
    CountingObject* blendedNear = addBox({-2, 1, 5});
    blendedNear->alphaBlend = 1;
    CountingObject* testedFar = addBox({2, 1, 25});
    testedFar->alphaTest = 1;
    CountingObject* behind = addBox({0, 1, -30});
    render();

    EXPECT_EQ(scene->visibleObjects, (std::vector<WorldObject*>{nearOpaque, farOpaque}));
    EXPECT_EQ(scene->visibleBlended, (std::vector<WorldObject*>{testedFar, blendedNear}));
    EXPECT_FALSE(behind->frustumVisible);
    EXPECT_EQ(behind->drawCalls, 0);
    for (CountingObject* o : {farOpaque, nearOpaque, blendedNear, testedFar})
        EXPECT_EQ(o->drawn(), 1);
}

TEST_F(ScenePass, TerrainIsDrawnOnceByTheTerrainPassAndNeverByTheObjectList)
{
    CountingObject* square = add(Vector3(0, 0, 0), keep(test::groundMesh(renderer, 50, 0, 1, 0)), TER_SQUARE);
    CountingObject* splat = add(Vector3(0, 0, 0), keep(test::groundMesh(renderer, 50, 0, 1, 0)), TER_SPLAT);
    CountingObject* box = addBox({0, 1, 5});
    render();
    EXPECT_EQ(square->drawn(), 1);
    EXPECT_EQ(splat->drawn(), 1);
    EXPECT_EQ(box->drawn(), 1);

    // The counters are cleared so that the direct call to drawObjectList is judged on its own. The
    // box reaches 2 because that list does draw it again.
    square->drawCalls = splat->drawCalls = 0;
    scene->drawObjectList(renderer);
    EXPECT_EQ(square->drawCalls, 0);
    EXPECT_EQ(splat->drawCalls, 0);
    EXPECT_EQ(box->drawn(), 2);
}

// As soon as the terrain renderer has patches, it takes over the splat objects and their own
// drawObject is not called. The hidden patch ends at z = -195, behind the eye at -10, so it has to
// be culled before the array is handed over.
TEST_F(ScenePass, WithSplatPatchesTheRendererGetsThePatchesAndSquaresAreNeverDrawn)
{
    RecordingTerrain terrain;
    RecordingTerrain* recording = &terrain;
    scene->terrainRenderer = &terrain;
    CountingObject* square = add(Vector3(0, 0, 0), keep(test::groundMesh(renderer, 50, 0, 1, 0)), TER_SQUARE);
    CountingObject* splat = add(Vector3(0, 0, 0), keep(test::groundMesh(renderer, 50, 0, 1, 0)), TER_SPLAT);
    CountingObject* hidden = add(Vector3(0, 0, -200), keep(test::groundMesh(renderer, 5, 0, 1, 0)), TER_SPLAT);
    render();
    EXPECT_EQ(recording->drawn, (std::vector<WorldObject*>{splat}));
    EXPECT_FALSE(hidden->frustumVisible);
    EXPECT_EQ(square->drawCalls, 0);
    EXPECT_EQ(splat->drawCalls, 0);
}

TEST_F(ScenePass, SkyObjectsKeepTheirMarksWhenTheDistanceCullDropsThemForAFrame)
{
    CountingObject* sky = addBox({0, 1, 900}, 0.01f, SKY_BOX);
    // The marks are set once, before the loop. If a frame cleared them, the check would fail at
    // once and the draw count would fall behind.
    sky->frustumVisible = sky->frustumDone = 1;
    for (int frame = 0; frame < 3; ++frame) {
        render();
        EXPECT_TRUE(sky->frustumVisible) << frame;
        EXPECT_EQ(sky->drawn(), frame + 1);
    }
    // Any other object that small and far is dropped.
    CountingObject* speck = addBox({0, 1, 900}, 0.01f);
    render();
    EXPECT_FALSE(speck->frustumVisible);
    EXPECT_EQ(speck->drawn(), 0);
}

TEST_F(ScenePass, BoxUnderTheSunIsLitOnTheFacesTheLightReaches)
{
    // Only the green channel of the ground reflects light, so it takes the same value as the white
    // box there and 0 elsewhere.
    add(Vector3(0, 0, 0), keep(test::groundMesh(renderer, 100, 0, 1, 0)), TER_SQUARE);
    addBox({0, 1, 0});
    render();
    const std::uint32_t lit = pixel(SIZE / 2, SIZE / 2);
    const std::uint32_t ground = pixel(SIZE / 2, SIZE - 2);
    // 0.71 of the sun and 0.125 ambient on white.
    EXPECT_LE(colourDistance(lit, 0xD5D5D5), 12) << std::hex << lit;
    EXPECT_LE(colourDistance(ground, 0x00D500), 12) << std::hex << ground;

    // With the sun on the far side the front face gets only the ambient 0x20. The ground is still
    // lit at 45 degrees and keeps its colour.
    scene->sunPosition = {0, 1000, 1000};
    render();
    const std::uint32_t shaded = pixel(SIZE / 2, SIZE / 2);
    EXPECT_LE(colourDistance(shaded, 0x202020), 6) << std::hex << shaded;
    EXPECT_LE(colourDistance(pixel(SIZE / 2, SIZE - 2), 0x00D500), 12);
}

TEST_F(ScenePass, FogGrowsWithDistance)
{
    scene->fogStart = 20;
    scene->fogEnd = 200;
    scene->fogColour = 0xFF0000FF;
    // The light falls straight on the front face and there is no ambient, so without fog the box
    // is pure white.
    scene->sunPosition = {0, 0, -1000};
    scene->ambientColour = 0xFF000000;
    CountingObject* nearBox = addBox({0, 1, 0});
    render();
    // The front face 9 m away, before the fog starts: the sun's white.
    EXPECT_LE(colourDistance(pixel(SIZE / 2, SIZE / 2), 0xFFFFFF), 8) << std::hex << pixel(SIZE / 2, SIZE / 2);

    nearBox->position = {0, 1, 150};
    // At this distance the unscaled box would be about one pixel wide. Ten times larger it reaches
    // some five pixels to either side of the centre. Its front face is then at z = 140, 150 from
    // the eye.
    nearBox->scale = {10, 10, 10};
    nearBox->updateTransform();
    render();
    // The front face at 150 m: (200 - 150) / 180 of white over the blue fog.
    const std::uint32_t fogged = pixel(SIZE / 2, SIZE / 2);
    // 50 / 180 of 255 is 70.8, rounded to 71. Red and green show that share of the white; blue
    // stays at 255 because both the box and the fog are full there.
    const auto expected = static_cast<std::uint32_t>(255.0f * 50.0f / 180.0f + 0.5f);
    EXPECT_LE(colourDistance(fogged, expected << 16 | expected << 8 | 0xFF), 12) << std::hex << fogged;
}

// The box is in full view both times, so in the second frame only the culling distance of 100 can
// remove it. The draw count stays at 1 and the pixel goes back to the cleared background.
TEST_F(ScenePass, ObjectBeyondTheCullingDistanceIsNotDrawn)
{
    CountingObject* box = addBox({0, 1, 150});
    box->scale = {10, 10, 10};
    box->updateTransform();
    render();
    ASSERT_TRUE(box->frustumVisible);
    EXPECT_NE(pixel(SIZE / 2, SIZE / 2), 0u);

    scene->cullingDistance = 100;
    render();
    EXPECT_FALSE(box->frustumVisible);
    EXPECT_EQ(box->drawn(), 1);
    EXPECT_EQ(pixel(SIZE / 2, SIZE / 2), 0u);
}

class WaterReflection : public ScenePass {
protected:
    void SetUp() override
    {
        ScenePass::SetUp();
        // The base class has already made a scene without reflections. It is replaced first, then
        // the targets are created on the new one, and only then are objects added, since they
        // would be destroyed together with the old scene.
        SceneSetup setup;
        setup.reflectionSize = 32;
        newScene(setup);
        scene->createReflectionTargets(renderer);
        ASSERT_TRUE(scene->reflectionTargets.exist());
        water = add<Water>(Vector3(), 0.0f);
        box = addBox({0, 3, 5});
    }

    std::vector<std::uint32_t> reflectionTexels()
    {
        GfxSurface* level = nullptr;
        EXPECT_EQ(scene->reflectionTargets.texture->getSurfaceLevel(0, &level), GFX_OK);
        std::vector<std::uint32_t> texels = test::readSurface(level);
        // getSurfaceLevel hands out a reference, which has to be given back after the texels are
        // copied.
        level->release();
        return texels;
    }

    Water* water = nullptr;
    CountingObject* box = nullptr;
};

TEST_F(WaterReflection, EyeAboveTheWaterRendersTheReflectionIntoTheWatersTexture)
{
    render({0, 1, -10});
    EXPECT_EQ(water->reflectionTexture, scene->reflectionTargets.texture);
    EXPECT_GE(box->reflections, 1);
    const std::vector<std::uint32_t> texels = reflectionTexels();
    EXPECT_TRUE(std::any_of(texels.begin(), texels.end(), [](std::uint32_t p) { return p > 0x404040u; }));
    // The pass leaves the main target and its states as they were.
    std::uint32_t clip = 1, cull = 0;
    // clip starts at 1, the opposite of the expected value, so a passing check must have read it
    // from the device. A clip plane or reversed culling left behind by the mirrored pass would cut
    // or hide whatever is drawn next.
    graphics->device()->getRenderState(RS_CLIPPLANEENABLE, clip);
    graphics->device()->getRenderState(RS_CULLMODE, cull);
    EXPECT_EQ(clip, 0u);
    EXPECT_EQ(cull, CULL_CCW);
    GfxViewport vp;
    graphics->device()->getViewport(vp);
    // The reflection target is 32 wide and the main one 64, so this shows that the viewport was
    // put back.
    EXPECT_EQ(vp.width, std::uint32_t(SIZE));
}

TEST_F(WaterReflection, EyeAtOrBelowTheWaterGivesNoReflection)
{
    // The first frame gives the water a texture. Only then does null in the later frames prove
    // that the pass takes it away again and does not leave an old picture on the water.
    render({0, 1, -10});
    ASSERT_NE(water->reflectionTexture, nullptr);
    // Height 0 is exactly the water level and already counts as not above it.
    for (float eyeY : {0.0f, -1.0f}) {
        box->reflections = 0;
        render({0, eyeY, -10});
        EXPECT_EQ(water->reflectionTexture, nullptr) << eyeY;
        EXPECT_EQ(box->reflections, 0) << eyeY;
    }
}

TEST_F(WaterReflection, WithReflectionsOffNoTargetsExistAndNoPassRuns)
{
    // This destroys the water and box made in SetUp, so both pointers are set again below before
    // they are used.
    newScene(SceneSetup{});
    scene->createReflectionTargets(renderer);
    EXPECT_FALSE(scene->reflectionTargets.exist());
    water = add<Water>(Vector3(), 0.0f);
    box = addBox({0, 3, 5});
    render({0, 1, -10});
    EXPECT_EQ(water->reflectionTexture, nullptr);
    EXPECT_EQ(box->reflections, 0);
}

TEST_F(WaterReflection, TilingCopiesOfTheTerrainStayOutOfTheReflection)
{
    RecordingTerrain terrain;
    RecordingTerrain* recording = &terrain;
    scene->terrainRenderer = &terrain;
    // Both patches are of the same type and lie side by side in view, so isTilingCopy is the only
    // thing that tells them apart. The real one goes to drawPatchesBaseOnly and therefore gets no
    // drawReflected call, while the box still does.
    CountingObject* patch = add(Vector3(0, -1, 20), keep(boxMesh(renderer, 1, 1, 1, 1)), TER_SPLAT);
    CountingObject* copy = add(Vector3(3, -1, 20), keep(boxMesh(renderer, 1, 1, 1, 1)), TER_SPLAT);
    recording->copy = copy;
    render({0, 1, -10});
    ASSERT_NE(water->reflectionTexture, nullptr);
    EXPECT_EQ(recording->reflected, (std::vector<WorldObject*>{patch}));
    EXPECT_EQ(patch->reflections, 0);
    EXPECT_EQ(copy->reflections, 0);
    EXPECT_GE(box->reflections, 1);
}

} // namespace
} // namespace vx
