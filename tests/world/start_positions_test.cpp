// Start lists, cycling through them, and putting an aircraft at its start.

#include <gtest/gtest.h>

#include <cmath>

#include "SceneTestBodies.h"
#include "host/math/Math.h"
#include "world/Scene.h"
#include "world/StartPositions.h"

namespace vx::test {
namespace {

// Stores the direction exactly as given. Only addStartPosition normalises it, so a record written
// straight into customStart or startLists should already carry the direction the test wants.
StartPosition startAt(float x, float y, float z, float dx, float dz, int flag)
{
    StartPosition s;
    s.x = x;
    s.y = y;
    s.z = z;
    s.directionX = dx;
    s.directionZ = dz;
    s.flag = flag;
    return s;
}

// Each pilot gets an aircraft with one box part. Its 0.25 is the distance from the aircraft's
// origin down to its lowest point, and the Placement tests below build their expected heights from
// it.
struct PilotScene {
    Scene scene{0, SceneSetup()};
    std::vector<TestAircraft*> aircraft;

    explicit PilotScene(int pilots)
    {
        for (int i = 0; i < pilots; ++i) {
            auto* a = scene.createFlyingModel<TestAircraft>();
            auto* part = new TestBox(Vector3(0.5f, 0.25f, 1), 1, Vector3(), a);
            part->shadowSize = 2;
            a->parts.push_back(part);
            part->scene = &scene;
            scene.addObject(part);
            aircraft.push_back(a);
        }
        scene.pilotCount = pilots;
    }
    // Spaces the starts 10 apart along x, so a test can tell from x which record it was given:
    // record 0 has x 0, record 1 has x 10. The record is a named local because addStartPosition
    // changes its argument.
    void addStarts(int list, int count)
    {
        for (int i = 0; i < count; ++i) {
            StartPosition s = startAt(10.0f * i, 0, 0, 0, 1, 1);
            scene.addStartPosition(s, list);
        }
    }
};

TEST(StartPositions, CategoryChoosesTheList)
{
    // On land, categories 1, 3 and 2 have lists 0, 1 and 2, and other values such as 0 and 7 fall
    // back to list 0. On water the category makes no difference and list 3 is used.
    const struct {
        bool water;
        int category, list;
    } cases[] = {{false, 1, 0}, {false, 3, 1}, {false, 2, 2}, {false, 0, 0}, {false, 7, 0},
                 {true, 1, 3},  {true, 2, 3},  {true, 5, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(startListFor(c.water, c.category), c.list) << c.water << " " << c.category;
}

TEST(StartPositions, SinglePilotCyclesThroughTheListAndTheCustomStart)
{
    PilotScene s(1);
    s.addStarts(0, 3);
    // Three records give a cycle of four: after the last record, 2, comes the custom start, and
    // only then record 0 again.
    const int expected[] = {1, 2, CUSTOM_START, 0, 1};
    for (int e : expected) {
        // Set to a non-zero value on every round, since otherwise the check for a cleared offset
        // would pass from the second round on without proving anything.
        s.scene.views[0].pilotOffset = Vector3(1, 2, 3);
        s.scene.advanceStartPositions();
        EXPECT_EQ(s.scene.startIndex[0], e);
        EXPECT_EQ(s.scene.views[0].pilotOffset, Vector3()) << "a new start clears the pilot's offset";
    }
    EXPECT_EQ(s.aircraft[0]->resets, 5) << "every advance puts the aircraft at its new start";
}

TEST(StartPositions, TwoPilotsNeverUseTheCustomStart)
{
    PilotScene s(2);
    // Category 3 reads list 1, so the two pilots cycle through lists of different lengths, two and
    // three. Twelve advances are enough to take both through their wrap several times.
    s.aircraft[1]->category = 3;
    s.addStarts(0, 2);
    s.addStarts(1, 3);
    for (int i = 0; i < 12; ++i) {
        s.scene.advanceStartPositions();
        EXPECT_NE(s.scene.startIndex[0], CUSTOM_START);
        EXPECT_NE(s.scene.startIndex[1], CUSTOM_START);
        EXPECT_LT(s.scene.startIndex[1], 3);
    }
}

TEST(StartPositions, OtherCategoriesCountOnAndWrapWhenRead)
{
    const int counts[START_LIST_COUNT] = {2, 0, 0, 0};
    // List 0, which category 7 falls back to, holds two records, so 2 is already one past its end.
    // The step itself neither wraps nor turns to the custom start; the wrap is left to
    // getStartPosition.
    EXPECT_EQ(nextStartIndex(1, false, 7, counts, 1), 2);
    PilotScene s(1);
    s.aircraft[0]->category = 7;
    s.addStarts(0, 2);
    // Out of range for two records. Reading is expected to write the wrapped index 0 back to
    // startIndex as well as return record 0.
    s.scene.startIndex[0] = 2;
    StartPosition start;
    s.scene.getStartPosition(0, start);
    EXPECT_EQ(s.scene.startIndex[0], 0);
    EXPECT_EQ(start.x, 0.0f);
}

TEST(StartPositions, CustomStartIsPlacedOnTheGroundAndTerrainObjectsOffForcesIt)
{
    PilotScene s(1);
    // Flag 0 keeps the stored height, here 30, while flag 1 asks for the aircraft to be put on the
    // ground. The custom start below is also given flag 0, yet must come back with 1.
    StartPosition high = startAt(5, 30, 5, 1, 0, 0);
    s.scene.addStartPosition(high, 0);
    s.scene.customStart = startAt(1, 2, 3, 0, 1, 0);
    StartPosition out;
    s.scene.startIndex[0] = CUSTOM_START;
    s.scene.getStartPosition(0, out);
    EXPECT_EQ(out.x, 1.0f);
    EXPECT_EQ(out.flag, 1);

    s.scene.startIndex[0] = 0;
    s.scene.getStartPosition(0, out);
    EXPECT_EQ(out.flag, 0);
    // The same listed start was just read with flag 0, so the change to 1 can only come from this
    // setting.
    s.scene.setup.terrainObjects = 0;
    s.scene.getStartPosition(0, out);
    EXPECT_EQ(out.flag, 1) << "the stored height may stand on an object that was not loaded";
}

TEST(StartPositions, ListsKeepEightNormalisedRecords)
{
    Scene scene(0, SceneSetup());
    // One record more than a list holds. The ninth is normalised like the others but not stored,
    // so the last slot keeps x 7 rather than 8. The direction (3, 4) has length 5, hence 0.6 and
    // 0.8.
    for (int i = 0; i < 9; ++i) {
        StartPosition s = startAt(static_cast<float>(i), 0, 0, 3, 4, 1);
        scene.addStartPosition(s, 2);
        EXPECT_FLOAT_EQ(s.directionX, 0.6f) << "the caller's record is normalised";
    }
    StartPosition other = startAt(0, 0, 0, 1, 0, 1);
    // Valid lists are 0 to 3, so a record for list 4 must be dropped without touching any count.
    scene.addStartPosition(other, 4);
    EXPECT_EQ(scene.startCounts[2], 8);
    EXPECT_EQ(scene.startLists[2][7].x, 7.0f);
    EXPECT_FLOAT_EQ(scene.startLists[2][0].directionZ, 0.8f);
    EXPECT_EQ(scene.startCounts[0] + scene.startCounts[1] + scene.startCounts[3], 0);
}

// The angle in radians. Rounding can push the dot product of two unit vectors just past 1, where
// acos gives NaN, hence the clamp. Close to 1 a single rounding step is already worth about 3e-4
// radians, so checks for a zero angle need a wider tolerance than those for 20 degrees.
float angleBetween(const Vector3& a, const Vector3& b)
{
    return std::acos(std::clamp(vector3Dot(vector3Normalize(a), vector3Normalize(b)), -1.0f, 1.0f));
}

TEST(Placement, TiltFollowsTheSlopeAndIsNoneOnFlatGround)
{
    EXPECT_EQ(groundTiltMatrix(Vector3(0, 1, 0)), Matrix::identity());
    const float slope = 20 * PI / 180;
    // Three unit normals, each 20 degrees from vertical, leaning along x, along z and between the
    // two. In the last, 0.5 and 0.866 are the cosine and sine of 60 degrees, so the horizontal
    // part still has length sin(slope).
    const Vector3 normals[] = {{std::sin(slope), std::cos(slope), 0},
                               {0, std::cos(slope), -std::sin(slope)},
                               {-0.5f * std::sin(slope), std::cos(slope), 0.866f * std::sin(slope)}};
    for (const Vector3& n : normals) {
        const Matrix tilt = groundTiltMatrix(n);
        const Vector3 up = vector3TransformNormal(Vector3(0, 1, 0), tilt);
        EXPECT_NEAR(angleBetween(up, Vector3(0, 1, 0)), slope, 1e-4f);
        EXPECT_NEAR(angleBetween(up, n), 0.0f, 2e-3f) << "up is turned onto the normal";
        // The slope's horizontal axis stays put.
        const Vector3 axis(n.z, 0, -n.x);
        EXPECT_NEAR(angleBetween(vector3TransformNormal(axis, tilt), axis), 0.0f, 2e-3f);
    }
}

TEST(Placement, HeadingPointsTheNoseAlongTheStartDirection)
{
    // The direction has length 3 because this record never went through addStartPosition; the
    // heading must depend on its direction alone.
    const Matrix h = headingMatrix(startHeading(startAt(0, 0, 0, 3, 0, 1)));
    const Vector3 nose = vector3TransformNormal(Vector3(0, 0, 1), h);
    EXPECT_NEAR(nose.x, 1, 1e-6f);
    EXPECT_NEAR(nose.z, 0, 1e-6f);
    // A start without a direction faces +z rather than giving no heading.
    const Matrix none = headingMatrix(startHeading(StartPosition()));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FALSE(std::isnan(none.m[r][c]));
    EXPECT_NEAR(vector3TransformNormal(Vector3(0, 0, 1), none).z, 1, 1e-6f);
}

TEST(Placement, OnASlopeTheAircraftTiltsAndRestsOnItsLowestPoint)
{
    PilotScene s(1);
    const float slope = 20 * PI / 180;
    // A plane rising towards -x: height = -tan(20) x.
    auto ground = std::make_unique<GroundModel>(2, -100, 100, -100, 100);
    const float t = std::tan(slope);
    const Vector3 a(-100, 100 * t, -100), b(-100, 100 * t, 100), c(100, -100 * t, 100), d(100, -100 * t, -100);
    // Both triangles are wound so that the cross product of their edges points up, along (t, 1,
    // 0). That is the surface normal the aircraft should lean towards.
    ground->addTriangle(a, b, c);
    ground->addTriangle(a, c, d);
    s.scene.groundModel = std::move(ground);
    // With flag 1 the height 50 is ignored: the ground at x = 0 has height 0.
    StartPosition start = startAt(0, 50, 0, 0, 1, 1);
    s.scene.addStartPosition(start, 0);

    s.scene.resetAircraft(0);
    TestAircraft& plane = *s.aircraft[0];
    const Vector3 up = vector3TransformNormal(Vector3(0, 1, 0), plane.orientation);
    EXPECT_NEAR(angleBetween(up, Vector3(0, 1, 0)), slope, 1e-3f);
    EXPECT_GT(up.x, 0) << "leaning down the slope's normal";
    // Raised by the lowest point along the surface normal.
    EXPECT_NEAR(plane.placedAt.y, 0.25f * 1.001f * std::cos(slope), 2e-3f);
    EXPECT_NEAR(plane.placedAt.x, 0.25f * 1.001f * std::sin(slope), 2e-3f);
    EXPECT_EQ(plane.velocity, Vector3());
    EXPECT_EQ(plane.angularVelocity, Vector3());
    EXPECT_EQ(plane.engineStarts, 1);
    EXPECT_NEAR(s.scene.views[0].chasePosition.z, plane.placedAt.z - 50, 1e-4f);
}

TEST(Placement, OnWaterUprightOneCentimetreAboveIt)
{
    PilotScene s(1);
    s.scene.groundModel = flatGround(100, -3);
    auto* lake = new TestWater(WATER_REF);
    // The plane y - 1.5 = 0 puts the surface at 1.5, well above the ground at -3, so the test
    // tells water from ground.
    lake->waterPlane = Plane(0, 1, 0, -1.5f);
    lake->waterRect[0] = -50;
    lake->waterRect[1] = 50;
    lake->waterRect[2] = -50;
    lake->waterRect[3] = 50;
    s.scene.addObject(lake);
    StartPosition start = startAt(0, 0, 0, 1, 0, 1);
    s.scene.addStartPosition(start, 0);
    s.scene.resetAircraft(0);
    TestAircraft& plane = *s.aircraft[0];
    EXPECT_NEAR(plane.placedAt.y + plane.lowest, 1.5f + 0.01f, 1e-5f);
    EXPECT_NEAR(vector3TransformNormal(Vector3(0, 1, 0), plane.orientation).y, 1, 1e-6f);

    // A stored height is kept the same way: 1 cm clear of it.
    StartPosition kept = startAt(0, 7, 60, 1, 0, 0);
    // Overwrites record 0 in place, as adding would append a second one. Its z of 60 lies outside
    // the lake, and flag 0 makes 7 the reference height.
    s.scene.startLists[0][0] = kept;
    s.scene.resetAircraft(0);
    EXPECT_NEAR(plane.placedAt.y + plane.lowest, 7.01f, 1e-5f);
}

TEST(Placement, LaunchesFlyFromAboveTheStart)
{
    PilotScene s(1);
    s.scene.groundModel = flatGround(100, 2);
    StartPosition start = startAt(0, 0, 0, 0, 1, 1);
    s.scene.addStartPosition(start, 0);
    TestAircraft& plane = *s.aircraft[0];

    s.scene.launchAircraft(0);
    // Ground height 2, plus 0.25 down to the lowest point, plus 1.7 of clearance: 3.95.
    EXPECT_NEAR(plane.placedAt.y, 2 + 0.25f + 1.7f, 1e-5f);
    EXPECT_EQ(plane.velocity, Vector3(0, 0, 15));
    EXPECT_NEAR(s.scene.views[0].chasePosition.z, -50, 1e-4f);

    s.scene.launchAircraftFast(0);
    EXPECT_EQ(plane.velocity, Vector3(0, 2, 40));
    EXPECT_NEAR(s.scene.views[0].chasePosition.y, plane.placedAt.y - 2.5f, 1e-4f);
    EXPECT_EQ(plane.engineStarts, 2);
}

} // namespace
} // namespace vx::test
