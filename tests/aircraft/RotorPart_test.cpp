/*
 * Checks the rotor model on two test aircraft, a propeller trainer and a helicopter, mostly by
 * calling one rotor method and reading what it left behind. The rotor adds its results to shared
 * state: force and torque on the main body, load and prop wash on the engine. The fixture
 * therefore clears these sums before each step. The physics world is not advanced here, so speeds
 * set by a test hold until it changes them or a rotor method does. load() must run first, since it
 * finds the rotor, tail and engine the tests use.
 */
#include "aircraft/RotorPart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "aircraft/EnginePart.h"
#include "aircraft/FlightFixtures.h"
#include "host/files/Files.h"

namespace vx {
namespace {

constexpr float PI_F = 3.1415927f;

// The test models loaded into a physics world of their own, at rest.
class RotorTest : public PhysicsFixture {
protected:
    // Loads a model by name, places it at a height of 10 and picks out the parts by type. ASSERT
    // only leaves this function on failure.
    void load(const char* name)
    {
        const std::string previous = currentDirectory();
        ASSERT_TRUE(changeDirectory(std::string(VOLANTRIX_TEST_DATA) + "/models"));
        const int result = model->loadModelFile(name, nullptr, nullptr);
        // Goes back before the result is checked, because a failed ASSERT returns at once and
        // would leave the process in the data folder.
        changeDirectory(previous);
        ASSERT_EQ(result, 0);
        model->resetModel();
        model->placeAt(Vector3(0, 10, 0));
        for (int i = 0; i < model->numParts; ++i) {
            BodyPart* part = model->parts[i];
            // The role separates the tail rotor from the main one. If several parts match, the
            // last one is kept.
            if (part->partType == PART_ROTOR)
                (part->role == RotorPart::ROLE_TAIL_ROTOR ? tail : rotor) = static_cast<RotorPart*>(part);
            if (part->partType == PART_ENGINE)
                engine = static_cast<EnginePart*>(part);
        }
        // tail is not checked here; tests that need it assert it themselves.
        ASSERT_NE(rotor, nullptr);
        ASSERT_NE(engine, nullptr);
    }

    // Forces and loads add up from step to step. Setting the sums to zero makes the next reading
    // the contribution of one step alone.
    void clearLoads()
    {
        dBodySetForce(model->mainBodyId(), 0, 0, 0);
        dBodySetTorque(model->mainBodyId(), 0, 0, 0);
        rotor->forceSum = Vector3();
        engine->loadTorque = 0;
        engine->loadInertia = 0;
        engine->propWashAccumulator = Vector3();
    }

    // One rotor step at a shaft speed, the body held still.
    void stepRotorAt(float shaftOmega)
    {
        clearLoads();
        // The speed is set directly instead of being reached by the engine, so the result depends
        // on just this speed and the body's motion.
        engine->shaftOmega = shaftOmega;
        rotor->stepPart(0.01f);
    }

    Vector3 bodyTorque()
    {
        // The physics library returns a pointer to the body's own storage. The copy keeps its
        // values when a later step clears the torque.
        const dReal* t = dBodyGetTorque(model->mainBodyId());
        return Vector3(static_cast<float>(t[0]), static_cast<float>(t[1]), static_cast<float>(t[2]));
    }

    Vector3 bodyForce()
    {
        const dReal* f = dBodyGetForce(model->mainBodyId());
        return Vector3(static_cast<float>(f[0]), static_cast<float>(f[1]), static_cast<float>(f[2]));
    }

