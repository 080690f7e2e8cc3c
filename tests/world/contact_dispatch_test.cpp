// Contact surfaces by water and material, and the joints a contact list makes.

#include <gtest/gtest.h>

#include <limits>

#include "GroundTestMesh.h"
#include "SceneTestBodies.h"
#include "world/ContactDispatch.h"
#include "world/Scene.h"

namespace vx::test {
namespace {

// Flags present in every row's expected mode. With dContactApprox1 the friction limit is mu times
// the normal force, so mu is a coefficient and not a force.
constexpr int BASE = dContactBounce | dContactSoftCFM | dContactApprox1;
constexpr int AXIS = dContactMu2 | dContactFDir1 | BASE;
// The largest finite value; an infinite mu would fail the comparison, since its difference from
// this is infinite.
constexpr double HUGE_MU = std::numeric_limits<double>::max();

// mu2 holds 0 as filler in the rows whose mode lacks dContactMu2, where it is not compared.
// speedSq is a squared speed: 25 means 5 m/s.
struct SurfaceCase {
    const char* name;
    int partnerType, materialA, materialB;
    float floatVal, depth, speedSq;
    SurfaceKind kind;
    int mode;
    double mu, mu2, bounce, bounceVel, softCfm;
};

TEST(ContactSurface, EveryCaseOfTheTable)
{
    // The rows fix an order of precedence: a water partner wins over the materials, then material
    // 1 on either side, then material 3 on either side, and the rest is ordinary. Over water,
    // floatVal decides between floating and drag: 2.0 still floats, 20.0 does not. A float at rest
    // gets no friction at all, as 0.01 x 0.1 x 0 = 0.
    const SurfaceCase cases[] = {
        // A float sinking 0.1 m at 5 m/s: 0.01 x 0.1 x 25 along its z axis, twice that across.
        {"floating part", WATER_REF, 2, 2, 1.0f, 0.1f, 25, SurfaceKind::FLOATING, AXIS, 0.025, 0.05, 0.1, 1.0, 1.0},
        {"float limit 2", WATER, 1, 2, 2.0f, 0.2f, 4, SurfaceKind::FLOATING, AXIS, 0.008, 0.016, 0.1, 1.0, 2.0},
        {"heavy part", WATER, 3, 2, 20.0f, 0.5f, 4, SurfaceKind::WATER_DRAG, BASE, 0.61, 0, 0.1, 1.0, 10.0},
        {"water beats material", WATER_REF, 1, 1, 0.3f, 0.1f, 0, SurfaceKind::FLOATING, AXIS, 0, 0, 0.1, 1.0, 0.3},
        {"hard first", 0, 1, 2, 20, 0.01f, 9, SurfaceKind::GRIP, BASE, HUGE_MU, 0, 0.9, 5.0, 0.001},
        {"hard second", STANDARD, 2, 1, 20, 0.01f, 9, SurfaceKind::GRIP, BASE, HUGE_MU, 0, 0.9, 5.0, 0.001},
        {"hard beats skid", 0, 3, 1, 20, 0.01f, 9, SurfaceKind::GRIP, BASE, HUGE_MU, 0, 0.9, 5.0, 0.001},
        {"skid", 0, 3, 2, 20, 0.01f, 9, SurfaceKind::SKID, AXIS, 0.23, 1.2, 0.6, 2.0, 0.005},
        {"skid second", STANDARD, 2, 3, 20, 0.01f, 9, SurfaceKind::SKID, AXIS, 0.23, 1.2, 0.6, 2.0, 0.005},
        {"ordinary", 0, 2, 2, 20, 0.01f, 9, SurfaceKind::ORDINARY, BASE, 1.0, 0, 0.2, 2.0, 0.002},
        {"unknown materials", 0, 0, 7, 20, 0.01f, 9, SurfaceKind::ORDINARY, BASE, 1.0, 0, 0.2, 2.0, 0.002},
        {"unknown with skid", 0, -4, 3, 20, 0.01f, 9, SurfaceKind::SKID, AXIS, 0.23, 1.2, 0.6, 2.0, 0.005},
    };
    for (const SurfaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ContactSurface s =
            chooseContactSurface(c.partnerType, c.materialA, c.materialB, c.floatVal, c.depth, c.speedSq);
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.surface.mode, c.mode);
        EXPECT_EQ(s.alongPartAxis, (c.mode & dContactFDir1) != 0);
        // The relative part of the tolerance suits HUGE_MU, the absolute part a mu of 0, where a
        // purely relative one would allow no error.
        EXPECT_NEAR(s.surface.mu, c.mu, c.mu * 1e-6 + 1e-9);
        if (c.mode & dContactMu2)
            EXPECT_NEAR(s.surface.mu2, c.mu2, 1e-6);
        EXPECT_DOUBLE_EQ(s.surface.bounce, c.bounce);
        EXPECT_DOUBLE_EQ(s.surface.bounce_vel, c.bounceVel);
        EXPECT_NEAR(s.surface.soft_cfm, c.softCfm, 1e-6);
    }
}

// A scene with a ready contact list: points 1 cm apart along x, normals straight up, one depth for
// all. count must not exceed 64, the size of the arrays.
struct ContactScene {
    Scene scene{0, SceneSetup()};
    Vector3 positions[64];
    Vector3 normals[64];
    float depths[64] = {};

