/*
 * Computes instrument angles and screen placements purely from the arguments, keeping nothing
 * between calls. Pitch and roll share dialAngle() and differ only in the body axis they pass, z or
 * x.
 */
#include "screens/FlightDisplay.h"

#include <algorithm>
#include <cmath>

#include "platform/VectorHelpers.h"

namespace vx {

namespace {

constexpr float DEGREES_PER_RADIAN = 57.295776f;

// Measures the axis against its own horizontal projection, then unfolds the result to a full
// circle. Upright with the nose 10 degrees up gives 10, then 360 - 10 = 350. Upside down with the
// nose 30 up gives 180 - 30 = 150, then 210.
float dialAngle(const Matrix& world, const Vector3& axis)
{
    Vector3 up = vector3TransformNormal(Vector3(0, 1, 0), world);
    Vector3 a = vector3TransformNormal(axis, world);
    vec3NormalizeSnap(up);
    vec3NormalizeSnap(a);
    Vector3 h(a.x, 0, a.z);
    vec3NormalizeSnap(h);
    // Rounding can push the dot product just past 1, where acos would return NaN.
    float angle = std::acos(std::clamp(vector3Dot(h, a), -1.0f, 1.0f)) * DEGREES_PER_RADIAN;
    if (up.y < 0)
        angle = 180.0f - angle;
    if (a.y > 0)
        angle = 360.0f - angle;
    return angle;
}

} // namespace

float bodyPitchDegrees(const Matrix& world) { return dialAngle(world, Vector3(0, 0, 1)); }

float bodyRollDegrees(const Matrix& world) { return dialAngle(world, Vector3(1, 0, 0)); }

WindArrowPlacement windArrowPlacement(const Vector3& viewDirection, float directionDegrees, float windSpeed,
                                      float x, float y, float maximumSize)
{
    Vector3 v(viewDirection.x, 0, viewDirection.z);
    vec3NormalizeSnap(v);
    float a = std::acos(std::clamp(vector3Dot(Vector3(0, 0, 1), v), -1.0f, 1.0f));
    // acos yields only 0 to pi, so the sign of x tells left from right.
    if (v.x > 0)
        a = -a;
    WindArrowPlacement placement;
    placement.rotation = directionDegrees * 0.017453292f + a + 3.14159265f;
    const float s = std::clamp(windSpeed, 5.0f, 15.0f);
    placement.size = (maximumSize - 0.02f) * s * 0.06666667f + 0.02f;
    placement.x = x - placement.size / 2;
    placement.y = y - placement.size / 2;
    return placement;
}

// With rangeSquared 100 and distanceSquared 82, inner is 64, share is 0.5, its fourth root about
// 0.841, and the result 572 ms. rangeSquared must be above zero, as nearRangeLimit() tests, or the
// divisor is zero.
int rangeIconFrameMs(float distanceSquared, float rangeSquared)
{
    const float inner = 0.64f * rangeSquared;
    const float share = std::clamp((distanceSquared - inner) / (rangeSquared - inner), 0.0f, 1.0f);
    return int((1.0f - std::sqrt(std::sqrt(share))) * 3600.0f);
}

IntroPlacement introPlacement(int flightClock)
{
    IntroPlacement placement;
    // x runs from -1 at time 0 through -0.5 at 750 to 0 at 1500, where min() holds it.
    placement.x = std::min(float(flightClock) * 0.00066666666f - 1.0f, 0.0f);
    placement.y = 0.3f;
    // At 7000 the line has sunk by 0.65 to 0.95. Nothing caps y, so later times place it lower
    // still.
    if (flightClock > 4000)
        placement.y = 0.3f + float(flightClock - 4000) * 0.00033333333f * 0.65f;
    return placement;
}

} // namespace vx
