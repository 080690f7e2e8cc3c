#pragma once
// A power plant part: piston engine, fixed-throttle engine, electric motor,
// rocket or turbine, fed from a fuel tank part named by index. Its block
// follows the body block.
// TODO(#9): engine dynamics, fuel burn, smoke, start rules and engine sound.

#include "aircraft/BodyPart.h"

namespace vx {

enum EngineKind : std::int32_t {
    ENGINE_PISTON = 1,
    ENGINE_FIXED_THROTTLE = 2,
    ENGINE_ELECTRIC = 3,
    ENGINE_ROCKET = 4,
    ENGINE_TURBINE = 5,
};

class EnginePart : public BodyPart {
public:
    EnginePart();
    ~EnginePart() override;

    int readPartBlock(std::istream& in, Renderer* renderer, FlyingModel* owningModel) override;
    int writePartBlock(std::ostream& out, bool withMesh) override;

    virtual void startEngine();
    // Stops the engine unless its throttle servo has failed; an empty tank stops it regardless.
    virtual void checkEngineStop();

    float engineSpeedPercent() const;
    float shaftSpeedPercent() const;
    void flipKillSwitch();

    std::int32_t kind = ENGINE_PISTON;
    float maxRpm = 18000.0f, defaultMaxRpm = 18000.0f;
    float horsepower = 1.0f, defaultHorsepower = 1.0f;
    float fuelFactor = 1.0f, defaultFuelFactor = 1.0f;
    std::int32_t tankIndex = 0;
    float idleRpm = 2000.0f;
    float fixedThrottle = 1.0f;
    float idleThrottle = 0.1f, defaultIdleThrottle = 0.1f;
    float rocketThrust = 1.0f, defaultRocketThrust = 1.0f;
    float turbineThrust = 5.9f, defaultTurbineThrust = 5.9f;
    float spoolTime = 3.0f, defaultSpoolTime = 3.0f;
    float reservedFloats[2] = {10.0f, 0.5f};
    float torqueFactors[5] = {0.5f, 0.8f, 0.95f, 1.0f, 0.8f};
    float defaultTorqueFactors[5] = {0.5f, 0.8f, 0.95f, 1.0f, 0.8f};
    float powerKw = 0.7457f;
    float maxOmega = 0;
    float idleOmega = 0;
    float engineInertia = 0.0002f;
    float engineOmega = 0;
    float shaftOmega = 0;
    float loadTorque = 0;
    float loadInertia = 0.0005f;
    bool running = false;
    bool killSwitch = false;
    Vector3 propWashAccumulator;
    bool smokeOn = true;
    float smokeScale = 0.1f, smokeRate = 0.5f, smokeAge = 0.5f, smokeDamping = 0.005f;
    float smokeCone = 1.0f, smokeVel = 10.0f, smokeFade = 0.1f;
    Vector3 exhaustPosition;
    Vector3 exhaustDirection{0, 0, -1};
    Vector3 exhaustDirectionLocal{0, 0, -1};
    bool clutch = false;
    bool bearing = false;
};

} // namespace vx