    explicit ContactScene(int count, float depth = 0.01f)
    {
        for (int i = 0; i < count; ++i) {
            positions[i] = Vector3(0.01f * i, 0, 0);
            normals[i] = Vector3(0, 1, 0);
            depths[i] = depth;
        }
    }
};

TEST(ContactJoints, AtMostThirtyJointsEachRegisteredWithItsSide)
{
    ContactScene c(40);
    TestBox a(Vector3(0.25f, 0.25f, 0.25f), 1, Vector3(0, 0.2f, 0));
    TestBox b(Vector3(0.25f, 0.25f, 0.25f), 1, Vector3(0, -0.2f, 0));
    // The return value counts the joints made, not the contacts offered: 40 go in and those beyond
    // 30 are dropped.
    EXPECT_EQ(c.scene.createContactJoints(&a, &b, c.positions, c.normals, c.depths, 40, BODY), 30);
    EXPECT_EQ(dBodyGetNumJoints(a.bodyId), 30);
    EXPECT_EQ(dBodyGetNumJoints(b.bodyId), 30);
    EXPECT_EQ(a.feedbackSides, std::vector<int>(30, 1));
    EXPECT_EQ(b.feedbackSides, std::vector<int>(30, 2));

    c.scene.stepPhysicsWorld(0.01f);
    EXPECT_EQ(dBodyGetNumJoints(a.bodyId), 0) << "contact joints live for one step";
}

TEST(ContactJoints, NothingForTheSameBodyTwiceOrForTheWorldTwice)
{
    ContactScene c(4);
    TestBox a(Vector3(0.25f, 0.25f, 0.25f), 1, Vector3());
    // A joint needs two different ends, and a null object stands for the fixed world; so a body
    // against itself, or the world against itself, leaves nothing to hold.
    EXPECT_EQ(c.scene.createContactJoints(&a, &a, c.positions, c.normals, c.depths, 4, BODY), 0);
    EXPECT_EQ(c.scene.createContactJoints(nullptr, nullptr, c.positions, c.normals, c.depths, 4, 0), 0);
    EXPECT_EQ(c.scene.createContactJoints(&a, nullptr, c.positions, c.normals, c.depths, 0, 0), 0);
    EXPECT_EQ(dBodyGetNumJoints(a.bodyId), 0);
}

TEST(ContactJoints, ContactsWithoutDepthMakeNoJoint)
{
    ContactScene c(4);
    c.depths[1] = 0;
    c.depths[2] = -0.02f;
    TestBox a(Vector3(0.25f, 0.25f, 0.25f), 1, Vector3());
    EXPECT_EQ(c.scene.createContactJoints(&a, nullptr, c.positions, c.normals, c.depths, 4, 0), 2);
    EXPECT_EQ(dBodyGetNumJoints(a.bodyId), 2);
}

TEST(ContactJoints, FloatingPartTakesItsWaterDepthAndDragOnlyInAnAircraft)
{
    ContactScene c(3, 0.05f);
    TestBox loose(Vector3(0.25f, 0.25f, 0.25f), 1, Vector3());
    loose.floatVal = 1;
    c.scene.createContactJoints(&loose, nullptr, c.positions, c.normals, c.depths, 3, WATER);
    EXPECT_FLOAT_EQ(loose.waterDepth, 0.05f);
    EXPECT_EQ(loose.contactDrags, 0);

    TestAircraft aircraft;
    TestBox part(Vector3(0.25f, 0.25f, 0.25f), 1, Vector3(), &aircraft);
    part.floatVal = 1;
    c.scene.createContactJoints(&part, nullptr, c.positions, c.normals, c.depths, 3, WATER_REF);
    // One drag call for each contact, not one for each call to createContactJoints.
    EXPECT_EQ(part.contactDrags, 3);

    TestBox heavy(Vector3(0.25f, 0.25f, 0.25f), 1, Vector3(), &aircraft);
    c.scene.createContactJoints(&heavy, nullptr, c.positions, c.normals, c.depths, 3, WATER);
    EXPECT_FLOAT_EQ(heavy.waterDepth, 0.05f);
    EXPECT_EQ(heavy.contactDrags, 0) << "contact drag is for floating parts";
}

TEST(ContactJoints, IndependentPartIsHeldToItsParentByOneBallJointPerCall)
{
    ContactScene c(5);
    TestAircraft aircraft;
    TestBox main(Vector3(0.25f, 0.25f, 0.25f), 1, Vector3(0, 1, 0), &aircraft);
    TestBox wheel(Vector3(0.1f, 0.1f, 0.1f), 1, Vector3(0, 0.1f, 0), &aircraft);
    // parentIndex is looked up in this list, so main has to be entry 0.
    aircraft.parts = {&main, &wheel};
    wheel.independent = 1;
    wheel.parentIndex = 0;

    EXPECT_EQ(c.scene.createContactJoints(&wheel, nullptr, c.positions, c.normals, c.depths, 5, 0), 5);
    EXPECT_EQ(dBodyGetNumJoints(wheel.bodyId), 6) << "five contacts and one ball joint";
    EXPECT_EQ(dBodyGetNumJoints(main.bodyId), 1);
    // Leaving contact joints out of the question shows that the link is the ball joint.
    EXPECT_TRUE(dAreConnectedExcluding(main.bodyId, wheel.bodyId, dJointTypeContact));

    wheel.detached = 1;
    // The step clears the first call's joints, the ball joint among them; otherwise main would
    // still have one joint and the check below could not show that the second call added none.
    c.scene.stepPhysicsWorld(0.01f);
    c.scene.createContactJoints(&wheel, nullptr, c.positions, c.normals, c.depths, 5, 0);
    EXPECT_EQ(dBodyGetNumJoints(main.bodyId), 0) << "a part that broke off is free";
}

TEST(CollideObjects, WaterContactsBecomeThirtyJointsAndReachBothSidesWhole)
{
    Scene scene(0, SceneSetup());
    TestBox box(Vector3(0.25f, 0.25f, 0.25f), 1, Vector3());
    box.floatVal = 0.3f;
    TestWater water(WATER_REF);
    water.depths.assign(40, 0.02f);

    // The limit of 30 applies to the joints alone; both objects are told of all 40 contacts. A
    // WATER_REF partner is asked for float contacts and a WATER partner for surface contacts,
    // which the second half checks.
    scene.collideObjects(&box, &water);
    EXPECT_EQ(water.floatCalls, 1);
    EXPECT_EQ(water.surfaceCalls, 0);
    EXPECT_EQ(dBodyGetNumJoints(box.bodyId), 30);
    EXPECT_EQ(box.collisionCalls, 1);
    EXPECT_EQ(box.lastCount, 40);
    EXPECT_EQ(box.lastNormal, Vector3(0, 1, 0));
    EXPECT_EQ(water.collisionCalls, 1);
    EXPECT_EQ(water.lastCount, 40);
    EXPECT_EQ(water.lastNormal, Vector3(0, -1, 0)) << "the partner sees the normals turned round";
    EXPECT_FLOAT_EQ(box.waterDepth, 0.02f);

    TestWater plain(WATER);
    plain.depths.assign(2, 0.02f);
    scene.collideObjects(&box, &plain);
    EXPECT_EQ(plain.surfaceCalls, 1);
    EXPECT_EQ(plain.floatCalls, 0);
}

TEST(CollideObjects, NoContactsWithoutACollisionModelOrWhenRefused)
{
    Scene scene(0, SceneSetup());
    TestBox box(Vector3(0.25f, 0.25f, 0.25f), 1, Vector3());
    TestWater water(WATER);
    water.depths.assign(3, 0.02f);
    CollisionModel* model = box.collisionModel;
    box.collisionModel = nullptr;
    scene.collideObjects(&box, &water);
    // Put back before the next call, so that the pair of the box with itself is turned away for
    // being one object and not for lacking a model.
    box.collisionModel = model;
    EXPECT_EQ(water.surfaceCalls, 0);

    scene.collideObjects(&box, &box);
    EXPECT_EQ(box.collisionCalls, 0);
}

TEST(CollideObjects, AStaticPartnerHoldsTheBodyToTheWorld)
{
    Scene scene(0, SceneSetup());
    TestBox box(Vector3(0.25f, 0.25f, 0.25f), 1, Vector3(0, 0.4f, 0));
    TestBox wall(Vector3(1, 0.25f, 1), 1, Vector3());
    wall.objectType = STANDARD;
    // The box's underside is at 0.4 - 0.25 = 0.15 and the wall's top at 0.25, so they overlap by
    // 0.1 m. The wall still gets its collision call, while the joints tie the box to the world.
    scene.collideObjects(&box, &wall);
    ASSERT_GT(box.collisionCalls, 0);
    EXPECT_EQ(wall.collisionCalls, 1);
    EXPECT_GT(dBodyGetNumJoints(box.bodyId), 0);
    EXPECT_EQ(dBodyGetNumJoints(wall.bodyId), 0) << "a STANDARD object is no physics side";
    EXPECT_TRUE(wall.feedbackSides.empty());
}

} // namespace
} // namespace vx::test

