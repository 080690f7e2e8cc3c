/*
 * Tests the joint that ties a child part to its parent, mostly through stepJoint, which turns
 * servo positions into an angle and places the child from the parent's world matrix. The fixture
 * builds one parent, one child and a kinematic joint; tests then set servo positions on the model,
 * step the joint and read back its angle and the child's pose. Gear joints travel over many steps
 * and share a moving flag on the model. Other tests cover the ODE joint behind each type, breaking
 * and resetting, and the text record. destroyJoint marks the joint broken, so a test that builds
 * another must clear that flag first.
 */
#include "aircraft/Joint.h"

#include <gtest/gtest.h>

#include <cmath>

#include "aircraft/FlightFixtures.h"
#include "host/math/Matrix.h"
#include "host/random/Random.h"

namespace vx {
namespace {

constexpr float PI_F = 3.1415927f;

// Part 0 and a child part 1 joined to it.
class JointTest : public PhysicsFixture {
protected:
    void SetUp() override
    {
        // The physics world has to exist before the parts, whose bodies are enabled below.
        PhysicsFixture::SetUp();
        // Parts are numbered in the order they are added, so the main body is 0 and the child 1,
        // matching the indices given to the joint. The model owns them; the fixture keeps plain
        // pointers.
        main = addPart(model, std::make_unique<BodyPart>());
        auto childBox = std::make_unique<BodyPart>();
        childBox->parentIndex = 0;
        child = addPart(model, std::move(childBox));
        auto jointBox = std::make_unique<Joint>();
        joint = jointBox.get();
        // A kinematic joint has no ODE joint, so the child's pose comes from stepJoint alone.
        // Tests that need another type change it.
        joint->jointType = JOINT_KINEMATIC;
        joint->parentIndex = 0;
        joint->childIndex = 1;
        joint->parentPart = main;
        joint->childPart = child;
        ASSERT_EQ(model.addJoint(std::move(jointBox)), 0);
        dBodyEnable(main->bodyId);
        dBodyEnable(child->bodyId);
    }

    // Units differ: maxAngle is in degrees, speed in radians per second and the delays in seconds.
    void makeGear(float maxAngle, float speed, float retractDelay, float extendDelay)
    {
        joint->gear = true;
        joint->inputCount = 1;
        joint->inputChannels[0] = ServoMixer::CHANNEL_GEAR;
        joint->inputGains[0] = 1;
        joint->maxAngle = maxAngle;
        joint->gearSpeed = speed;
        joint->retractDelay = retractDelay;
        joint->extendDelay = extendDelay;
    }

    // Steps until the gear stops; the simulated seconds it moved.
    float runGear(int limit = 1000)
    {
        // The first step is taken unconditionally because only stepJoint raises gearMoving, and n
        // starts at 1 to count it. A gear that never starts therefore returns 0.01, and one that
        // never stops ends at the limit, 10 s by default.
        joint->stepJoint(0.01f, true);
        int n = 1;
        while (joint->gearMoving && n < limit) {
            joint->stepJoint(0.01f, true);
            ++n;
        }
        return static_cast<float>(n) * 0.01f;
    }

