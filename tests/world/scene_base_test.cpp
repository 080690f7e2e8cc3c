// The scene's lists, model cache, thermals and height queries, and objects
// leaving the scene while it steps.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "SceneTestBodies.h"
#include "host/files/Files.h"
#include "host/math/Math.h"
#include "platform/Mesh.h"
#include "world/ObjectGrid.h"
#include "world/Scene.h"

namespace vx::test {
namespace {

// The object has no mesh and no body, so it only exercises the lists. Once addObject accepts it
// the scene owns it; a test deletes only what it has taken out again.
WorldObject* objectOfType(int type)
{
    auto* object = new WorldObject();
    object->objectType = type;
    return object;
}

// Four objects fill slots 0 to 3. Taking out 3 leaves 0, 1, 2; taking out 0 then moves object 2
// from the end into slot 0, so the list reads 2, 1. The moved object's objectIndex has to follow
// it, or a later removal by that index would hit the wrong object.
TEST(SceneLists, RemovalMovesTheLastObjectIntoTheGap)
{
    SceneBase scene(0, SceneSetup());
    WorldObject* objects[4];
    for (WorldObject*& o : objects) {
        o = objectOfType(STANDARD);
        ASSERT_TRUE(scene.addObject(o));
    }
    EXPECT_EQ(objects[2]->objectIndex, 2);

    scene.removeObject(3);
    EXPECT_EQ(scene.objects.size(), 3u) << "the last object moves nothing";
    EXPECT_EQ(objects[3]->objectIndex, -1);
    scene.removeObject(0);
    ASSERT_EQ(scene.objects.size(), 2u);
    EXPECT_EQ(scene.objects[0], objects[2]);
    EXPECT_EQ(objects[2]->objectIndex, 0);
    // An index past the end and -1, the value an object carries while it is in no scene, must both
    // be ignored.
    scene.removeObject(5);
    scene.removeObject(-1);
    EXPECT_EQ(scene.objects.size(), 2u);
    // removeObject only unlinks, so these two now belong to the test. Objects 1 and 2 are still in
    // the scene and must not be deleted here.
    delete objects[0];
    delete objects[3];
}

// The scene keeps its sun and its reflective waters in fields beside the object list. Removal has
// to clear those too, because the caller deletes the object straight afterwards and the next use
// would read freed memory.
TEST(SceneLists, RemovedSunAndWaterLeaveNoPointerBehind)
{
    SceneBase scene(0, SceneSetup());
    WorldObject* sun = objectOfType(SUN);
    auto* lakes = new TestWater*[3];
    scene.addObject(sun);
    for (int i = 0; i < 3; ++i) {
        lakes[i] = new TestWater(WATER_REF);
        scene.addObject(lakes[i]);
    }
    EXPECT_EQ(scene.sun, sun);
    ASSERT_EQ(scene.reflectiveWaterCount, 3);

    // The index is read at the moment of removal because earlier removals shift objects. Here the
    // sun leaves slot 0 and the last lake takes its place, while lakes[1] stays at 2.
    scene.removeObject(sun->objectIndex);
    delete sun;
    EXPECT_EQ(scene.sun, nullptr);
    scene.removeObject(lakes[1]->objectIndex);
    delete lakes[1];
    // The list closes up to lakes[0], lakes[2], and the slot that became free is set to null
    // instead of keeping a second copy of lakes[2].
    ASSERT_EQ(scene.reflectiveWaterCount, 2);
    EXPECT_EQ(scene.reflectiveWaters[0], lakes[0]);
    EXPECT_EQ(scene.reflectiveWaters[1], lakes[2]);
    EXPECT_EQ(scene.reflectiveWaters[2], nullptr);
    // This frees only the array of pointers; the two remaining waters are deleted with the scene.
    delete[] lakes;
}

// A full water list must not make addObject fail. The ninth water is accepted and owned like the
// others, it just gets no entry among the reflective ones.
TEST(SceneLists, NinthReflectiveWaterIsAnObjectButNotListed)
{
    SceneBase scene(0, SceneSetup());
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(scene.addObject(new TestWater(WATER_REF)));
    EXPECT_EQ(scene.reflectiveWaterCount, SceneBase::MAX_REFLECTIVE_WATERS);
    EXPECT_EQ(scene.objects.size(), 9u);
}

// The scene numbers its moving bodies separately from its objects, in bodies and bodyIndex. An
// object that is not dynamic stays out of that list and keeps bodyIndex -1.
TEST(SceneLists, BodyListFollowsTheObjectsOwnIndex)
{
    Scene scene(0, SceneSetup());
    auto* a = new TestBox(Vector3(1, 1, 1), 1, Vector3());
    auto* b = new TestBox(Vector3(1, 1, 1), 1, Vector3(5, 0, 0));
    auto* still = new TestBox(Vector3(1, 1, 1), 1, Vector3(9, 0, 0));
    // This has to be set before addObject, which decides there whether the object joins bodies.
    still->isDynamic = 0;
    for (WorldObject* o : {static_cast<WorldObject*>(a), static_cast<WorldObject*>(b), static_cast<WorldObject*>(still)})
        scene.addObject(o);
    ASSERT_EQ(scene.bodies.size(), 2u);
    EXPECT_EQ(still->bodyIndex, -1);
    EXPECT_TRUE(dBodyIsEnabled(a->bodyId)) << "a BODY of the scene file is awake once added";

    // Flags changed after adding do not decide: the body index does.
    a->isCollidable = 0;
    scene.removeObject(a->objectIndex);
    // With a gone from slot 0, b moves down from slot 1 and its bodyIndex changes from 1 to 0.
    ASSERT_EQ(scene.bodies.size(), 1u);
    EXPECT_EQ(scene.bodies[0], b);
    EXPECT_EQ(b->bodyIndex, 0);
    delete a;
}

TEST(SceneLists, FullListRefusesAndTheCallerKeepsTheObject)
{
    SceneBase scene(0, SceneSetup());
    for (int i = 0; i < SceneBase::MAX_OBJECTS; ++i)
        ASSERT_TRUE(scene.addObject(new WorldObject()));
    // The extra object lives on the stack, so a scene that kept it after returning false would
    // later delete memory it does not own.
    WorldObject extra;
    EXPECT_FALSE(scene.addObject(&extra));
    EXPECT_EQ(extra.objectIndex, -1);
}

// Model names are looked up relative to the current directory, so the tests below run inside the
// data folder. The member initialiser stores the old directory before the constructor body changes
// it, and the destructor goes back so that later tests are not affected.
struct InDataFolder {
    std::string previous = currentDirectory();
    InDataFolder() { EXPECT_TRUE(changeDirectory(std::string(VOLANTRIX_TEST_DATA) + "/xfile")); }
    ~InDataFolder() { changeDirectory(previous); }
};

TEST(ModelCache, SharesOneMeshPerNameWhateverTheCase)
{
    // Declared before the scene, so it is destroyed after it and the directory changes back last.
    InDataFolder folder;
    SceneBase scene(0, SceneSetup());
    Mesh* roof = scene.getModel("roof.x");
    ASSERT_NE(roof, nullptr);
    // The lookup ignores case and hands out the same pointer, so objects naming one file in
    // different spellings share a mesh.
    EXPECT_EQ(scene.getModel("ROOF.X"), roof);
    EXPECT_EQ(scene.cachedModels.size(), 1u);
    EXPECT_EQ(scene.getModel("missing.x"), nullptr);
    EXPECT_EQ(scene.cachedModels.size(), 1u) << "a failed load is not stored";
    EXPECT_EQ(scene.getModel(""), nullptr);
}

TEST(ModelCache, AFullCacheStillServesWhatItHolds)
{
    InDataFolder folder;
    SceneBase scene(0, SceneSetup());
    Mesh* roof = scene.getModel("roof.x");
    ASSERT_NE(roof, nullptr);
    // Names and meshes are two parallel vectors, so both grow together and slot i means the same
    // model in each. The roof holds slot 0, and the fillers need no real mesh because nothing asks
    // for them.
    while (scene.cachedModels.size() < SceneBase::MAX_MODELS) {
        scene.cachedModelNames.push_back("filler" + std::to_string(scene.cachedModels.size()));
        scene.cachedModels.push_back(nullptr);
    }
    EXPECT_EQ(scene.getModel("Roof.x"), roof);
    // Renaming slot 0 turns the next request for the roof into a miss. The file is still there, so
    // the null result can only come from the full cache.
    scene.cachedModelNames[0] = "other.x";
    EXPECT_EQ(scene.getModel("roof.x"), nullptr) << "no room for a new mesh";
}

// Holds the tube mesh it is made with, as the thermal marker does.
class TubeObject : public WorldObject {
public:
    // The object takes over the mesh but does not set model itself; the test below expects that
    // pointer to be filled in by the time the thermal has been added.
    explicit TubeObject(std::unique_ptr<Mesh> mesh) : tube(std::move(mesh)) { objectType = THERMAL_OBJECT; }
    std::unique_ptr<Mesh> tube;
};

TEST(Thermals, SixteenThermalsEachWithATube)
{
    SceneBase scene(0, SceneSetup());
    // The scene creates tube objects through this function, so the test can supply its own class.
    scene.makeThermalTube = [](std::unique_ptr<Mesh> mesh) -> std::unique_ptr<WorldObject> {
        return std::make_unique<TubeObject>(std::move(mesh));
    };
    ThermalRecord t;
    t.bottomX = 10;
    t.topX = 10;
    t.topY = 300;
    t.bottomRadius = 20;
    t.topRadius = 60;
    // One more than fits. The extra thermal must be dropped from the scene, the wind field and the
    // object list alike, otherwise the counts would drift apart.
    for (int i = 0; i < 17; ++i)
        scene.addThermal(t);
    EXPECT_EQ(scene.thermalCount, SceneBase::MAX_THERMALS);
    EXPECT_EQ(scene.windField.thermalCount, SceneBase::MAX_THERMALS);
    ASSERT_EQ(scene.objects.size(), 16u) << "the seventeenth gets no tube either";

    WorldObject* tube = scene.objects[0];
    EXPECT_EQ(tube->savedInScene, 0);
    EXPECT_EQ(tube->scene, &scene);
    ASSERT_NE(tube->model, nullptr);
    // Two rings of 50 vertices make 100, and the 49 quads between them give 98 triangles.
    EXPECT_EQ(tube->model->vertexCount(), 100);
    EXPECT_EQ(tube->model->faceCount(), 98);
    EXPECT_NEAR(tube->model->boxMaximum().y, 300, 1e-4f);
    // The widest point is topX 10 plus topRadius 60, at angle 0. On the other side the vertex
    // nearest to 180 degrees is number 24, at about 176.3 degrees, which gives about -49.9 instead
    // of -50.
    EXPECT_NEAR(tube->model->boxMaximum().x, 70, 1e-3f);
    // Ring vertices lie every 360/49 degrees, so none reaches 180.
    EXPECT_NEAR(tube->model->boxMinimum().x, 10 + 60 * std::cos(24 * 2 * PI / 49), 1e-3f);
    EXPECT_FLOAT_EQ(tube->model->meshMaterials()[0].material.diffuse.r, 0.85f);
}

TEST(Heights, WaterGroundAndStandardObjects)
{
    Scene scene(0, SceneSetup());
    scene.groundModel = flatGround(100, 2);
    auto* lake = new TestWater(WATER_REF);
    // The plane y - 3 = 0 puts the water at height 3, one above the ground at 2. The rectangle
    // runs from 0 to 10 both ways.
    lake->waterPlane = Plane(0, 1, 0, -3);
    lake->waterRect[0] = 0;
    lake->waterRect[1] = 10;
    lake->waterRect[2] = 0;
    lake->waterRect[3] = 10;
    scene.addObject(lake);
    EXPECT_EQ(scene.waterLevelAt(Vector3(5, 0, 5)), 3.0f);
    EXPECT_EQ(scene.waterLevelAt(Vector3(10, 0, 5)), 0.0f) << "the edge is outside";
    // Over the lake the surface is the water; at x = -5 there is no water and the ground at 2
    // counts.
    EXPECT_EQ(scene.surfaceHeightAt(5, 5), 3.0f);
    EXPECT_EQ(scene.surfaceHeightAt(-5, 5), 2.0f);

    Vector3 high(-5, 6, 5), low(-5, 3, 5);
    // A point is lifted only when it is too low: with the ground at 2, y = 6 stays and y = 3
    // becomes 3.7, which is 1.7 above the ground.
    scene.keepAboveGround(high);
    scene.keepAboveGround(low);
    EXPECT_EQ(high.y, 6.0f);
    EXPECT_FLOAT_EQ(low.y, 3.7f);

    scene.staticGrid = std::make_unique<ObjectGrid>(scene.gridColumns, scene.gridRows, scene.gridOriginX,
                                                    scene.gridOriginZ, scene.gridSizeX, scene.gridSizeZ);
    // The sizes are half extents, so the top lies at 5 + 3 = 8 and the sides reach from -24 to
    // -16. The query point at y = 3 is inside the box and still gets its top.
    auto* hangar = new TestBox(Vector3(4, 3, 4), 1, Vector3(-20, 5, -20));
    hangar->objectType = STANDARD;
    hangar->isDynamic = 0;
    scene.addObject(hangar);
    scene.staticGrid->addToGrid(hangar);
    EXPECT_NEAR(scene.standardObjectTopAt(Vector3(-20, 3, -20)), 8.0f, 0.02f);
    EXPECT_EQ(scene.standardObjectTopAt(Vector3(-30, 3, -30)), 0.0f) << "outside the hangar";
    // A position this far out has no grid cell, so the query has to answer 0 before it looks one
    // up.
    EXPECT_EQ(scene.standardObjectTopAt(Vector3(-5000, 3, 0)), 0.0f) << "outside the grid";
}

// Leaves the scene from its own step: the way particles and bullets end.
class ShortLived : public WorldObject {
public:
    // The counter is a reference into the test because the object itself is gone when the count is
    // read.
    ShortLived(int& steps_, bool discard_) : steps(steps_), discard(discard_) { isDynamic = 1; }
    void stepObject(float) override
    {
        ++steps;
        // discardObject leaves the deletion to the scene. The other branch unlinks and frees the
        // object at once, so nothing may touch a member after delete this.
        if (discard) {
            scene->discardObject(this);
        } else {
            scene->removeObject(objectIndex);
            delete this;
        }
    }
    int& steps;
    bool discard;
};

class Counter : public WorldObject {
public:
    Counter() { isDynamic = 1; }
    void stepObject(float) override { ++steps; }
    int steps = 0;
};

// Leaving and staying objects alternate, twelve in all. As removal moves the last object into the
// gap, a plain forward loop would step past the moved one. Exactly one step for each counter shows
// that none was skipped or stepped twice.
TEST(SceneLists, ObjectsLeavingDuringTheStepHideNoNeighbour)
{
    for (const bool discard : {true, false}) {
        Scene scene(0, SceneSetup());
        int steps = 0;
        std::vector<Counter*> counters;
        for (int i = 0; i < 6; ++i) {
            auto* gone = new ShortLived(steps, discard);
            // stepObject goes through this pointer, so it must be set before the first step.
            gone->scene = &scene;
            scene.addObject(gone);
            counters.push_back(new Counter());
            scene.addObject(counters.back());
        }
        scene.stepScene(0.01f);
        EXPECT_EQ(steps, 6);
        for (Counter* c : counters)
            EXPECT_EQ(c->steps, 1) << (discard ? "discarded" : "removed");
        ASSERT_EQ(scene.objects.size(), 6u);
        for (std::size_t i = 0; i < scene.objects.size(); ++i)
            EXPECT_EQ(scene.objects[i]->objectIndex, static_cast<int>(i));
        scene.stepScene(0.01f);
        EXPECT_EQ(steps, 6);
    }
}

// Discards what it touches, as a bullet ends at its first hit.
class Breaker : public TestBox {
public:
    using TestBox::TestBox;
    // The base call comes first so that the hit is counted. A contact without a partner passes
    // null, hence the check.
    void onCollision(const Vector3* p, const Vector3* n, const float* d, int count, WorldObject* other) override
    {
        TestBox::onCollision(p, n, d, count, other);
        if (other)
            scene->discardObject(other);
    }
};

// The half sizes add up to 0.5 and the centres are 0.3 apart, so the boxes overlap by 0.2 in the
// first step. The target is discarded in the middle of collision handling and must have left both
// lists when the step returns.
TEST(SceneLists, ABodyDiscardedByItsPartnerIsGoneAfterTheStep)
{
    Scene scene(0, SceneSetup());
    scene.dynamicGrid = std::make_unique<ObjectGrid>(scene.gridColumns, scene.gridRows, scene.gridOriginX,
                                                     scene.gridOriginZ, scene.gridSizeX, scene.gridSizeZ);
    auto* breaker = new Breaker(Vector3(0.25f, 0.25f, 0.25f), 1, Vector3(0, 5, 0));
    auto* target = new TestBox(Vector3(0.25f, 0.25f, 0.25f), 1, Vector3(0.3f, 5, 0));
    for (TestBox* b : {static_cast<TestBox*>(breaker), target}) {
        b->scene = &scene;
        scene.addObject(b);
    }
    scene.stepScene(0.01f);
    EXPECT_EQ(breaker->collisionCalls, 1);
    ASSERT_EQ(scene.objects.size(), 1u);
    EXPECT_EQ(scene.bodies.size(), 1u);
    EXPECT_EQ(scene.objects[0], breaker);
    // Another step would reach the target again through any list or grid cell that still held it.
    scene.stepScene(0.01f);
}

// Creating a Scene creates the global physicsWorld and destroying it sets the pointer back to
// null, so flights can follow one another. The library itself is closed only by the test
// environment.
TEST(SceneLifecycle, ThreeFlightsInARow)
{
    for (int flight = 0; flight < 3; ++flight) {
        auto scene = std::make_unique<Scene>(0, SceneSetup());
        ASSERT_NE(physicsWorld, nullptr);
        scene->groundModel = flatGround(50);
        auto* aircraft = scene->createFlyingModel<TestAircraft>();
        auto* part = new TestBox(Vector3(0.3f, 0.3f, 0.3f), 1, Vector3(0, 2, 0), aircraft);
        aircraft->parts.push_back(part);
        part->scene = scene.get();
        scene->addObject(part);
        // Aircraft parts are added asleep, unlike loose bodies, so the test wakes this one by
        // hand.
        dBodyEnable(part->bodyId);
        auto* loose = new TestBox(Vector3(0.3f, 0.3f, 0.3f), 1, Vector3(3, 1, 0));
        scene->addObject(loose);
        for (int step = 0; step < 50; ++step)
            scene->stepScene(0.01f);
        // In half a second the box drops from 1 to its resting height of 0.3, well under the
        // limit.
        EXPECT_LT(dBodyGetPosition(loose->bodyId)[1], 0.5);
        scene.reset();
        EXPECT_EQ(physicsWorld, nullptr);
        EXPECT_TRUE(physicsLibraryOpen()) << "the library stays open for the next flight";
    }
}

} // namespace
} // namespace vx::test