namespace vx::test {
namespace {

Matrix randomPose(TestRandom& random, float spread)
{
    const Matrix turn = matrixRotationYawPitchRoll(random.uniform(-3, 3), random.uniform(-1.5f, 1.5f),
                                                   random.uniform(-3, 3));
    return matrixMultiply(turn, matrixTranslation(random.uniform(-spread, spread), random.uniform(-spread, spread),
                                                  random.uniform(-spread, spread)));
}

// The scene skips pairs whose spheres cannot meet during the step; that must
// never lose a contact the swept test would have found.
TEST(CollideObjects, FindsWhatTheSweptTestFindsForMovingAndTurningPairs)
{
    Scene scene(0, SceneSetup());
    // A fixed seed gives the same 400 pairs on every run of a build, so a trial number in a
    // failure can be looked up again.
    TestRandom random(11);
    int touching = 0;
    for (int trial = 0; trial < 400; ++trial) {
        TestBox a(Vector3(0.3f, 0.2f, 0.6f), 1, Vector3());
        TestBox b(Vector3(0.5f, 0.5f, 0.2f), 1, Vector3());
        // Objects of this type are no physics side, so no joints pile up in the scene over the
        // trials.
        a.objectType = b.objectType = STANDARD;
        // Off-centre models: their turns move their centres along arcs.
        for (TestBox* box : {&a, &b}) {
            delete box->collisionModel;
            const Vector3 offset(random.uniform(-1, 1), random.uniform(-1, 1), random.uniform(-1, 1));
            // The sphere is centred on the offset and reaches the corners: for half extents 0.3,
            // 0.2 and 0.6 the radius is sqrt(0.49) = 0.7.
            const ShapeBounds bounds{offset - box->halfExtents, offset + box->halfExtents, offset,
                                     vector3Length(box->halfExtents)};
            box->collisionModel = new CollisionModel(bounds);
            // Set twice, so that the model has an earlier and a current pose and the sweep covers
            // the way between them.
            box->collisionModel->setModelTransform(randomPose(random, 1.5f));
            box->collisionModel->setModelTransform(randomPose(random, 1.5f));
        }
        Vector3 positions[CONTACT_LIST_CAPACITY], normals[CONTACT_LIST_CAPACITY];
        float depths[CONTACT_LIST_CAPACITY];
        int expected = 0;
        a.collisionModel->sweptContacts(positions, normals, depths, expected, *b.collisionModel);
        scene.collideObjects(&a, &b);
        // Without a collision call lastCount says nothing about this pair, so it is taken as 0
        // contacts.
        EXPECT_EQ(a.collisionCalls > 0 ? a.lastCount : 0, expected) << "trial " << trial;
        touching += expected > 0;
    }
    EXPECT_GT(touching, 40) << "too few pairs touch to tell";
    EXPECT_LT(touching, 300) << "too few pairs stay apart to tell";
}

} // namespace
} // namespace vx::test
