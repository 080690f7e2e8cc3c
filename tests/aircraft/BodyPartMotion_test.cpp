// Body part motion: air-relative velocity, runaway clamps, the plain body's
// aerodynamics, free damping, and forces on a sleeping assembly.
#include <cmath>

#include <gtest/gtest.h>

#include "ModelFixture.h"
#include "aircraft/BodyPart.h"
#include "aircraft/FlyingModel.h"

namespace vx {
namespace {

Vector3 vectorOf(const dReal* d) { return {float(d[0]), float(d[1]), float(d[2])}; }

// One loose plain body, awake, in a world of its own.
class MotionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        createPhysicsWorld();
        part = std::make_unique<BodyPart>();
        dBodyEnable(part->bodyId);
        ASSERT_TRUE(part->setMassAndInertia(2.0f, {0.1f, 0.1f, 0.1f}));
    }
    void TearDown() override
    {
        part.reset();
        destroyPhysicsWorld();
    }

    // The surface force of one step at the part's velocity, in part coordinates.
    Vector3 surfaceForce(const Vector3& velocity)
    {
        part->setBodyLinearVelocity(velocity);
        dBodySetForce(part->bodyId, 0, 0, 0);
        part->forceSum = Vector3();
        part->updateVelocities();
        part->applySurfaceAero();
        return part->forceSum;
    }

    std::unique_ptr<BodyPart> part;
};

