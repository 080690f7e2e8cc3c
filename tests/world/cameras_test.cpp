// The pilots' cameras: look limits, stand zoom, chase and tail cameras.

#include <gtest/gtest.h>

#include <cmath>

#include "SceneTestBodies.h"
#include "host/math/Math.h"
#include "world/Cameras.h"
#include "world/Scene.h"

namespace vx::test {
namespace {

float elevationOf(const Vector3& d) { return std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)); }

TEST(Cameras, HighTargetsAreLoweredByAtMostFourTenthsOfTheLimit)
{
    const Vector3 eye(1, 2, 3);
    const float limit = PI / 4;
    const struct {
        Vector3 offset;
        float elevation;
    } cases[] = {
        {{10, 10, 0}, PI / 4 - 0.4f * limit},  // 45 degrees up: seen 18 degrees lower
        {{0, 1, 20}, std::atan2(1.0f, 20.0f) - std::atan2(1.0f, 20.0f)},  // below the cap: to the horizon
        {{0, 10, 0}, PI / 2 - 0.4f * limit},   // straight above has no horizontal of its own
    };
    for (const auto& c : cases) {
        Vector3 target = eye + c.offset;
        lowerLookElevation(eye, target, limit);
        const Vector3 d = target - eye;
        EXPECT_FALSE(std::isnan(d.x) || std::isnan(d.y) || std::isnan(d.z));
        EXPECT_NEAR(elevationOf(d), c.elevation, 1e-4f);
        EXPECT_NEAR(vector3Length(d), vector3Length(c.offset), 1e-4f) << "turned, not shortened";
    }
    Vector3 low = eye + Vector3(3, -1, 0);
    lowerLookElevation(eye, low, limit);
    EXPECT_EQ(low, eye + Vector3(3, -1, 0)) << "a target below the eye is left alone";
}

TEST(Cameras, StandZoomStaysHalfTheZoomFromADistantAircraft)
{
    const Vector3 stand(0, 1.7f, 0);
    const Vector3 far = standZoomEye(stand, Vector3(0, 1.7f, 100), 20);
    EXPECT_NEAR(far.z, 90, 1e-4f) << "10 m from the aircraft on the line towards the pilot";
    EXPECT_NEAR(far.x, 0, 1e-6f);
    const Vector3 near = standZoomEye(stand, Vector3(0, 1.7f, 16), 20);
    EXPECT_NEAR(near.z, 8, 1e-5f) << "halfway while within the zoom";
    EXPECT_EQ(standZoomEye(stand, stand, 20), stand);
}

TEST(Cameras, ChaseClosesALargerShareOfALargerGapButNeverOvershoots)
{
    const struct {
        float gap, after;
    } cases[] = {{1, 0.99f}, {10, 9}, {50, 25}, {100, 0}, {150, 0}};
    for (const auto& c : cases) {
        Vector3 position, gap;
        stepChaseCamera(position, gap, Vector3(c.gap, 0, 0), 100);
        EXPECT_NEAR(c.gap - position.x, c.after, 1e-4f) << "gap " << c.gap;
        EXPECT_EQ(gap, Vector3(c.gap, 0, 0));
    }
}

struct CameraScene {
    Scene scene{0, SceneSetup()};
    TestAircraft* aircraft;
    TestBox* part;

    CameraScene()
    {
        scene.groundModel = flatGround(500, 3);
        aircraft = scene.createFlyingModel<TestAircraft>();
        part = new TestBox(Vector3(0.5f, 0.25f, 1), 1, Vector3(), aircraft);
        part->shadowSize = 2;
        aircraft->parts.push_back(part);
        part->scene = &scene;
        scene.addObject(part);
        scene.pilotCount = 1;
        StartPosition start;
        start.directionZ = 1;
        start.flag = 1;
        scene.addStartPosition(start, 0);
    }
    void flyTo(const Vector3& p)
    {
        dBodySetPosition(part->bodyId, p.x, p.y, p.z);
        part->updateWorldMatrix();
    }
};

