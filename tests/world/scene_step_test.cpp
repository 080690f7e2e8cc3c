// The fixed physics step with real rigid bodies: a box falling onto the
// ground, bouncing by its material, and the order of a step's calls.

#include <gtest/gtest.h>

#include <cmath>

#include "SceneTestBodies.h"
#include "world/ObjectGrid.h"
#include "world/Scene.h"

namespace vx::test {
namespace {

// Flat ground at height 0 plus both grids, laid out from the scene's own grid values so that cells
// and positions agree.
struct SceneWithGround {
    Scene scene{0, SceneSetup()};
    SceneWithGround()
    {
        scene.groundModel = flatGround(100);
        scene.dynamicGrid = std::make_unique<ObjectGrid>(scene.gridColumns, scene.gridRows, scene.gridOriginX,
                                                         scene.gridOriginZ, scene.gridSizeX, scene.gridSizeZ);
        scene.staticGrid = std::make_unique<ObjectGrid>(scene.gridColumns, scene.gridRows, scene.gridOriginX,
                                                        scene.gridOriginZ, scene.gridSizeX, scene.gridSizeZ);
    }
    // The position is the centre, so a box rests at y = half. The scene owns it afterwards.
    TestBox* addBox(const Vector3& position, int material = 2, float half = 0.25f)
    {
        auto* box = new TestBox(Vector3(half, half, half), 1.0f, position);
        box->material = material;
        box->scene = &scene;
        EXPECT_TRUE(scene.addObject(box));
        return box;
    }
};

// Squared speeds are compared with squared limits of 0.2 and 0.5, which avoids the roots.
bool quiet(TestBox* box)
{
    const dReal* v = dBodyGetLinearVel(box->bodyId);
    const dReal* w = dBodyGetAngularVel(box->bodyId);
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2] < 0.2 * 0.2 && w[0] * w[0] + w[1] * w[1] + w[2] * w[2] < 0.5 * 0.5;
}

TEST(SceneStep, DroppedBoxSettlesOnTheGroundAndFallsAsleep)
{
    SceneWithGround s;
    TestBox* box = s.addBox(Vector3(0, 1.25f, 0));
    ASSERT_TRUE(dBodyIsEnabled(box->bodyId)) << "a loose scene body starts awake";

    int quietSince = -1, disabledAt = -1;
    for (int step = 0; step < 600 && disabledAt < 0; ++step) {
        s.scene.stepScene(0.01f);
        // Contact joints belong to a single step. If they stayed, they would pile up and hold the
        // box to old contact points.
        EXPECT_EQ(dBodyGetNumJoints(box->bodyId), 0) << "contact joints outlive step " << step;
        if (!dBodyIsEnabled(box->bodyId)) {
            disabledAt = step;
        } else if (quiet(box)) {
            // This keeps the start of the current quiet run, and any faster step resets it to -1,
            // so a slow moment at the top of a bounce does not count. Quiet from step 100 and
            // asleep at 120 would give 20, within the limit of 22.
            if (quietSince < 0)
                quietSince = step;
        } else {
            quietSince = -1;
        }
    }
    ASSERT_GE(disabledAt, 0) << "the box never fell asleep";
    ASSERT_GE(quietSince, 0);
    EXPECT_LE(disabledAt - quietSince, 22) << "asleep only long after it came to rest";
    EXPECT_GT(box->collisionCalls, 0);
    EXPECT_EQ(box->lastOther, nullptr) << "ground contacts have no partner";
    const float penetration = -box->lowestCornerY();
    EXPECT_LT(penetration, 0.01f);
    EXPECT_GT(box->lowestCornerY(), -0.01f);
    EXPECT_LT(box->lowestCornerY(), 0.01f) << "resting on the ground, not above it";

    // Asleep, it is neither collided nor moved any more.
    const int calls = box->collisionCalls;
    const Matrix resting = box->worldMatrix;
    for (int step = 0; step < 10; ++step)
        s.scene.stepScene(0.01f);
    EXPECT_EQ(box->collisionCalls, calls);
    EXPECT_EQ(box->worldMatrix, resting);
}

// Highest upward speed after the box first touches the ground, starting so
// that the first contact is found 5 mm deep.
float reboundSpeed(int material, float impactSpeed)
{
    SceneWithGround s;
    const float half = 0.25f;
    // At 6 m/s the box moves 0.06 per step: it starts at 0.305, and one step later its centre is
    // at about 0.245, 5 mm too deep.
    TestBox* box = s.addBox(Vector3(0, half + impactSpeed * 0.01f - 0.005f, 0), material, half);
    dBodySetLinearVel(box->bodyId, 0, -impactSpeed, 0);
    float best = -1e9f;
    bool touched = false;
    for (int step = 0; step < 40; ++step) {
        s.scene.stepScene(0.01f);
        touched = touched || box->collisionCalls > 0;
        // Speeds count only after the first contact. The very low start value lets even a downward
        // speed replace it.
        if (touched)
            best = std::max(best, box->velocity().y);
    }
    EXPECT_TRUE(touched);
    return best;
}

TEST(SceneStep, HardMaterialBouncesOnlyAboveFiveMetresPerSecond)
{
    // The rebound keeps 0.9 of the impact speed, so 6 m/s comes back as about 5.4.
    EXPECT_NEAR(reboundSpeed(1, 6.0f), 0.9f * 6.0f, 0.4f);
    EXPECT_LT(reboundSpeed(1, 4.0f), 0.5f) << "below the bounce threshold the box stops";
}

// How far a box resting on the ground slides when pushed at 1.2 m/s, too
// slowly to tip over.
float slideDistance(int material)
{
    SceneWithGround s;
    // Starting 1 mm deep gives contact, and so friction, from the first step.
    TestBox* box = s.addBox(Vector3(0, 0.25f - 0.001f, 0), material);
    dBodySetLinearVel(box->bodyId, 1.2, 0, 0);
    for (int step = 0; step < 50; ++step)
        s.scene.stepScene(0.01f);
    return static_cast<float>(dBodyGetPosition(box->bodyId)[0]);
}

TEST(SceneStep, HardMaterialGripsWhereOrdinaryMaterialSlides)
{
    EXPECT_LT(slideDistance(1), 0.025f);
    // Friction 1: 1.2 m/s stops after about v^2 / 2g = 7 cm.
    EXPECT_GT(slideDistance(2), 0.05f);
}

TEST(SceneStep, AircraftAreSteppedWithTheWindAndDensityAtTheirPosition)
{
    SceneWithGround s;
    auto* aircraft = s.scene.createFlyingModel<TestAircraft>();
    ASSERT_NE(aircraft, nullptr);
    auto* part = new TestBox(Vector3(0.25f, 0.25f, 0.25f), 1, Vector3(0, 50, 0), aircraft);
    aircraft->parts.push_back(part);
    part->scene = &s.scene;
    s.scene.addObject(part);
    // The scene leaves aircraft parts asleep when they are added, unlike the loose boxes above.
    EXPECT_FALSE(dBodyIsEnabled(part->bodyId)) << "an aircraft wakes its own parts";
    s.scene.windField.setWindStrength(10);

    s.scene.stepScene(0.01f);
    EXPECT_EQ(aircraft->steps, 1);
    EXPECT_EQ(aircraft->stressChecks, 1);
    // The part sits at this point, so the wind handed to the aircraft must be the one found there.
    // The density is the factor at the same point times 1.225.
    const Vector3 expected = s.scene.windField.windAt(0, 50, 0);
    EXPECT_NEAR(aircraft->lastWind.x, expected.x, 1e-3f);
    EXPECT_NEAR(aircraft->lastWind.z, expected.z, 1e-3f);
    EXPECT_NEAR(aircraft->lastDensity, s.scene.windField.densityFactorAt(0, 50, 0) * 1.225f, 1e-4f);
}

TEST(SceneStep, HundredAndFirstAircraftIsRefused)
{
    Scene scene(0, SceneSetup());
    for (int i = 0; i < Scene::MAX_AIRCRAFT; ++i)
        ASSERT_NE(scene.createFlyingModel<TestAircraft>(), nullptr);
    // When the list is full the result is null and the count stays as it is, so callers have to
    // check the pointer.
    EXPECT_EQ(scene.createFlyingModel<TestAircraft>(), nullptr);
    EXPECT_EQ(scene.flyingModelCount, Scene::MAX_AIRCRAFT);
}

TEST(SceneStep, TwoTouchingBodiesMeetOncePerStep)
{
    SceneWithGround s;
    TestBox* a = s.addBox(Vector3(0, 3, 0));
    TestBox* b = s.addBox(Vector3(0.3f, 3, 0));
    // Without gravity the boxes stay at height 3, so the only contact is their own overlap of 0.2.
    dBodySetGravityMode(a->bodyId, 0);
    dBodySetGravityMode(b->bodyId, 0);
    s.scene.stepScene(0.01f);
    // One meeting: a's pass reports to both, b's pass skips a (done).
    EXPECT_EQ(a->collisionCalls, 1);
    EXPECT_EQ(b->collisionCalls, 1);
    EXPECT_EQ(a->lastOther, b);
    EXPECT_EQ(b->lastOther, a);
}

TEST(SceneStep, EveryBodyMeetsAStaticObjectEvenWithoutGroundContact)
{
    SceneWithGround s;
    // The top of the wall is at 4 and the boxes reach down to 3.65, so both touch it far above the
    // ground. Not being dynamic, the wall is found through staticGrid, which the test fills
    // itself.
    auto* wall = new TestBox(Vector3(1, 1, 1), 1, Vector3(0, 3, 0));
    wall->isDynamic = 0;
    wall->objectType = STANDARD;
    wall->scene = &s.scene;
    s.scene.addObject(wall);
    s.scene.staticGrid->addToGrid(wall);
    TestBox* a = s.addBox(Vector3(0, 3.9f, 0));
    TestBox* b = s.addBox(Vector3(0.5f, 3.9f, 0));
    dBodySetGravityMode(a->bodyId, 0);
    dBodySetGravityMode(b->bodyId, 0);
    s.scene.stepScene(0.01f);
    EXPECT_EQ(wall->collisionCalls, 2) << "each body meets the wall once";
    EXPECT_EQ(dBodyGetNumJoints(a->bodyId), 0);
}

} // namespace
} // namespace vx::test
