#pragma once
// A power plant part. Piston, fixed-throttle and electric engines turn a
// shaft whose speed follows a torque balance against the load the rotors and
// propellers put on it (optionally through a free-wheel); rockets and
// turbines push the part along its own y axis.

#include <iosfwd>
#include <memory>

#include "aircraft/BodyPart.h"

namespace vx {

class FuelTankPart;
class ParticleEmitter;

enum EngineKind : int {
    ENGINE_PISTON = 1,
    ENGINE_FIXED_THROTTLE = 2,
    ENGINE_ELECTRIC = 3,
    ENGINE_ROCKET = 4,
    ENGINE_TURBINE = 5,
};

class EnginePart : public BodyPart {
public:
    static constexpr int CURVE_POINTS = 5;
    // Above this body speed only electric motors and rockets may be started.
    static constexpr float MAX_START_SPEED = 1.8f;

    EnginePart();
    ~EnginePart() override;

    BodyPart* cloneMirrored() override;
    void copyMirroredTo(BodyPart* other) override;
    void startSound() override;
    void loadSound(SoundDevice* device) override;
    void updateSound3D() override;
    void resetMotion() override;
    void checkJointStress() override;
    void stepPart(float dt) override;
    // 99999 also for a horsepower or maximum RPM that is not positive: the
    // dynamics divide by both.
    int readPartBlock(std::istream& in, Renderer* renderer, FlyingModel* owningModel) override;
    int writePartBlock(std::ostream& out, bool withMesh) override;
    void storeDefaults() override;
    void restoreDefaults() override;

    virtual void recalculateEngine();
    virtual void startEngine();
    virtual void checkEngineStop();
    virtual float throttle();

    void deriveEngine(float horsepower, float rpm);
    float engineSpeedPercent() const;
    float shaftSpeedPercent() const;
    void addShaftLoad(float torque, float dt, float inertia);
    void flipKillSwitch() { killSwitch = !killSwitch; }
    float powerCurveAt(float omega) const;
    // The tank the engine names, or null when that part is no fuel tank.
    FuelTankPart* linkedTank();
    void updateEngineDynamics(float dt, float t);

    int kind = ENGINE_PISTON;
    float maxRpm = 18000.0f, defaultMaxRpm = 18000.0f;
    float power = 1.0f, defaultPower = 1.0f;
    float fuelFactor = 1.0f, defaultFuelFactor = 1.0f;
    int tankIndex = 0;
    float idleRpm = 2000.0f;
    float fixedThrottle = 1.0f;
    float idleThrottle = 0.1f, defaultIdleThrottle = 0.1f;
    float rocketThrust = 1.0f, defaultRocketThrust = 1.0f;
    float turbineThrust = 5.9f, defaultTurbineThrust = 5.9f;
    float spoolTime = 3.0f, defaultSpoolTime = 3.0f;
    float reservedA = 10.0f, reservedB = 0.5f;
    float torqueFactors[CURVE_POINTS] = {0.5f, 0.8f, 0.95f, 1.0f, 0.8f};
    float defaultTorqueFactors[CURVE_POINTS] = {0.5f, 0.8f, 0.95f, 1.0f, 0.8f};

    float powerKw = 0.7457f;
    float maxOmega = 18000.0f * 6.2831855f / 60.0f;
    float idleOmega = 2000.0f * 6.2831855f / 60.0f;
    float engineInertia = 0.0002f;

    float engineOmega = 0;
    float shaftOmega = 0;
    float loadTorque = 0;
    float loadInertia = 0.0005f;
    bool running = false;
    bool killSwitch = false;
    // What this step's rotors blew backwards; the model sums it for every part.
    Vector3 propWashAccumulator;

    bool smokeOn = true;
    float smokeScale = 0.1f, smokeRate = 0.5f, smokeAge = 0.5f, smokeDamping = 0.005f;
    float smokeCone = 1.0f, smokeVel = 10.0f, smokeFade = 0.1f;
    Vector3 exhaustPosition;
    Vector3 exhaustDirection{0, 0, -1};
    Vector3 exhaustDirectionLocal{0, 0, -1};
    // Made by the reader when smoke is on; emits only when the running engine asks.
    std::unique_ptr<ParticleEmitter> emitter;

    bool clutch = false;
    bool bearing = false;

private:
    void stepRocket(float dt);
    void stepTurbine(float dt, float t);
    void emitSmoke(float t);
    void stopRunning();
};

} // namespace vx
