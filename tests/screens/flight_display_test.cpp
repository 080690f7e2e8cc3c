// Instrument geometry and the key-action rules that need no screen.

#include <gtest/gtest.h>

#include <cmath>

#include "screens/FlightDisplay.h"
#include "screens/FlightKeys.h"
#include "world/Cameras.h"

using namespace vx;

namespace {

constexpr float DEG = 3.14159265f / 180.0f;

// A body turned by pitch (nose up positive) and roll (right wing down
// positive) about its own axes, upright before.
Matrix attitude(float pitchDegrees, float rollDegrees, float headingDegrees = 0)
{
    // Row vectors: roll about z, then pitch about x, then heading about y.
    const Matrix roll = matrixRotationZ(-rollDegrees * DEG);
    const Matrix pitch = matrixRotationX(-pitchDegrees * DEG);
    return matrixMultiply(matrixMultiply(roll, pitch), matrixRotationY(headingDegrees * DEG));
}

} // namespace

TEST(Dials, PitchAndRollReadAsTheDialsShowThem)
{
    struct Case {
        float pitch, roll, heading;
        float pitchDial, rollDial;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0},        {10, 0, 0, 350, 0},    {-10, 0, 0, 10, 0},
        {10, 0, 135, 350, 0},   {0, 30, 0, 0, 30},     {0, -30, 0, 0, 330},
        {45, 0, -60, 315, 0},   {-80, 0, 0, 80, 0},
    };
    for (const Case& c : cases) {
        const Matrix world = attitude(c.pitch, c.roll, c.heading);
        EXPECT_NEAR(bodyPitchDegrees(world), c.pitchDial, 0.01f) << "pitch " << c.pitch << " heading " << c.heading;
        EXPECT_NEAR(bodyRollDegrees(world), c.rollDial, 0.01f) << "roll " << c.roll;
    }
    // Upside down and level the dials read from 180.
    const Matrix inverted = attitude(0, 180);
    EXPECT_NEAR(bodyPitchDegrees(inverted), 180.0f, 0.01f);
    // Inverted with the nose 10 degrees above the horizon.
    const Matrix invertedNoseUp = matrixMultiply(matrixRotationZ(3.14159265f), matrixRotationX(-10 * DEG));
    EXPECT_NEAR(bodyPitchDegrees(invertedNoseUp), 190.0f, 0.01f);
}

TEST(WindArrow, SizeFollowsTheWindAndRotationTheViewHeading)
{
    const Vector3 north(0, 0, 1);
    // Speeds below 5 and above 15 are held there; 0.02 to 0.09 in between.
    struct Case {
        float speed, size;
    };
    for (const Case& c : {Case{0, 0.0433333f}, Case{5, 0.0433333f}, Case{10, 0.0666667f}, Case{15, 0.09f},
                          Case{40, 0.09f}}) {
        const WindArrowPlacement p = windArrowPlacement(north, 0, c.speed, 0.05f, 0.9f, 0.09f);
        EXPECT_NEAR(p.size, c.size, 1e-5f) << "speed " << c.speed;
        // Centred on the given point.
        EXPECT_NEAR(p.x + p.size / 2, 0.05f, 1e-6f);
        EXPECT_NEAR(p.y + p.size / 2, 0.9f, 1e-6f);
    }
    const float pi = 3.14159265f;
    struct Turn {
        Vector3 view;
        float direction, rotation;
    };
    const Turn turns[] = {
        {{0, 0, 1}, 0, pi},
        {{0, 0, 1}, 90, pi + pi / 2},
        // Looking east (x > 0) turns the arrow the other way from looking west.
        {{1, 0, 0}, 0, pi - pi / 2},
        {{-1, 0, 0}, 0, pi + pi / 2},
        {{0, 0, -1}, 0, 2 * pi},
        // The camera's pitch does not matter.
        {{0, -5, 1}, 0, pi},
    };
    for (const Turn& t : turns) {
        const WindArrowPlacement p = windArrowPlacement(t.view, t.direction, 10, 0.05f, 0.9f, 0.09f);
        EXPECT_NEAR(p.rotation, t.rotation, 1e-5f) << t.view.x << "," << t.view.z << " dir " << t.direction;
    }
    // Straight down there is no heading: the result is still a number.
    EXPECT_TRUE(std::isfinite(windArrowPlacement({0, -1, 0}, 0, 10, 0.05f, 0.9f, 0.09f).rotation));
}