TEST(Cameras, EveryModeIsComputedEveryStep)
{
    CameraScene s;
    s.flyTo(Vector3(0, 80, 50));
    s.scene.updateCameras();
    const PilotView& v = s.scene.views[0];
    // The stand is 10 m behind the start, 1.7 m above the ground.
    EXPECT_EQ(v.cameraEye[CAMERA_STAND], Vector3(0, 4.7f, -10));
    EXPECT_EQ(v.cameraAt[CAMERA_STAND_ZOOM], Vector3(0, 80, 50));
    EXPECT_NEAR(vector3Length(v.cameraEye[CAMERA_STAND_ZOOM] - Vector3(0, 80, 50)), 10, 1e-3f);
    // Tail: three shadow sizes behind the nose, rolling with the aircraft.
    EXPECT_EQ(v.cameraEye[CAMERA_TAIL], Vector3(0, 80, 44));
    for (int m = 0; m < CAMERA_MODE_COUNT; ++m) {
        EXPECT_NEAR(vector3Length(v.cameraDirection[m]), 1, 1e-5f);
        EXPECT_GE(v.cameraEye[m].y, 3 + 1.7f - 1e-5f) << "mode " << m << " below the ground";
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_FALSE(std::isnan(v.viewMatrices[m].m[r][c]));
    }
    const float pitch = elevationOf(v.cameraAt[CAMERA_STAND] - v.cameraEye[CAMERA_STAND]);
    // 51 degrees up is seen 18 degrees lower.
    EXPECT_NEAR(pitch, elevationOf(Vector3(0, 80, 50) - Vector3(0, 4.7f, -10)) - 0.4f * PI / 4, 1e-4f);
}

TEST(Cameras, ChaseCameraTrailsBehindAndStaysAboveTheGround)
{
    CameraScene s;
    s.scene.resetAircraft(0);
    s.flyTo(Vector3(0, 3.5f, 0));
    for (int step = 0; step < 2000; ++step)
        s.scene.updateCameras();
    const PilotView& v = s.scene.views[0];
    // Settles at shadow size x 10 x 0.5 = 10 m behind the aircraft.
    EXPECT_NEAR(v.chasePosition.z, -10, 0.05f);
    EXPECT_GE(v.cameraEye[CAMERA_CHASE].y, 4.7f - 1e-5f);
}

TEST(Cameras, CycleGoesRoundTheFourModes)
{
    Scene scene(0, SceneSetup());
    EXPECT_EQ(scene.views[0].cameraMode, CAMERA_TAIL);
    scene.cycleCamera(0);
    EXPECT_EQ(scene.views[0].cameraMode, CAMERA_STAND);
    scene.cycleCamera(0);
    EXPECT_EQ(scene.views[0].cameraMode, CAMERA_STAND_ZOOM);
}

} // namespace
} // namespace vx::test

namespace vx {
namespace {

// The stand camera of a photographic landscape looks no higher or lower than
// the panorama's photographs reach: from -36 to 54 degrees with a view 40.5
// degrees high, the look's pitch stays within -15.75 to 33.75.
TEST(PanoramaPitch, LookHeldWithinThePhotographs)
{
    const float view = 40.5f * PI / 180;
    struct Case {
        const char* name;
        Vector3 at;
        float lowest, highest, pitch;
    };
    const float r = PI / 180;
    const Case cases[] = {
        {"level", {0, 0, 10}, -36, 54, 0},
        {"within", {0, 10 * std::tan(30 * r), 10}, -36, 54, 30},
        {"too high", {0, 20, 10}, -36, 54, 33.75f},
        {"too low", {10, -8, 0}, -36, 54, -15.75f},
        {"straight down", {0, -5, 0}, -36, 54, -15.75f},
        {"straight up", {0, 5, 0}, -36, 54, 33.75f},
        // Photographs shorter than the view: the upper bound wins, whatever the look.
        {"short photographs, level", {0, 0, 10}, -10, 10, -10.25f},
        {"short photographs, low", {0, -10, 10}, -10, 10, -10.25f},
        {"short photographs, high", {0, 10, 10}, -10, 10, -10.25f},
    };
    const Vector3 eye(3, 1.7f, -2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vector3 at = eye + c.at;
        clampPanoramaPitch(eye, at, c.lowest, c.highest, view);
        const Vector3 d = at - eye;
        EXPECT_NEAR(vector3Length(d), vector3Length(c.at), 1e-3f) << "the look keeps its length";
        EXPECT_NEAR(std::asin(d.y / vector3Length(d)) / r, c.pitch, 1e-3f);
        // And its heading, where it has one.
        if (c.at.x != 0 || c.at.z != 0)
            EXPECT_NEAR(std::atan2(d.x, d.z), std::atan2(c.at.x, c.at.z), 1e-4f);
    }
}

} // namespace
} // namespace vx