    FlyingModel model;
    BodyPart* main = nullptr;
    BodyPart* child = nullptr;
    Joint* joint = nullptr;
};

TEST_F(JointTest, GearRetractsAfterItsDelayAndHidesThenExtends)
{
    makeGear(90.0f, 1.0f, 0.5f, 0.25f);
    model.servoMixer.positions[ServoMixer::CHANNEL_GEAR] = 1.0f;
    const float up = runGear();
    // 90 degrees at 1 rad/s takes 1.571 s, plus the 0.5 s delay makes 2.071 s; the tolerance is
    // three steps.
    EXPECT_NEAR(up, PI_F / 2 + 0.5f, 0.03f);
    // A gear's angle grows positive for a positive command, while an ordinary servo joint turns
    // the other way.
    EXPECT_NEAR(joint->jointAngle, PI_F / 2, 1e-6);
    EXPECT_FALSE(joint->gearMoving);
    EXPECT_EQ(child->hide, 1);

    model.servoMixer.positions[ServoMixer::CHANNEL_GEAR] = -1.0f;
    // One step by hand catches the gear just after it starts. runGear does not count it, which the
    // tolerance of 0.03 s allows for.
    joint->stepJoint(0.01f, true);
    EXPECT_TRUE(joint->gearMoving);
    EXPECT_EQ(child->hide, 0) << "shown as soon as it starts down";
    const float down = runGear();
    EXPECT_NEAR(down, PI_F / 2 + 0.25f, 0.03f);
    // Compared exactly: the gear must end on zero, not merely near it.
    EXPECT_EQ(joint->jointAngle, 0.0);

    // Not live (placement) nothing moves; a failed gear stays where it is.
    model.servoMixer.positions[ServoMixer::CHANNEL_GEAR] = 1.0f;
    joint->stepJoint(0.01f, false);
    EXPECT_FALSE(joint->gearMoving);
    // The command still asks for retraction, so only the failure flag keeps the angle at zero.
    joint->gearFailed = true;
    runGear();
    EXPECT_EQ(joint->jointAngle, 0.0);
}

TEST_F(JointTest, GearWaitsWhileAnotherGearMoves)
{
    makeGear(90.0f, 1.0f, 0, 0);
    model.servoMixer.positions[ServoMixer::CHANNEL_GEAR] = 1.0f;
    // The flag on the model stands for some other gear in motion. Once it clears, the same
    // unchanged command starts this one.
    model.gearMoving = true;
    joint->stepJoint(0.01f, true);
    EXPECT_FALSE(joint->gearMoving);
    model.gearMoving = false;
    joint->stepJoint(0.01f, true);
    EXPECT_TRUE(joint->gearMoving);
}

// A gear that cannot move never counts as moving, so it cannot hold the others.
TEST_F(JointTest, GearWithoutARateNeverStartsMoving)
{
    // Each row takes away one factor of the rate: first the gain, then the speed.
    for (auto [gain, speed] : {std::pair{0, 1.0f}, {1, 0.0f}}) {
        makeGear(90.0f, speed, 0, 0);
        joint->inputGains[0] = gain;
        model.servoMixer.positions[ServoMixer::CHANNEL_GEAR] = 1.0f;
        for (int i = 0; i < 10; ++i)
            joint->stepJoint(0.01f, true);
        EXPECT_FALSE(joint->gearMoving) << gain << " " << speed;
    }
}

TEST_F(JointTest, ServoAngleTable)
{
    // The angle is minus maxAngle, in radians, times the mean of position times gain over the
    // inputs in use. On the last row (1 + 0) / 2 * -20 degrees = -10 degrees, or -pi/18; opposite
    // inputs cancel to zero.
    struct Case {
        int inputs;
        float positions[2];
        int gains[2];
        float maxAngle;
        double angle;
    };
    const Case cases[] = {
        {1, {1, 0}, {1, 1}, 30, -PI_F / 6},
        {1, {-0.5f, 0}, {1, 1}, 30, PI_F / 12},
        {1, {0.5f, 0}, {2, 1}, 30, -PI_F / 6},
        {1, {1, 0}, {-1, 1}, 45, PI_F / 4},
        {2, {1, -1}, {1, 1}, 30, 0},
        {2, {1, 1}, {1, 1}, 30, -PI_F / 6},
        {2, {1, 0}, {1, 1}, 20, -PI_F / 18},
    };
    for (const Case& c : cases) {
        joint->inputCount = c.inputs;
        for (int i = 0; i < c.inputs; ++i) {
            joint->inputChannels[i] = i;
            joint->inputGains[i] = c.gains[i];
            model.servoMixer.positions[i] = c.positions[i];
        }
        joint->maxAngle = c.maxAngle;
        joint->stepJoint(0.01f, true);
        EXPECT_NEAR(joint->jointAngle, c.angle, 1e-6) << c.positions[0] << " " << c.positions[1];
    }
    // A broken-off child reads no servo.
    child->detached = 1;
    joint->stepJoint(0.01f, true);
    EXPECT_EQ(joint->jointAngle, 0.0);
}

// Rodrigues' rotation of p about the line through `anchor` along the unit axis.
Vector3 rotateAbout(const Vector3& p, const Vector3& anchor, const Vector3& axis, float angle)
{
    // The point is taken relative to the anchor, turned, and moved back. The axis must have length
    // 1, or the last term is scaled wrongly. For example (1, 0, 0) turned by 90 degrees about z
    // through the origin becomes (0, 1, 0).
    const Vector3 v = p - anchor;
    const float c = std::cos(angle), s = std::sin(angle);
    const Vector3 r = v * c + vector3Cross(axis, v) * s + axis * (vector3Dot(axis, v) * (1 - c));
    return r + anchor;
}

float randomIn(float lo, float hi) { return lo + (hi - lo) * randomUnit(); }

// For random poses of the parent the child lands where its own placement in
// the model, turned about the joint's line and carried by the parent's pose,
// puts it; its physics body takes that pose too.
TEST_F(JointTest, ChildFollowsThePoseOfItsParent)
{
    // A fixed seed makes a failing pose repeat on the next run.
    seedRandom(20261219);
    joint->inputCount = 1;
    joint->inputChannels[0] = 0;
    for (int trial = 0; trial < 50; ++trial) {
        main->setOrientation(randomIn(-1, 1), randomIn(-1, 1), randomIn(-1, 1));
        main->offset = Vector3(randomIn(-1, 1), randomIn(-1, 1), randomIn(-1, 1));
        child->setOrientation(randomIn(-1, 1), randomIn(-1, 1), randomIn(-1, 1));
        child->offset = Vector3(randomIn(-2, 2), randomIn(-2, 2), randomIn(-2, 2));
        joint->anchor = Vector3(randomIn(-2, 2), randomIn(-2, 2), randomIn(-2, 2));
        // Adding 2 keeps z between 1 and 3, so the vector is never near zero when it is
        // normalised.
        joint->axis1 = vector3Normalize(Vector3(randomIn(-1, 1), randomIn(-1, 1), randomIn(-1, 1) + 2));
        joint->maxAngle = randomIn(-60, 60);
        model.servoMixer.positions[0] = randomIn(-1, 1);
        const Matrix parentWorld = matrixMultiply(
            matrixRotationYawPitchRoll(randomIn(-3, 3), randomIn(-1.5f, 1.5f), randomIn(-3, 3)),
            matrixTranslation(randomIn(-50, 50), randomIn(0, 50), randomIn(-50, 50)));
        // Only the parent's world matrix is set, not its physics body, so the child must be placed
        // from the matrix.
        main->worldMatrix = parentWorld;

        joint->stepJoint(0.01f, true);
        const float angle = static_cast<float>(joint->jointAngle);
        // Degrees become radians with the sign turned: position 0.5 with a maximum of 60 gives -30
        // degrees, about -0.524.
        EXPECT_NEAR(angle, model.servoMixer.positions[0] * joint->maxAngle * PI_F / -180.0f, 1e-5f);

        // Points of the child's own frame, followed through the chain.
        const Vector3 points[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (const Vector3& local : points) {
            // The order matters: into the model's frame, turn about the joint's line, which is
            // given in that same frame, then into the parent's frame by undoing its offset and
            // orientation, and last out to the world.
            Vector3 p = vector3TransformNormal(local, child->localOrientation) + child->offset;
            p = rotateAbout(p, joint->anchor, joint->axis1, angle);
            p = vector3TransformNormal(p - main->offset, main->inverseOrientation);
            const Vector3 expected = vector3TransformCoord(p, parentWorld);
            const Vector3 actual = vector3TransformCoord(local, child->worldMatrix);
            // The tolerance grows with the coordinate, because float rounding does: at 50 it is
            // about 0.01.
            EXPECT_NEAR(actual.x, expected.x, 2e-4f * (1 + std::fabs(expected.x)));
            EXPECT_NEAR(actual.y, expected.y, 2e-4f * (1 + std::fabs(expected.y)));
            EXPECT_NEAR(actual.z, expected.z, 2e-4f * (1 + std::fabs(expected.z)));
        }
        const Vector3 body = child->getBodyPosition();
        // Row 3 of the matrix holds the translation.
        EXPECT_NEAR(body.x, child->worldMatrix(3, 0), 1e-3f);
        EXPECT_NEAR(body.y, child->worldMatrix(3, 1), 1e-3f);
        EXPECT_NEAR(body.z, child->worldMatrix(3, 2), 1e-3f);
        Matrix rotation;
        child->getBodyRotationMatrix(rotation);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(rotation(r, c), child->worldMatrix(r, c), 1e-5f);
    }
}

TEST_F(JointTest, ChildTakesTheMainBodysVelocities)
{
    dBodySetLinearVel(main->bodyId, 1, 2, 3);
    dBodySetAngularVel(main->bodyId, 0.1, 0.2, 0.3);
    joint->stepJoint(0.01f, true);
    // Nothing in the physics engine pulls a kinematic child along, so stepJoint hands it the main
    // body's velocities. The comparison is exact because the values must arrive unchanged.
    EXPECT_EQ(child->getBodyLinearVelocity(), Vector3(1, 2, 3));
    EXPECT_EQ(child->getBodyAngularVelocity(), Vector3(0.1f, 0.2f, 0.3f));
}

TEST_F(JointTest, PhysicsJointOfEveryType)
{
    struct Case {
        int type;
        bool independent;
        int odeType; // 0: none
    };
    // The kinematic types never get an ODE joint, and a fixed one gets it only when the child is
    // independent.
    const Case cases[] = {
        {JOINT_BALL, false, dJointTypeBall},       {JOINT_HINGE, false, dJointTypeHinge},
        {JOINT_SLIDER, false, dJointTypeSlider},   {JOINT_KINEMATIC, false, 0},
        {JOINT_KINEMATIC_ALT, false, 0},           {JOINT_HINGE2, false, dJointTypeHinge2},
        {JOINT_FIXED, false, 0},                   {JOINT_FIXED, true, dJointTypeFixed},
    };
    for (const Case& c : cases) {
        joint->destroyJoint();
        // destroyJoint left the joint marked as broken; the flag is cleared so that the same
        // object can serve for the next type.
        joint->broken = false;
        joint->jointType = c.type;
        child->independent = c.independent;
        joint->createOdeJoint();
        if (c.odeType == 0) {
            EXPECT_EQ(joint->odeJoint, nullptr) << c.type;
            continue;
        }
        ASSERT_NE(joint->odeJoint, nullptr) << c.type;
        EXPECT_EQ(dJointGetType(joint->odeJoint), c.odeType);
        // The ODE joint's user data leads back to its Joint object.
        EXPECT_EQ(dJointGetData(joint->odeJoint), joint);
        // The hinge alone gets a second, motor joint beside its own.
        EXPECT_EQ(joint->motorJoint != nullptr, c.type == JOINT_HINGE);
    }
    child->independent = 0;

    // Parallel hinge-2 axes would stop the physics engine: no joint.
    joint->destroyJoint();
    joint->jointType = JOINT_HINGE2;
    joint->axis2 = joint->axis1;
    joint->createOdeJoint();
    EXPECT_EQ(joint->odeJoint, nullptr);
}

// The maximum angle's number is taken as radians: the default of 30 leaves
// the hinge free, small values stop it at that many radians.
TEST_F(JointTest, HingeStopsTakeTheMaximumAngleAsRadians)
{
    joint->jointType = JOINT_HINGE;
    // ODE ignores hinge stops beyond pi either way, which is why 30 leaves the hinge free while 1
    // and 0.5 limit it.
    for (float maxAngle : {30.0f, 1.0f, 0.5f}) {
        joint->destroyJoint();
        joint->broken = false;
        joint->maxAngle = maxAngle;
        joint->createOdeJoint();
        ASSERT_NE(joint->odeJoint, nullptr);
        EXPECT_FLOAT_EQ(static_cast<float>(dJointGetHingeParam(joint->odeJoint, dParamHiStop)), maxAngle);
        EXPECT_FLOAT_EQ(static_cast<float>(dJointGetHingeParam(joint->odeJoint, dParamLoStop)), -maxAngle);
    }
}

TEST_F(JointTest, DestroyDisconnectsOnlyTheChannelsInUse)
{
    main->inputCount = 2;
    main->inputChannel[0] = 0;
    main->inputChannel[1] = 3;
    joint->inputCount = 1;
    joint->inputChannels[0] = 3;
    joint->jointType = JOINT_BALL;
    joint->createOdeJoint();
    ASSERT_NE(joint->odeJoint, nullptr);
    joint->destroyJoint();
    EXPECT_TRUE(joint->broken);
    EXPECT_EQ(joint->odeJoint, nullptr);
    // inputDisconnected is indexed by the part's input slot, not by channel: slot 1 holds channel
    // 3, the one the joint also uses, and slot 0 holds channel 0.
    EXPECT_EQ(main->inputDisconnected[0], 0) << "channel 0 belongs to nobody's joint";
    EXPECT_EQ(main->inputDisconnected[1], 1);

    // Broken: no placement any more.
    const Matrix before = child->worldMatrix;
    // The parent moves away, but a broken joint must leave the child where it was.
    main->worldMatrix = matrixTranslation(5, 5, 5);
    joint->stepJoint(0.01f, true);
    EXPECT_EQ(child->worldMatrix, before);

    // These values are spoiled by hand so that each thing resetJoint restores can be seen. It also
    // builds the ODE joint anew.
    joint->gear = true;
    joint->gearFailed = true;
    joint->jointAngle = 1.0;
    child->hide = 1;
    joint->resetJoint();
    EXPECT_FALSE(joint->broken);
    EXPECT_NE(joint->odeJoint, nullptr);
    EXPECT_FALSE(joint->gearFailed);
    EXPECT_EQ(joint->jointAngle, 0.0);
    EXPECT_EQ(child->hide, 0);
}

TEST_F(JointTest, RecordReadsBackWhatItWrites)
{
    joint->jointType = JOINT_HINGE;
    joint->anchor = Vector3(0.1f, 0.2f, 0.3f);
    joint->axis1 = Vector3(0, 0, 1);
    joint->maxAngle = 45;
    joint->inputCount = 2;
    joint->inputChannels[0] = 1;
    joint->inputGains[0] = -1;
    joint->inputChannels[1] = 4;
    joint->inputGains[1] = 2;
    joint->gear = true;
    joint->gearSpeed = 0.7f;
    joint->springOn = true;
    joint->springStiffness = 3;
    std::ostringstream out;
    joint->writeJoint(out);
    std::istringstream in(out.str());
    // The type is read here because readJoint expects the stream to stand just past it.
    int type = 0;
    in >> type;
    EXPECT_EQ(type, JOINT_HINGE);
    Joint read;
    // The reader finds both parts through the model, by the indices in the record. The vector
    // passed in is kept as anchorOffset.
    ASSERT_EQ(read.readJoint(in, &model, Vector3(0, 0.1f, 0)), 0);
    EXPECT_EQ(read.childPart, child);
    EXPECT_EQ(read.parentPart, main);
    EXPECT_EQ(read.inputCount, 2);
    EXPECT_EQ(read.inputGains[0], -1);
    EXPECT_EQ(read.inputChannels[1], 4);
    EXPECT_FLOAT_EQ(read.maxAngle, 45);
    EXPECT_TRUE(read.gear);
    EXPECT_TRUE(read.springOn);
    EXPECT_FLOAT_EQ(read.gearSpeed, 0.7f);
    EXPECT_FLOAT_EQ(read.anchorOffset.y, 0.1f);

    // More than four inputs: the rest are read and dropped.
    std::istringstream many("bi1 0 bi2 1 anchor 0 0 0 axis1 0 0 2 axis2 0 1 0 maxAngle 30 targetVel 0 fMax 0 "
                            "fudgeFactor 0.1 inputs 6 0 1 1 1 2 1 3 1 4 1 5 1 1 1 0 gear 0 1 0 0 0 1");
    Joint six;
    // All six channel and gain pairs must be consumed even though four are kept; otherwise the
    // fields after them would be read from the wrong place.
    ASSERT_EQ(six.readJoint(many, &model, Vector3()), 0);
    EXPECT_EQ(six.inputCount, 4);
    // The axis is written with length 2 and comes back normalised.
    EXPECT_FLOAT_EQ(six.axis1.z, 1.0f);
    std::istringstream truncated("bi1 0 bi2 1 anchor 0 0");
    Joint cut;
    // The text ends inside the anchor's three numbers, so reading must report an error instead of
    // leaving a half-filled joint as good.
    EXPECT_EQ(cut.readJoint(truncated, &model, Vector3()), MODEL_FILE_ERROR);
}

} // namespace
} // namespace vx
