/*
 * Checks how a wing part derives its geometry and lift curve, looks up coefficients by angle of
 * attack, and turns them into force. Most tests change public fields of a default wing and call
 * deriveWingGeometry before reading results, because the derived tables do not follow the fields
 * by themselves. The later tests go through the model file reader and through a physics body,
 * where stepPart adds the force to forceSum. Entry j of the per-degree lift table stands for j -
 * 90 degrees, which many expected values rely on.
 */
#include "aircraft/AerofoilPart.h"

#include <gtest/gtest.h>

#include <cmath>

#include "aircraft/FlightFixtures.h"

namespace vx {
namespace {

class AerofoilTest : public PhysicsFixture {};

TEST_F(AerofoilTest, DefaultWingDerivedValues)
{
    AerofoilPart wing;
    EXPECT_FLOAT_EQ(wing.area, 0.5f);
    EXPECT_FLOAT_EQ(wing.aspectRatio, 2.0f);
    EXPECT_FLOAT_EQ(wing.taperRatio, 1.0f);
    EXPECT_NEAR(wing.inducedDragFactor(wing.taperRatio), 0.163f, 1e-6f);
    // The shift between the given and the working angle: 11.67 on a table angle of 10 gives the
    // 21.67 expected below.
    const float f = wing.workAngles[5] - wing.angleTable[5];
    EXPECT_NEAR(f, 11.67f, 0.01f);
    // The working points are symmetric about entry 4, which stays at 0, and the ends stay at -90
    // and 90 whatever the shift.
    EXPECT_NEAR(wing.workAngles[2], -35.67f, 0.01f);
    EXPECT_NEAR(wing.workAngles[3], -21.67f, 0.01f);
    EXPECT_NEAR(wing.workAngles[5], 21.67f, 0.01f);
    EXPECT_NEAR(wing.workAngles[6], 35.67f, 0.01f);
    EXPECT_NEAR(wing.workAngles[1], -50.83f, 0.01f);
    EXPECT_NEAR(wing.workAngles[7], 50.83f, 0.01f);
    EXPECT_FLOAT_EQ(wing.workAngles[0], -90.0f);
    EXPECT_FLOAT_EQ(wing.workAngles[4], 0.0f);
    EXPECT_FLOAT_EQ(wing.workAngles[8], 90.0f);
    EXPECT_NEAR(wing.workLift[5], 0.943f, 0.001f);
    EXPECT_FLOAT_EQ(wing.workLift[6], 1.0f);
    EXPECT_NEAR(wing.workLift[3], -0.943f, 0.001f);
    // The curve passes through its working points.
    EXPECT_NEAR(wing.liftSplineAt(wing.workAngles[6]), 1.0f, 1e-5f);
    EXPECT_NEAR(wing.liftSplineAt(0), 0.0f, 1e-5f);
}

TEST_F(AerofoilTest, GeometryClamps)
{
    struct Case {
        float span, root, tip, aspect, taper;
    };
    // The aspect ratio is span squared over area, which comes to 2 * span / (root + tip): the last
    // row gives 4 / 0.75 = 5.333. It is held between 1 and 15, and the taper, tip over root, does
    // not go below 0.3. Rows with a zero span or root chord must reach a limit or fallback rather
    // than divide by zero.
    const Case cases[] = {
        {10.0f, 0.5f, 0.5f, 15.0f, 1.0f}, // 20 clamped
        {1.0f, 0.5f, 0.0f, 4.0f, 0.3f},   // taper 0 clamped
        {0.1f, 0.5f, 0.5f, 1.0f, 1.0f},   // 0.2 clamped
        {0.0f, 0.5f, 0.5f, 1.0f, 1.0f},   // no span: 0, clamped
        {1.0f, 0.0f, 0.5f, 4.0f, 0.3f},   // no root chord
        {2.0f, 0.5f, 0.25f, 5.333333f, 0.5f},
    };
    for (const Case& c : cases) {
        AerofoilPart wing;
        wing.span = c.span;
        wing.rootChord = c.root;
        wing.tipChord = c.tip;
        wing.deriveWingGeometry();
        EXPECT_NEAR(wing.aspectRatio, c.aspect, 1e-4f) << c.span << " " << c.root << " " << c.tip;
        EXPECT_NEAR(wing.taperRatio, c.taper, 1e-6f) << c.span << " " << c.root << " " << c.tip;
    }
}

TEST_F(AerofoilTest, InducedDragFactorInterpolatesTheTaperTable)
{
    AerofoilPart wing;
    EXPECT_NEAR(wing.inducedDragFactor(0.0f), 0.163f, 1e-6f);
    EXPECT_NEAR(wing.inducedDragFactor(0.25f), 0.01f, 1e-6f);
    EXPECT_NEAR(wing.inducedDragFactor(0.375f), 0.0225f, 1e-6f);
    EXPECT_NEAR(wing.inducedDragFactor(1.0f), 0.163f, 1e-6f);
    // Tapers outside 0 to 1 take the value at the nearer end of the table.
    EXPECT_NEAR(wing.inducedDragFactor(-3.0f), 0.163f, 1e-6f);
    EXPECT_NEAR(wing.inducedDragFactor(7.0f), 0.163f, 1e-6f);
}

// Across the whole range of aspect ratios and tapers the sampled curve is
// continuous: neighbouring degrees never differ by more than a smooth curve
// of these tables can climb in one degree, also across the ends at +-90.
TEST_F(AerofoilTest, LiftCurveHasNoJumps)
{
    // With the default root chord of 0.5 these spans run past both aspect ratio limits, and the
    // tip of 0.1 gives a taper of 0.2, below its limit, so the clamped cases are covered too.
    for (float span = 0.2f; span <= 12.0f; span += 0.2f) {
        for (float tip : {0.5f, 0.3f, 0.1f}) {
            AerofoilPart wing;
            wing.span = span;
            wing.tipChord = tip;
            wing.deriveWingGeometry();
            for (int j = 0; j + 1 < AerofoilPart::DEGREE_ENTRIES; ++j) {
                // Assertions stop at the first bad degree instead of reporting every one that
                // follows.
                ASSERT_TRUE(std::isfinite(wing.liftByDegree[j]));
                ASSERT_LT(std::fabs(wing.liftByDegree[j + 1] - wing.liftByDegree[j]), 0.15f)
                    << "aspect " << wing.aspectRatio << " degree " << j - 90;
            }
            // The table ends at 89 degrees, so the step up to 90 has to be checked against the
            // separate end value.
            EXPECT_LT(std::fabs(wing.liftAtNinety - wing.liftByDegree[179]), 0.15f);
        }
    }
}

TEST_F(AerofoilTest, CoefficientsAtFoldedAndFractionalAngles)
{
    AerofoilPart wing;
    // One plus the taper factor 0.163, times 0.318, over the aspect ratio of 2: about 0.185.
    // Multiplied by the squared lift, it is the part of the drag that lift causes.
    const float induced = 1.163f * 0.318f / 2.0f;
    float lift = 0, drag = 0, moment = 0;

    wing.angleOfAttack = 0;
    wing.coefficientsAt(lift, drag, moment, 0, 0, 0);
    EXPECT_FLOAT_EQ(lift, wing.liftByDegree[90]);
    EXPECT_NEAR(drag, wing.workDrag[4] + induced * lift * lift, 1e-7f);
    EXPECT_EQ(moment, 0.0f);

    // From behind: the coefficients of 10 degrees with 0.7 of the lift.
    wing.angleOfAttack = 10;
    float lift10 = 0, drag10 = 0;
    wing.coefficientsAt(lift10, drag10, moment, 0, 0, 0);
    wing.angleOfAttack = 170;
    wing.coefficientsAt(lift, drag, moment, 0, 0, 0);
    EXPECT_NEAR(lift, 0.7f * lift10, 1e-6f);
    // The lift-dependent drag is taken out on both sides because the reduced lift changes it; what
    // remains has to match exactly.
    EXPECT_NEAR(drag - induced * lift * lift, drag10 - induced * lift10 * lift10, 1e-6f);

    // Negative angles interpolate between the degrees on either side.
    wing.angleOfAttack = -10.5f;
    wing.coefficientsAt(lift, drag, moment, 0, 0, 0);
    // -10.5 lies midway between -11 (entry 79) and -10 (entry 80). Rounding towards zero would
    // pair -10 with -9 instead, which this catches.
    EXPECT_NEAR(lift, 0.5f * (wing.liftByDegree[79] + wing.liftByDegree[80]), 1e-6f);
    wing.angleOfAttack = -0.25f;
    wing.coefficientsAt(lift, drag, moment, 0, 0, 0);
    // -0.25 is a quarter of the way from 0 to -1, so entry 90 weighs 0.75 and entry 89 weighs
    // 0.25.
    EXPECT_NEAR(lift, 0.25f * wing.liftByDegree[89] + 0.75f * wing.liftByDegree[90], 1e-6f);

    // Just below 90 the upper neighbour is the end of the curve, not past the table.
    wing.angleOfAttack = 89.5f;
    wing.coefficientsAt(lift, drag, moment, 0, 0, 0);
    EXPECT_NEAR(lift, 0.5f * (wing.liftByDegree[179] + wing.liftAtNinety), 1e-6f);
    wing.angleOfAttack = 90.0f;
    wing.coefficientsAt(lift, drag, moment, 0, 0, 0);
    // Exactly 90 already counts as folded and reads the entry for -90, unlike 89.5 just above.
    EXPECT_FLOAT_EQ(lift, wing.liftByDegree[0]);
}

TEST_F(AerofoilTest, ControlIncrementsAreWeakerPastTheStall)
{
    AerofoilPart wing;
    float base = 0, lift = 0, drag = 0, moment = 0;
    wing.angleOfAttack = 5;
    wing.coefficientsAt(base, drag, moment, 0, 0, 0);
    wing.coefficientsAt(lift, drag, moment, 0, 0.3f, 0.06f);
    // At 5 degrees the whole lift increment arrives; at 60 only a third of it does, 0.1 of 0.3.
    EXPECT_NEAR(lift - base, 0.3f, 1e-6f);
    wing.angleOfAttack = 60;
    wing.coefficientsAt(base, drag, moment, 0, 0, 0);
    const float baseDrag = drag;
    wing.coefficientsAt(lift, drag, moment, 0, 0.3f, -0.06f);
    EXPECT_NEAR(lift - base, 0.1f, 1e-6f);
    // The drag increment passed is negative, yet the drag must rise by at least its size: the
    // magnitude counts, not the sign.
    EXPECT_GT(drag, baseDrag + 0.06f - 1e-6f);
}

TEST_F(AerofoilTest, MomentOnlyForRoleTwo)
{
    AerofoilPart wing;
    // A constant table makes the interpolated moment -0.1 at whatever angle is asked for.
    for (float& m : wing.momentTable)
        m = -0.1f;
    wing.deriveWingGeometry();
    wing.angleOfAttack = 5;
    float lift = 0, drag = 0, moment = 0;
    wing.coefficientsAt(lift, drag, moment, 0, 0, 0);
    EXPECT_EQ(moment, 0.0f);
    // The role is read at lookup time, so no new derivation is needed after changing it.
    wing.role = 2;
    wing.coefficientsAt(lift, drag, moment, 0, 0, 0);
    EXPECT_NEAR(moment, -0.1f, 1e-6f);
}

// Degenerate tables: no lift at the working point, repeated or crossing
// angles. Every value stays finite and the lookup stays inside its tables.
TEST_F(AerofoilTest, DegenerateTablesStayFinite)
{
    auto expectFinite = [](AerofoilPart& wing, const char* what) {
        for (float v : wing.liftByDegree)
            ASSERT_TRUE(std::isfinite(v)) << what;
        for (float v : wing.workLift)
            ASSERT_TRUE(std::isfinite(v)) << what;
        // Steps of 0.75 are exact in binary, so the sweep hits -180, -90, 0, 90 and 180 precisely
        // as well as fractional angles between them.
        for (float alpha = -180.0f; alpha <= 180.0f; alpha += 0.75f) {
            wing.angleOfAttack = alpha;
            float lift = 0, drag = 0, moment = 0;
            wing.coefficientsAt(lift, drag, moment, 0, 0.3f, 0.06f);
            ASSERT_TRUE(std::isfinite(lift) && std::isfinite(drag) && std::isfinite(moment))
                << what << " at " << alpha;
        }
    };
    {
        AerofoilPart wing;
        wing.liftTable[5] = 0;
        wing.deriveWingGeometry();
        // No lift at the working point means no induced shift, so the angle stays as given.
        EXPECT_FLOAT_EQ(wing.workAngles[5], wing.angleTable[5]);
        EXPECT_FLOAT_EQ(wing.workLift[6], 1.0f);
        expectFinite(wing, "zero working lift");
    }
    {
        AerofoilPart wing;
        // Every interval between neighbouring angles starts with zero width, the case where an
        // unguarded interpolation divides by zero.
        for (float& a : wing.angleTable)
            a = 0;
        wing.deriveWingGeometry();
        expectFinite(wing, "all angles equal");
    }
    {
        AerofoilPart wing;
        wing.angleTable[6] = wing.angleTable[5];
        wing.angleTable[2] = wing.angleTable[3];
        wing.deriveWingGeometry();
        expectFinite(wing, "duplicate stall angles");
    }
    {
        AerofoilPart wing;
        wing.liftTable[5] = 8.0f; // a huge induced angle pushes the stall points past their neighbours
        wing.span = 0.2f;
        wing.deriveWingGeometry();
        EXPECT_GT(wing.workAngles[6], wing.workAngles[7]);
        expectFinite(wing, "crossing points");
    }
    {
        AerofoilPart wing;
        // NaN fails every comparison, so range checks that only test for too small or too large
        // would let it through to the table index.
        wing.angleOfAttack = std::nanf("");
        float lift = 0, drag = 0, moment = 0;
        wing.coefficientsAt(lift, drag, moment, 0, 0, 0);
        EXPECT_TRUE(std::isfinite(lift));
    }
}

TEST_F(AerofoilTest, ReadsItsBlockAndRederives)
{
    FlyingModel model;
    std::istringstream in(bodyBlock("wing", 0) + aerofoilBlock(2.0f, 0.3f, 0.2f, 0.5f));
    AerofoilPart wing;
    ASSERT_EQ(wing.readPartBlock(in, nullptr, &model), 0);
    EXPECT_FLOAT_EQ(wing.span, 2.0f);
    // Span 2 with a mean chord of 0.25 gives an area of 0.5, and 4 / 0.5 gives the aspect ratio of
    // 8.
    EXPECT_NEAR(wing.area, 0.5f, 1e-6f);
    EXPECT_NEAR(wing.aspectRatio, 8.0f, 1e-5f);
    EXPECT_NEAR(wing.taperRatio, 2.0f / 3.0f, 1e-6f);
    EXPECT_FLOAT_EQ(wing.liftGain[0], 0.5f);
    EXPECT_FLOAT_EQ(wing.dragGain[0], 0.1f);

    // The body part is complete and the wing part breaks off after three values, so the failure
    // has to come from the wing's own reading.
    std::istringstream truncated(bodyBlock("wing", 0) + "0 2.0 0.0");
    AerofoilPart broken;
    EXPECT_EQ(broken.readPartBlock(truncated, nullptr, &model), MODEL_FILE_ERROR);
}

TEST_F(AerofoilTest, LiftIsPerpendicularToTheFlowAtEveryStation)
{
    FlyingModel model;
    AerofoilPart* wing = addWing(model, 1.5f, 0.3f);
    ASSERT_EQ(model.getPart(0), wing);
    wing->setMassAndInertia(1.0f, Vector3(0.1f, 0.1f, 0.1f));
    dBodyEnable(wing->bodyId);
    const Vector3 flows[] = {{0, -1, 10}, {2, -3, 12}, {-3, 1, 8}, {0.5f, -6, 4}};
    const Vector3 spins[] = {{0, 0, 0}, {0.5f, 0, 0}, {0, 0.7f, 0.2f}, {1, 1, 1}};
    for (const Vector3& velocity : flows) {
        for (const Vector3& spin : spins) {
            dBodySetLinearVel(wing->bodyId, velocity.x, velocity.y, velocity.z);
            dBodySetAngularVel(wing->bodyId, spin.x, spin.y, spin.z);
            // Forces accumulate in the physics body and in forceSum, so both are cleared to keep
            // one combination from leaking into the next.
            dBodySetForce(wing->bodyId, 0, 0, 0);
            wing->forceSum = Vector3();
            wing->stepPart(0.01f);
            // The air moves against the wing's own motion; stepPart has just refreshed
            // localVelocity, so this is the flow the force was computed from.
            Vector3 d = -wing->localVelocity;
            d = vector3Normalize(d);
            const Vector3 f = wing->forceSum;
            // What is left after removing the part along the flow, which should be lift alone.
            const Vector3 across = f - d * vector3Dot(f, d);
            // The lift lies in the plane of the flow and the wing's up axis.
            const Vector3 normal = vector3Normalize(vector3Cross(d, Vector3(0, 1, 0)));
            // The tolerance grows with the force, since rounding errors do too.
            EXPECT_NEAR(vector3Dot(across, normal), 0.0f, 1e-4f * (1 + vector3Length(f)));
            float lift = 0, drag = 0, moment = 0;
            wing->aeroCoefficients(lift, drag, moment);
            // Along the flow only drag, across it only lift, in their ratio;
            // the lift direction is the up axis with the flow taken out, not
            // made unit length, so lift fades as the flow turns edgewise.
            const float liftScale = vector3Length(vector3Cross(d, Vector3(0, 1, 0)));
            // The ratio of drag to lift is compared by cross-multiplying, so a lift close to zero
            // causes no division. Adding 1 to the force length keeps the tolerance usable for
            // small forces.
            EXPECT_NEAR(vector3Dot(f, d) * std::fabs(lift) * liftScale, vector3Length(across) * drag,
                        1e-3f * (1 + vector3Length(f)));
        }
    }
}

} // namespace
} // namespace vx