TEST(RangeIndicator, BlinksFasterTowardsTheLimit)
{
    const float r2 = 10000.0f;
    EXPECT_FALSE(nearRangeLimit(0.64f * r2, r2));
    EXPECT_TRUE(nearRangeLimit(0.65f * r2, r2));
    EXPECT_FALSE(nearRangeLimit(1e9f, 0));
    EXPECT_EQ(rangeIconFrameMs(0.64f * r2, r2), 3600);
    // A sixteenth of the way: sqrt(sqrt(1/16)) = 0.5.
    EXPECT_EQ(rangeIconFrameMs(0.64f * r2 + 0.36f * r2 / 16, r2), 1800);
    EXPECT_EQ(rangeIconFrameMs(r2, r2), 0);
}

TEST(IntroText, SlidesInThenSinksToTheStatusLine)
{
    EXPECT_FLOAT_EQ(introPlacement(0).x, -1.0f);
    EXPECT_NEAR(introPlacement(750).x, -0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(introPlacement(1500).x, 0.0f);
    EXPECT_FLOAT_EQ(introPlacement(4000).y, 0.3f);
    EXPECT_NEAR(introPlacement(7000).y, 0.95f, 1e-5f);
    EXPECT_FLOAT_EQ(introPlacement(6000).x, 0.0f);
}

TEST(FlightKeys, FieldOfViewNeverLeavesTheZoomLimits)
{
    EXPECT_FLOAT_EQ(standFieldOfView(100), 3.14159265f / 10.0f);
    // 0 or less would divide by zero; held to the zoom limits instead.
    EXPECT_FLOAT_EQ(standFieldOfView(0), standFieldOfView(MIN_FOV_SETTING));
    EXPECT_FLOAT_EQ(standFieldOfView(-40), standFieldOfView(MIN_FOV_SETTING));
    EXPECT_FLOAT_EQ(standFieldOfView(1000), standFieldOfView(MAX_FOV_SETTING));
    EXPECT_TRUE(std::isfinite(standFieldOfView(0)));
    // Views are taken modulo 4; a negative stored view too.
    EXPECT_EQ(cameraModeOf(5), CAMERA_STAND_ZOOM);
    EXPECT_EQ(cameraModeOf(-1), CAMERA_TAIL);
    EXPECT_EQ(viewNameText(CAMERA_STAND), 345);
    EXPECT_EQ(viewNameText(CAMERA_TAIL), 348);
}

TEST(FlightKeys, RestartRules)
{
    struct Case {
        bool pressed, autoRestarts;
        int outOfRange, crash;
        bool restart;
    };
    const Case cases[] = {
        {true, false, 0, 0, true},       // the key restarts even with automatic restarts off
        {false, true, 0, 0, false},      {false, true, 10000, 0, false}, {false, true, 10001, 0, true},
        {false, true, 0, 5000, false},   {false, true, 0, 5001, true},   {false, false, 20000, 9000, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(restartDue(c.pressed, c.autoRestarts, c.outOfRange, c.crash), c.restart)
            << c.pressed << c.autoRestarts << " " << c.outOfRange << " " << c.crash;
}

TEST(FlightKeys, SavedStartKeepsALevelHeading)
{
    Vector3 h = savedStartHeading(matrixRotationY(90 * DEG));
    EXPECT_NEAR(h.x, 1, 1e-5f);
    EXPECT_NEAR(h.z, 0, 1e-5f);
    EXPECT_EQ(h.y, 0);
    // Nose 30 degrees up: the flattened heading of the unit forward axis.
    h = savedStartHeading(attitude(30, 0));
    EXPECT_NEAR(h.z, std::cos(30 * DEG), 1e-5f);
    // Nose straight up or down: no heading to keep, the start faces +z.
    for (float pitch : {90.0f, -90.0f}) {
        h = savedStartHeading(attitude(pitch, 0, 70));
        EXPECT_EQ(h.x, 0);
        EXPECT_EQ(h.z, 1);
    }
}
