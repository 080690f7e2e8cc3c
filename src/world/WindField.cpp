/*
 * Computes the wind, thermal lift and air density at a point of the scene. updateGusts advances
 * two random vectors in time, which baseWindAt adds to a steady wind bent along the terrain;
 * windAt then adds the lift of the thermals. The setters turn percentages, degrees and mph into
 * the factors used here. The queries are const, so gusts change only through updateGusts and
 * resetWind.
 */
#include "world/WindField.h"

#include <algorithm>
#include <cmath>

#include "host/math/Math.h"
#include "host/random/Random.h"
#include "world/GroundModel.h"

namespace vx {

WindField::WindField() { resetWind(); }

WindField::~WindField() = default;

void WindField::resetWind()
{
    strength = 0;
    direction = Vector3(0, 0, 1);
    variability = 0;
    turbulence = 0;
    gradient = 20;
    falloff = 100;
    pressure = 1;
    thermalStrength = 1;
    gustVector = Vector3();
    turbulenceVector = Vector3();
    gustPeriod = turbulencePeriod = 0;
    gustTimeLeft = turbulenceTimeLeft = 0;
    gustRate = Vector3();
    turbulenceRate = Vector3();
}

void WindField::setWindStrength(float mph) { strength = mph * 0.4464285671710968f; }

void WindField::setWindDirection(float degrees)
{
    const float a = degrees * PI / 180.0f;
    // Points to where the wind comes from: 90 degrees gives +x, and baseWindAt then blows towards
    // -x.
    direction = Vector3(std::sin(a), 0, std::cos(a));
}

void WindField::setVariability(float percent) { variability = percent * 0.01f; }
void WindField::setTurbulence(float percent) { turbulence = percent * 0.01f; }
void WindField::setGradient(float percent) { gradient = percent * 0.01f; }
void WindField::setPressure(float millibars) { pressure = millibars * 0.001f; }

void WindField::setFalloff(float metres)
{
    // NaN takes the lower bound as well.
    falloff = metres >= MIN_FALLOFF ? std::min(metres, MAX_FALLOFF) : MIN_FALLOFF;
}

void WindField::updateGusts(float dt)
{
    if (variability > 0) {
        if (gustTimeLeft <= 0) {
            // Both timers begin together, and this step only draws the new gust. Each axis gets
            // its own random share of the direction, so a wind along z has no gust in x.
            gustPeriod = gustTimeLeft = randomUnit() * 4 + 1;
            const float rx = randomUnit();
            const float rz = randomUnit();
            gustRate = Vector3((2 * rx - 1) * direction.x * variability, 0, (2 * rz - 1) * direction.z * variability);
            gustVector.x = gustVector.z = 0;
        } else {
            // The gust grows for half the period and shrinks for the other half, so gustRate is
            // the peak it reaches. With a period of 4 and dt 0.1, k is 0.05: about 20 steps up and
            // 20 down. Clearing the vector at the next draw removes what uneven steps leave over.
            const float k = dt / (gustPeriod / 2);
            const float sign = gustTimeLeft > gustPeriod / 2 ? 1.0f : -1.0f;
            gustVector.x += sign * k * gustRate.x;
            gustVector.z += sign * k * gustRate.z;
            gustTimeLeft -= dt;
        }
    }
    if (turbulence > 0) {
        if (turbulenceTimeLeft <= 0) {
            turbulencePeriod = turbulenceTimeLeft = randomUnit() * 0.5f + 0.25f;
            const float rx = randomUnit();
            const float ry = randomUnit();
            const float rz = randomUnit();
            turbulenceRate = Vector3((rx - 0.5f) * turbulence * 0.5f, (ry - 0.5f) * turbulence * 0.5f,
                                     (rz - 0.5f) * turbulence * 0.5f);
            turbulenceVector = Vector3();
        } else {
            const float k = dt / (turbulencePeriod / 2);
            const float sign = turbulenceTimeLeft > turbulencePeriod / 2 ? 1.0f : -1.0f;
            turbulenceVector += turbulenceRate * (sign * k);
            turbulenceTimeLeft -= dt;
        }
    }
}

Vector3 WindField::baseWindAt(float x, float y, float z) const
{
    Vector3 n(0, 1, 0);
    float h = y;
    if (groundModel) {
        const float water = waterLevelAt ? waterLevelAt(x, z) : 0.0f;
        h = y - std::max(groundModel->heightAt(x, z), water);
        groundModel->normalAt(n, x, z);
    }

    // The part of the direction that lies in the surface, reversed: the wind
    // blows away from where it comes from and follows the slope.
    Vector3 w = vector3Cross(vector3Cross(direction, n), n);
    const float fade = std::max(0.0f, 1 - h / falloff);
    // Fades the slope's vertical part with height: at 25 above the surface and a falloff of 100,
    // 0.75 of it remains. Below the surface fade exceeds 1, hence the test.
    if (h > 0)
        w.y *= fade;
    w = vector3Normalize(w);

    float s = 1;
    if (n.y < 1) {
        const Vector3 downhill = vector3Normalize(Vector3(n.x, 0, n.z));
        // The normal's horizontal part points downhill. A slope facing the wind speeds it up and a
        // lee slope slows it: at the surface with n.y = 0.8, s is 1.6 straight into the wind and
        // 0.4 behind. On level ground there is no downhill to normalise.
        s = 1 + 0.75f * std::min(4 * (1 - n.y), 1.0f) * vector3Dot(downhill, direction) * fade;
    }

    float g;
    // Friction near the surface: a gradient of 0.4 gives 0.7 at half a unit up. Higher up the wind
    // gains slowly, 1.25 at 50 with a falloff of 100, up to the cap of 1.5.
    if (h < 1)
        g = gradient + (1 - gradient) * h;
    else if (h == 1)
        g = 1;
    else
        g = 1 + 0.5f * h / falloff;
    g = std::clamp(g, 0.0f, 1.5f);

    // Gusts and turbulence are scaled with the wind, so they vanish when strength is 0.
    return (w + gustVector + turbulenceVector) * (g * strength * s);
}

Vector3 WindField::thermalLiftAt(float x, float y, float z) const
{
    Vector3 lift;
    for (int i = 0; i < thermalCount; ++i) {
        const ThermalRecord& th = thermals[i];
        // Strict bounds also rule out a thermal without height, which would divide by zero below.
        if (!(th.bottomY < y && y < th.topY))
            continue;
        const float t = (y - th.bottomY) / (th.topY - th.bottomY);
        const Vector3 bottom(th.bottomX, th.bottomY, th.bottomZ);
        const Vector3 top(th.topX, th.topY, th.topZ);
        const Vector3 centre = bottom + (top - bottom) * t;
        const float rt = th.bottomRadius + (th.topRadius - th.bottomRadius) * t;
        const float rtSq = rt * rt;
        const float q = vector3LengthSq(Vector3(x, y, z) - centre);
        if (q < rtSq) {
            const float f = (rtSq - q) / rtSq;
            // Full lift over most of the circle, then a ramp to 0 at its rim: at 95% of the
            // squared radius f is 0.05 and the factor 0.5. Where thermals overlap, the last in the
            // array sets the lift; they are not summed.
            const float factor = f > 0.1f ? 1.0f : std::clamp(f * 10, 0.0f, 1.0f);
            lift = Vector3(0, 3 * thermalStrength * factor, 0);
        }
    }
    return lift;
}

Vector3 WindField::windAt(float x, float y, float z) const { return baseWindAt(x, y, z) + thermalLiftAt(x, y, z); }

float WindField::densityFactorAt(float x, float y, float z) const
{
    const float gh = groundModel ? groundModel->heightAt(x, z) : 0.0f;
    // Air counts as denser within 1 of the ground: with pressure 1 the factor is 1.25 halfway and
    // 1.5 on the ground. Tested first, so it also holds on terrain above 500.
    if (y < gh + 1)
        return std::min(1.5f, pressure + 0.5f * (gh + 1 - y));
    if (y < 500)
        return pressure;
    // Thins out linearly with absolute height, half the pressure at 650 and none from 800 up.
    return pressure * std::max(0.0f, 1 - (y - 500) / 300);
}

} // namespace vx