TEST_F(MotionTest, PlainBodyAngleOfAttackDragAndSideForce)
{
    const float q = 1.225f * 1.0f * 100.0f * 0.5f; // area 1, 10 m/s
    struct Case {
        const char* name;
        Vector3 velocity;
        float alpha;
        float drag;
    };
    const Case cases[] = {
        {"forward", {0, 0, 10}, 0.0f, 0.198f},
        {"sideways to the left", {-10, 0, 0}, 90.0f, 1.0f},
        {"sideways to the right", {10, 0, 0}, -90.0f, 1.0f},
        {"backwards", {0, 0, -10}, 180.0f, 0.198f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vector3 f = surfaceForce(c.velocity);
        EXPECT_NEAR(part->angleOfAttack, c.alpha, 1e-3f);
        // All of it drag, along the flow; no side force.
        const Vector3 flow = -c.velocity / 10.0f;
        EXPECT_NEAR(vector3Dot(f, flow), c.drag * q, 1e-3f * q);
        EXPECT_NEAR(vector3Length(vector3Cross(f, flow)), 0.0f, 1e-3f * q);
    }
    // With a little sideslip the side force opposes the sideways motion, forwards and backwards.
    for (float forward : {10.0f, -10.0f}) {
        const Vector3 f = surfaceForce({1, 0, forward});
        EXPECT_LT(f.x, 0.0f) << forward;
    }
    // Lift peaks at 45 degrees: liftCo times q across the flow.
    surfaceForce({-7.0710678f, 0, 7.0710678f});
    EXPECT_NEAR(part->angleOfAttack, 45.0f, 1e-3f);
    float lift = 0, drag = 0, moment = 0;
    part->aeroCoefficients(lift, drag, moment);
    EXPECT_NEAR(lift, 2.0f, 1e-5f);
    EXPECT_NEAR(drag, 0.198f + (1.0f - 0.198f) * 0.5f, 1e-5f);
    EXPECT_EQ(moment, 0.0f);
}

TEST_F(MotionTest, RunawayClampActsOnTheGroundSpeed)
{
    part->setBodyLinearVelocity({0, 0, 200});
    part->updateVelocities();
    EXPECT_NEAR(vector3Length(part->getBodyLinearVelocity()), 150.0f, 1e-3f);
    EXPECT_NEAR(part->localVelocity.z, 150.0f, 1e-3f);

    // In a 20 m/s headwind the body keeps flying forward at 150 over the
    // ground; the air meets it at 170.
    part->windVector = {0, 0, -20};
    part->setBodyLinearVelocity({0, 0, 200});
    part->updateVelocities();
    EXPECT_NEAR(part->getBodyLinearVelocity().z, 150.0f, 1e-3f);
    EXPECT_NEAR(part->localVelocity.z, 170.0f, 1e-3f);
    // A tailwind faster than the clamp does not turn the body round.
    part->windVector = {0, 0, 180};
    part->setBodyLinearVelocity({0, 0, 160});
    part->updateVelocities();
    EXPECT_NEAR(part->getBodyLinearVelocity().z, 150.0f, 1e-3f);

    part->setBodyAngularVelocity({0, 30, 0});
    part->updateVelocities();
    EXPECT_NEAR(part->getBodyAngularVelocity().y, 10.0f, 1e-4f);
}

TEST_F(MotionTest, FreeDampingStopsASlowSpinInOneStep)
{
    part->setBodyAngularVelocity({0.004f, 0, 0});
    part->applyFreeDamping(0.01f);
    EXPECT_EQ(part->getBodyAngularVelocity(), Vector3());
    part->setBodyLinearVelocity({10, 0, 0});
    part->setBodyAngularVelocity({1, 0, 0});
    part->applyFreeDamping(0.01f);
    EXPECT_NEAR(part->getBodyLinearVelocity().x, 9.95f, 1e-5f);
    EXPECT_NEAR(part->getBodyAngularVelocity().x, 0.995f - 0.005f, 1e-5f);
}

TEST_F(MotionTest, DisabledRootTakesNoForceAndKeepsItsState)
{
    part->setBodyLinearVelocity({0, 0, 30});
    part->waterDepth = 0.3f;
    dBodyDisable(part->bodyId);
    part->stepPart(0.01f);
    EXPECT_EQ(part->waterDepth, 0.3f);
    EXPECT_EQ(part->localVelocity, Vector3());
    // Forces added directly while asleep are not kept for the wake-up either.
    for (int i = 0; i < 100; ++i)
        part->addLocalForceAtLocalPos({0, 1000, 0}, {0, 0, 1});
    EXPECT_EQ(vectorOf(dBodyGetForce(part->bodyId)), Vector3());
    EXPECT_EQ(vectorOf(dBodyGetTorque(part->bodyId)), Vector3());
    EXPECT_EQ(part->forceSum, Vector3());
    dBodyEnable(part->bodyId);
    part->addLocalForceAtLocalPos({0, 1000, 0}, {0, 0, 1});
    EXPECT_EQ(vectorOf(dBodyGetForce(part->bodyId)), Vector3(0, 1000, 0));
    EXPECT_NEAR(vectorOf(dBodyGetTorque(part->bodyId)).x, -1000.0f, 1e-3f);
    EXPECT_EQ(part->forceSum, Vector3(0, 1000, 0));
}

class ModelMotionTest : public test::ModelFolderTest {};

TEST_F(ModelMotionTest, AttachedPartsPushTheMainBodyAtTheirPlace)
{
    test::ModelFileWriter w;
    test::PartSpec main;
    main.name = "fuselage";
    test::PartSpec wing;
    wing.name = "wing";
    wing.offset = {2, 0, 0};
    wing.jointType = 4;
    test::PartSpec quiet = wing;
    quiet.name = "quiet";
    w.parts = {main, wing, quiet};
    writeModel("m", w);
    FlyingModel model;
    ASSERT_EQ(model.loadModelFile("m", nullptr, nullptr), 0);
    model.getPart(2)->noAero = 1;
    model.placeAt({0, 100, 0});
    model.resetModel();
    model.setModelVelocity({0, 0, 20});
    model.stepJoints(0.01f, false);
    const dBodyID main0 = model.mainBodyId();
    dBodySetForce(main0, 0, 0, 0);
    dBodySetTorque(main0, 0, 0, 0);
    model.stepModel(0.01f, 0, 0, 0, 1.225f);
    // Drag of every plain part lands on the main body; the wing's, off to the
    // right, yaws it. The part with noAero adds nothing.
    const Vector3 force = vectorOf(dBodyGetForce(main0));
    const Vector3 torque = vectorOf(dBodyGetTorque(main0));
    const float q = 1.225f * 400 * 0.5f * 0.198f;
    EXPECT_NEAR(force.z, -2 * q, 1e-2f);
    EXPECT_NEAR(torque.y, 2 * q, 1e-2f); // r x F with r = (2, 0, 0)
    EXPECT_EQ(model.getPart(2)->forceSum, Vector3());
    EXPECT_NEAR(model.getPart(1)->forceSum.z, -q, 1e-3f);
    // Every part's body stays awake with the main one.
    for (int i = 0; i < model.numParts; ++i)
        EXPECT_TRUE(dBodyIsEnabled(model.getPart(i)->bodyId));
}

} // namespace
} // namespace vx