    std::unique_ptr<FlyingModel> model = std::make_unique<FlyingModel>();
    RotorPart* rotor = nullptr;
    RotorPart* tail = nullptr;
    EnginePart* engine = nullptr;
};

TEST_F(RotorTest, PropellerGeometryFromDiameterAndPitch)
{
    load("TestTrainer");
    EXPECT_NEAR(rotor->span, 0.127f, 1e-6f);
    EXPECT_NEAR(rotor->rootChord, 0.02085f, 1e-5f);
    EXPECT_NEAR(rotor->tipChord, 0.01814f, 1e-5f);
    // Span times the mean chord: 0.127 * (0.02085 + 0.01814) / 2 = 0.002476.
    EXPECT_NEAR(rotor->area, 0.002476f, 1e-6f);
    // Both station angles fit a helix that advances 0.1524 per turn: atan(0.1524 / (2 pi * 0.127))
    // = 10.81 degrees at the tip, and 62.36 degrees at a tenth of that radius.
    EXPECT_NEAR(rotor->stationPitch[9], 10.81f, 0.01f);
    EXPECT_NEAR(rotor->stationPitch[0], 62.36f, 0.01f);
    EXPECT_EQ(rotor->pitchMax, 0.0f);
    EXPECT_EQ(rotor->spinDirection, -1.0f) << "the file's sense of rotation is replaced";
    // Blade mid points at half the radius on +x, +z, -x, -z.
    const Vector3 expected[4] = {{0.0635f, 0, 0}, {0, 0, 0.0635f}, {-0.0635f, 0, 0}, {0, 0, -0.0635f}};
    for (int b = 0; b < 4; ++b) {
        EXPECT_NEAR(rotor->bladeMidPoints[b].x, expected[b].x, 1e-6f) << b;
        EXPECT_NEAR(rotor->bladeMidPoints[b].z, expected[b].z, 1e-6f) << b;
    }
}

TEST_F(RotorTest, PropellerAtRestInStillAirMakesNoForce)
{
    load("TestTrainer");
    dBodyEnable(model->mainBodyId());
    stepRotorAt(0);
    // Exact comparison with zero: with neither shaft speed nor wind there must be no remainder
    // from a division or a minimum speed.
    EXPECT_EQ(rotor->forceSum, Vector3());
    EXPECT_EQ(bodyForce(), Vector3());
    EXPECT_EQ(engine->loadTorque, 0.0f);
    EXPECT_EQ(engine->propWashAccumulator, Vector3());
    // The blades' inertia still loads the shaft: 4 blades x 10 stations.
    EXPECT_NEAR(engine->loadInertia, 40 * rotor->area * rotor->area * 0.1f, 1e-10f);
}

TEST_F(RotorTest, SpinningPropellerPullsForwardAndLoadsItsEngine)
{
    load("TestTrainer");
    dBodyEnable(model->mainBodyId());
    stepRotorAt(1200.0f);
    // Part y is the model's forward axis for the propeller.
    EXPECT_GT(rotor->forceSum.y, 0.5f);
    // The part's y axis corresponds to the body's z axis, so the thrust must show up there after
    // the rotation.
    EXPECT_GT(bodyForce().z, 0.5f);
    EXPECT_LT(engine->loadTorque, 0.0f) << "the blades' drag holds the shaft back";
    EXPECT_LT(engine->propWashAccumulator.z, 0.0f) << "the wash blows backwards";
}

// The disc's side drag is the difference the side-drag factor makes: it
// grows with the sideways speed up to 2.5 m/s and then only with rotor speed.
TEST_F(RotorTest, SideDragSaturatesAtWalkingPace)
{
    load("TestTrainer");
    dBodyEnable(model->mainBodyId());
    const float omega = 600.0f;
    for (float speed : {1.0f, 2.0f, 2.5f, 5.0f, 10.0f}) {
        // Two runs under the same conditions, without and with the factor. Their difference
        // cancels the blades' own sideways force and leaves the side drag.
        float side[2] = {};
        for (int withDrag = 0; withDrag < 2; ++withDrag) {
            rotor->sideDragEffect = withDrag ? 0.02f : 0.0f;
            // Set again before each run so that both start from the same sideways speed.
            dBodySetLinearVel(model->mainBodyId(), speed, 0, 0);
            stepRotorAt(omega);
            side[withDrag] = rotor->forceSum.x;
        }
        // From 2.5 on the expected value no longer changes: 2.5, 5 and 10 share one result.
        const float sh = std::min(speed, 2.5f);
        // The pressure at the limited speed times 0.02 * 600 * 4 = 48, for four blades. The minus
        // sign makes it act against the motion.
        const float expected = -rotor->dynamicPressure(rotor->airDensity, sh) * 0.02f * omega * 4.0f;
        EXPECT_NEAR(side[1] - side[0], expected, 1e-3f * std::fabs(expected)) << speed;
    }
}

TEST_F(RotorTest, BladePitchTable)
{
    load("TestHeli");
    struct Case {
        int kind;
        float collective, roll, pitch;
        float blades[4];
    };
    // pitchMin -3, pitchMax 10, cyclic gain 5 in the test helicopter.
    const float c05 = 2.0f * 0.5f / 1.5f * 5.0f;
    const Case cases[] = {
        {ROTOR_COLLECTIVE_CYCLIC, 0, 0, 0, {3.5f, 3.5f, 3.5f, 3.5f}},
        {ROTOR_COLLECTIVE_CYCLIC, -1, 0, 0, {-3, -3, -3, -3}},
        {ROTOR_COLLECTIVE_CYCLIC, 1, 0, 0, {10, 10, 10, 10}},
        {ROTOR_COLLECTIVE_CYCLIC, 0, 0.5f, 0, {3.5f + c05, 3.5f, 3.5f - c05, 3.5f}},
        {ROTOR_COLLECTIVE_CYCLIC, 0, 0, -0.5f, {3.5f, 3.5f - c05, 3.5f, 3.5f + c05}},
        {ROTOR_COLLECTIVE_CYCLIC, 0, 1, 1, {8.5f, 8.5f, -1.5f, -1.5f}},
        {ROTOR_VARIABLE_PITCH, 0.5f, 0, 0, {5, 5, 5, 5}},
        {ROTOR_FIXED_PITCH, 0.5f, 1, 0, {10, 10, 10, 10}},
        {7, 1, 1, 1, {0, 0, 0, 0}},
    };
    // The collective runs linearly between the limits: -1 is -3, 0 is the middle (3.5), 1 is 10.
    // Roll acts on blades 0 and 2 and pitch on 1 and 3, with opposite signs within a pair.
    // Variable pitch scales the maximum, 0.5 * 10 = 5; fixed pitch ignores the stick, and an
    // unknown kind gives 0.
    for (const Case& c : cases) {
        rotor->rotorKind = c.kind;
        model->servoMixer.positions[2] = c.collective;
        model->servoMixer.positions[0] = c.roll;
        model->servoMixer.positions[1] = c.pitch;
        for (int b = 0; b < 4; ++b) {
            // Reset for each blade, because updateBladePitch adds the blade's pitch to the angle
            // instead of replacing it.
            rotor->angleOfAttack = 1.0f;
            rotor->updateBladePitch(b);
            EXPECT_NEAR(rotor->bladePitch, c.blades[b], 1e-4f) << c.kind << " blade " << b;
            EXPECT_NEAR(rotor->angleOfAttack, 1.0f + c.blades[b], 1e-4f);
        }
    }
    // The classic setting: -3..7 with a cyclic gain of 7.
    rotor->rotorKind = ROTOR_COLLECTIVE_CYCLIC;
    rotor->pitchMin = -3;
    rotor->pitchMax = 7;
    rotor->cyclicGain[0] = 7;
    model->servoMixer.positions[2] = 0;
    model->servoMixer.positions[0] = 0.5f;
    model->servoMixer.positions[1] = 0;
    rotor->angleOfAttack = 0;
    rotor->updateBladePitch(0);
    // Middle of -3 and 7 is 2, plus 0.6667 * 7 = 4.6667.
    EXPECT_NEAR(rotor->bladePitch, 2.0f + 4.6667f, 1e-3f);
}

TEST_F(RotorTest, HoverThrustGrowsWithTheSquareOfRotorSpeed)
{
    load("TestHeli");
    dBodyEnable(model->mainBodyId());
    // A fixed collective and no cyclic, so that shaft speed is the only thing that varies.
    model->servoMixer.positions[2] = 0.3f;
    model->servoMixer.positions[0] = 0;
    model->servoMixer.positions[1] = 0;
    float thrust[3] = {};
    const float speeds[3] = {60.0f, 100.0f, 150.0f};
    for (int i = 0; i < 3; ++i) {
        stepRotorAt(speeds[i]);
        thrust[i] = rotor->forceSum.y;
        ASSERT_GT(thrust[i], 0.0f);
    }
    for (int i = 1; i < 3; ++i) {
        // Relative to the run at 60, thrust should be 2.78 times as large at 100 and 6.25 times at
        // 150.
        const float expected = thrust[0] * (speeds[i] / speeds[0]) * (speeds[i] / speeds[0]);
        EXPECT_NEAR(thrust[i], expected, 0.05f * expected) << speeds[i];
    }
}

TEST_F(RotorTest, ZeroCyclicGivesNoRollOrPitchTorque)
{
    load("TestHeli");
    dBodyEnable(model->mainBodyId());
    model->servoMixer.positions[2] = 0.3f;
    model->servoMixer.positions[0] = 0;
    model->servoMixer.positions[1] = 0;
    stepRotorAt(150.0f);
    // Kept as a copy: the second step below clears the body's torque.
    const Vector3 level = bodyTorque();
    const float thrust = rotor->forceSum.y;
    ASSERT_GT(thrust, 1.0f);
    // The limit is relative to the thrust, as the four blades' torques cancel only up to rounding.
    EXPECT_LT(std::fabs(level.x), 1e-3f * thrust);
    EXPECT_LT(std::fabs(level.z), 1e-3f * thrust);
    // Roll cyclic rolls.
    model->servoMixer.positions[0] = 0.5f;
    stepRotorAt(150.0f);
    EXPECT_GT(std::fabs(bodyTorque().z), 0.02f * thrust);
}

TEST_F(RotorTest, PrecessionTurnsAndDampsTheCrossShaftRotation)
{
    load("TestHeli");
    // g = 0.5: the helicopter's coupled band.
    engine->shaftOmega = 0.5f * engine->maxOmega;
    dBodySetAngularVel(model->mainBodyId(), 1, 0, 0);
    rotor->applyPrecession(engine);
    const dReal* w = dBodyGetAngularVel(model->mainBodyId());
    const float a = 1.0f - 0.25f * 0.001f;
    EXPECT_NEAR(w[0], a, 1e-6);
    EXPECT_NEAR(w[2], 2.0f * a * (1.0f - a), 1e-6);
    // Outside the band the file's coupling rules.
    rotor->precessionCoupling = 0.1f;
    engine->shaftOmega = engine->maxOmega;
    // The call above changed the angular velocity, so the start value is set again.
    dBodySetAngularVel(model->mainBodyId(), 1, 0, 0);
    rotor->applyPrecession(engine);
    w = dBodyGetAngularVel(model->mainBodyId());
    EXPECT_NEAR(w[2], 0.06f, 1e-6);
    // The tail rotor holds heading and has no precession.
    ASSERT_NE(tail, nullptr);
    dBodySetAngularVel(model->mainBodyId(), 1, 0, 0);
    tail->applyPrecession(engine);
    // Compared exactly: the tail rotor must leave the value untouched, not just nearly so.
    EXPECT_EQ(dBodyGetAngularVel(model->mainBodyId())[0], 1.0);
}

// The gyro's gain jumps to full above 55 % shaft speed; the pilot's full
// rudder fades the rate term out.
TEST_F(RotorTest, TailGyroGainAndPilotFade)
{
    load("TestHeli");
    ASSERT_NE(tail, nullptr);
    tail->headingHold = 0;
    // A rate this large drives the gyro term to its limit, so the table checks the limit and the
    // gain without the sensitivity.
    tail->leverVelocity = Vector3(0, 100, 0);
    struct Case {
        float shaftPercent, rudder, pitch;
    };
    // pitchMax 15, gyro gain 1: the rate term saturates at 15 g squared.
    const Case cases[] = {{56, 0, -15.0f}, {55, 0, -15.0f * 0.3025f}, {100, 1, 0}, {100, -1, 0}};
    for (const Case& c : cases) {
        // At 55 % g is still 0.55, and -15 * 0.3025 = -4.5375. At 56 % the gain is already 1 and
        // the full -15 appears. Full rudder to either side brings the term to 0.
        engine->shaftOmega = c.shaftPercent * 0.01f * engine->maxOmega;
        model->servoMixer.positions[3] = c.rudder;
        tail->applyTailGyro(engine, Vector3(), Vector3());
        EXPECT_NEAR(tail->tailPitch, c.pitch, 1e-3f) << c.shaftPercent << " " << c.rudder;
    }
    // Other rotors have no gyro.
    rotor->tailPitch = 3;
    rotor->applyTailGyro(engine, Vector3(), Vector3());
    EXPECT_EQ(rotor->tailPitch, 3.0f);
}

TEST_F(RotorTest, PrecessionDampingAndGearRatioAreValidatedWhenRead)
{
    load("TestHeli");
    // The rotor block of the test helicopter with a given damping.
    auto readWith = [&](float damping, float gearRatio = 1, int expected = 0) {
        BodyBlock b;
        b.name = "mainRotor";
        std::ostringstream out;
        // The order is that of the file: body, aerofoil, rotor. The gear ratio is the last value
        // of the rotor line, and the damping is written into both of its places.
        out << bodyBlock(b) << aerofoilBlock(0.65f, 0.05f, 0.05f, 0.3f) << "rotor -3 -3 10 10 3 " << gearRatio << "\n"
            << "procession " << damping << ' ' << damping << " 0 0 0 0 2 0.25 0.25 5 5 5 5\n"
            << "Gyro 1 1 0\nGyroSensitivity 4 4\noffsetPitch 0 0 0 0\ntorqueEffect 0.05 0.05\n"
               "bladeStiffness 1 1\nResponse 0 0\nspinDirection 1 1\nprops 10 10 6 6 0\n"
               "sideDragEffect 0.02 0.02\nductedFan 0\nwindAdj 3 3\n";
        std::istringstream in(out.str());
        RotorPart part;
        // The result is checked inside the helper, and the damping is returned for the caller's
        // check. After an expected refusal the returned damping has no meaning and is ignored.
        EXPECT_EQ(part.readPartBlock(in, nullptr, model.get()), expected);
        return part.precessionDamping;
    };
    EXPECT_FLOAT_EQ(readWith(0.001f), 0.001f);
    // Out-of-range damping does not refuse the file; it is limited, 5 to the maximum and -2 to 0.
    EXPECT_FLOAT_EQ(readWith(5.0f), RotorPart::MAX_PRECESSION_DAMPING);
    EXPECT_FLOAT_EQ(readWith(-2.0f), 0.0f);
    // The shaft's speed and load are divided by the gear ratio: 0 is refused.
    readWith(0.001f, 0.0f, MODEL_FILE_ERROR);
    // At the highest shaft speed the largest damping still only damps.
    engine->shaftOmega = 1.2f * engine->maxOmega;
    rotor->precessionDamping = RotorPart::MAX_PRECESSION_DAMPING;
    rotor->headingHold = 0;
    model->modelKind = MODEL_KIND_VARIANT;
    dBodySetAngularVel(model->mainBodyId(), 1, 0, 0);
    rotor->applyPrecession(engine);
    const dReal wx = dBodyGetAngularVel(model->mainBodyId())[0];
    // From a start of 1 the rate may fall to 0 but not pass through it: a negative value would
    // mean the damping overshoots and can build up an oscillation.
    EXPECT_GE(wx, -1e-6);
    EXPECT_LE(wx, 1.0);
}

TEST_F(RotorTest, DiscSwitchAndAWrappedDiscAngle)
{
    load("TestHeli");
    // The test helicopter has no rotor meshes: the disc is neither drawn nor hit.
    EXPECT_EQ(rotor->discMesh, nullptr);
    EXPECT_EQ(rotor->discCollision, nullptr);
    // The switch lies strictly above 20: at exactly 20.0 the blades stay, at 20.1 the disc takes
    // over.
    rotor->rotorSpeed = 20.0f;
    rotor->useDiscMesh();
    EXPECT_EQ(rotor->alphaBlend, 0);
    rotor->rotorSpeed = 20.1f;
    rotor->useDiscMesh();
    EXPECT_EQ(rotor->alphaBlend, 1);
    // The disc's null meshes replace the blades' ones. The LOD choice and the drawing below must
    // cope with that; drawModel even gets a null argument.
    EXPECT_EQ(rotor->model, nullptr);
    EXPECT_EQ(rotor->collisionModel, nullptr);
    rotor->selectLod();
    EXPECT_EQ(rotor->lodLevel, -1);
    rotor->drawModel(nullptr);

    dBodyEnable(model->mainBodyId());
    // 2000 steps of 0.01 s at 150 rad/s are 3000 rad at the shaft, about 477 turns, so an angle
    // that was not wrapped would leave the range long before the end.
    for (int i = 0; i < 2000; ++i) {
        stepRotorAt(150.0f);
        ASSERT_GT(rotor->discAngle, -360.0f);
        ASSERT_LT(rotor->discAngle, 360.0f);
    }
    // The drawn rotor turns with the disc angle about its shaft.
    rotor->updateWorldMatrix();
    // discAngle is in degrees, the cosine needs radians.
    const float angle = rotor->discAngle * PI_F / 180.0f;
    EXPECT_NEAR(rotor->worldMatrix(0, 0), std::cos(angle), 1e-4f);
}

TEST_F(RotorTest, BladeStrikeBreaksTheRotorOffUnlessStrikeProof)
{
    struct Case {
        int contacts;
        float speed;
        bool strikeProof;
        bool breaks;
    };
    // Breaking needs all three: at least two contacts, a rotor speed above 5, and no strike
    // protection. Each row after the first takes away one of them.
    const Case cases[] = {{2, 6, false, true}, {2, 6, true, false}, {2, 5, false, false}, {1, 6, false, false}};
    for (const Case& c : cases) {
        model = std::make_unique<FlyingModel>();
        // These pointed into the model just destroyed. With them null, load() can tell whether the
        // new model really supplied a rotor.
        rotor = tail = nullptr;
        load("TestHeli");
        engine->running = true;
        rotor->strikeProof = c.strikeProof;
        rotor->rotorSpeed = c.speed;
        rotor->feedbackCount = c.contacts;
        rotor->feedbackRecords[0].f1[1] = 10;
        model->takeWarning();
        rotor->checkJointStress();
        EXPECT_EQ(rotor->detached != 0, c.breaks) << c.contacts << " " << c.speed << " " << c.strikeProof;
        EXPECT_EQ(engine->running, !c.breaks);
        EXPECT_EQ(model->state == MODEL_CRASHED, c.breaks);
        // The contacts are used up by the check whether or not the rotor broke, so they do not
        // count again in the next step.
        EXPECT_EQ(rotor->feedbackCount, 0);
        EXPECT_EQ(rotor->waterDepth, -1.0f);
    }
}

} // namespace
} // namespace vx
