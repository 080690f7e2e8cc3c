#pragma once
// The scene's moving air: a wind that follows the ground's slope, weakens near
// the ground and grows with height, varies in gusts and turbulence, and rises
// inside the thermal cones.

#include <functional>

#include "host/math/Vector.h"
#include "world/ThermalRecord.h"

namespace vx {

class GroundModel;

class WindField {
public:
    // The range of heights the wind page offers for the fall-off.
    static constexpr float MIN_FALLOFF = 20.0f;
    static constexpr float MAX_FALLOFF = 300.0f;

    WindField();
    virtual ~WindField();

    void resetWind();
    void setWindStrength(float mph);
    // Degrees; the wind comes from (sin a, 0, cos a).
    void setWindDirection(float degrees);
    void setVariability(float percent);
    void setTurbulence(float percent);
    void setGradient(float percent);
    // Metres, held to the wind page's range: a stored 0 would divide by zero.
    void setFalloff(float metres);
    void setPressure(float millibars);

    // Once per physics step.
    void updateGusts(float dt);

    Vector3 windAt(float x, float y, float z) const;
    Vector3 windAtPoint(const Vector3& point) const { return windAt(point.x, point.y, point.z); }
    Vector3 baseWindAt(float x, float y, float z) const;
    Vector3 thermalLiftAt(float x, float y, float z) const;
    // Times 1.225 gives the air density in kg/m3.
    float densityFactorAt(float x, float y, float z) const;

    // What the wind reads of its scene, set by the scene: without a ground
    // model the ground is flat at y = 0; the water level query gives the
    // level of the water at (x, z), 0 where there is none (empty: no water).
    const GroundModel* groundModel = nullptr;
    std::function<float(float x, float z)> waterLevelAt;
    const ThermalRecord* thermals = nullptr;
    int thermalCount = 0;

    float strength;
    Vector3 direction;
    float variability;
    float turbulence;
    float gradient;
    float falloff;
    float pressure;
    float thermalStrength;
    Vector3 gustVector;
    Vector3 turbulenceVector;
    float gustPeriod, turbulencePeriod;
    float gustTimeLeft, turbulenceTimeLeft;
    Vector3 gustRate;
    Vector3 turbulenceRate;
};

} // namespace vx