namespace vx::test {
namespace {

// A square of terrain: two triangles at height y over [x0, x1] x [z0, z1].
std::unique_ptr<Mesh> terrainSquare(float x0, float x1, float z0, float z1, float y)
{
    // The four corners go round the square, and both triangles use the diagonal from corner 0 to
    // corner 2.
    const MeshVertex vertices[4] = {{x0, y, z0, 0, 1, 0, 0, 0}, {x0, y, z1, 0, 1, 0, 0, 1},
                                    {x1, y, z1, 0, 1, 0, 1, 1}, {x1, y, z0, 0, 1, 0, 1, 0}};
    const std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    MeshMaterial material;
    std::unique_ptr<Mesh> mesh;
    EXPECT_EQ(createMeshFromArrays(mesh, nullptr, vertices, indices, 4, 6, &material, 1), 0);
    return mesh;
}

TEST(GroundFromTerrain, TerrainMeshesMakeTheGroundAndTheViewRange)
{
    SceneSetup setup;
    setup.terrainExtent = 1;
    SceneBase scene(0, setup);
    // The roof covers both points queried below at height 30, so if it were taken for terrain the
    // heights would show it at once. The test owns the meshes; the objects only get bare pointers.
    auto west = terrainSquare(-100, 0, -50, 50, 4);
    auto east = terrainSquare(0, 200, -50, 50, 6);
    auto roof = terrainSquare(-10, 10, -10, 10, 30);
    WorldObject* objects[3] = {objectOfType(TER_SQUARE), objectOfType(TER_SPLAT), objectOfType(STANDARD)};
    objects[0]->setModel(west.get());
    objects[1]->setModel(east.get());
    objects[2]->setModel(roof.get());
    for (WorldObject* o : objects)
        scene.addObject(o);

    scene.buildGroundModel();
    ASSERT_NE(scene.groundModel, nullptr);
    EXPECT_EQ(scene.groundModel->triangleCount(), 4) << "only terrain meshes count";
    EXPECT_EQ(scene.groundModel->minX, -100.0f);
    EXPECT_EQ(scene.groundModel->maxX, 200.0f);
    EXPECT_NEAR(scene.groundHeightAt(-5, 5), 4, 1e-4f);
    EXPECT_NEAR(scene.groundHeightAt(5, 5), 6, 1e-4f);
    EXPECT_TRUE(scene.groundModel->wrap);
    // The range is half the diagonal of the terrain: 300 by 100 gives halves of 150 and 50, so
    // about 158.1. The squared range carries a factor of 1.25, which makes 31250.
    EXPECT_NEAR(scene.viewRange, std::sqrt(150.0f * 150.0f + 50.0f * 50.0f), 1e-3f);
    EXPECT_NEAR(scene.viewRangeSq, scene.viewRange * scene.viewRange * 1.25f, 1e-1f);
    // The wind field holds a bare pointer, so it has to be given the new ground whenever one is
    // built.
    EXPECT_EQ(scene.windField.groundModel, scene.groundModel.get());
}

// Without terrain there is still a ground object, so callers need no null check. Its bounds must
// come out as 0, not as leftover start values of a minimum and maximum search, and wrapping stays
// off although the setup asks for it.
TEST(GroundFromTerrain, NoTerrainGivesAnEmptyGround)
{
    SceneSetup setup;
    setup.terrainExtent = 1;
    SceneBase scene(0, setup);
    scene.buildGroundModel();
    ASSERT_NE(scene.groundModel, nullptr);
    EXPECT_EQ(scene.groundModel->triangleCount(), 0);
    EXPECT_EQ(scene.groundModel->minX, 0.0f);
    EXPECT_EQ(scene.groundModel->maxZ, 0.0f);
    EXPECT_FALSE(scene.groundModel->wrap) << "nothing to repeat";
    EXPECT_EQ(scene.groundHeightAt(3, 3), 0.0f);
}

} // namespace
} // namespace vx::test
