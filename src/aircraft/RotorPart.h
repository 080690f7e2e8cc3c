#pragma once
// A propeller, helicopter main rotor or tail rotor. Its blades are lifting
// surfaces looked up in the aerofoil tables, sampled as four strips of ten
// elements that spin about the part's y axis (the shaft); an engine part of
// the same model drives it through a gear ratio and carries its load.

#include <iosfwd>
#include <memory>

#include "aircraft/AerofoilPart.h"

namespace vx {

class EnginePart;

enum RotorKind : int {
    ROTOR_FIXED_PITCH = 1,
    ROTOR_VARIABLE_PITCH = 2,
    ROTOR_COLLECTIVE_CYCLIC = 3,
};

class RotorPart : public AerofoilPart {
public:
    static constexpr int BLADES = 4;
    static constexpr int STATIONS = 10;
    // Above this rotor speed (rad/s) the disc mesh stands in for the blades.
    static constexpr float DISC_SPEED = 20.0f;
    // The tail rotor role: only it runs the gyro.
    static constexpr int ROLE_TAIL_ROTOR = 7;
    // The precession damping that keeps the damped rotation from flipping
    // at the highest shaft speed (1.2 times the engine's maximum).
    static constexpr float MAX_PRECESSION_DAMPING = 1.0f / 1.44f;

    RotorPart();
    ~RotorPart() override;

    void drawModel(Renderer* renderer) override;
    void cullByDistance(const Vector3& eye) override;
    void selectLod() override;
    BodyPart* cloneMirrored() override;
    void copyMirroredTo(BodyPart* other) override;
    void resetMotion() override;
    void checkJointStress() override;
    void aeroCoefficients(float& lift, float& drag, float& moment) override;
    void stepPart(float dt) override;
    void updateWorldMatrix() override;
    int readPartBlock(std::istream& in, Renderer* renderer, FlyingModel* owningModel) override;
    int writePartBlock(std::ostream& out, bool withMesh) override;
    void storeDefaults() override;
    void restoreDefaults() override;

    virtual void layoutBlades(float dihedral, float incidence, float sweepAngle);
    virtual void discRotation(Matrix& out);

    // The driving engine, or null when the engine index names no engine part.
    EnginePart* linkedEngine();
    void setPropGeometry(float diameterInches, float pitchInches);
    void computeRotorMass();
    void useDiscMesh();

    void applyBladeForces(EnginePart* engine, float dt);
    void applyBladeForcesCyclic(EnginePart* engine, float dt);
    void applyBladeTorque(const Vector3& force, float dt, int blade, EnginePart* engine);
    void applyTailGyro(EnginePart* engine, const Vector3& vr, const Vector3& spinVelocity);
    void updateBladePitch(int blade);
    void applyPrecession(EnginePart* engine);

    std::unique_ptr<Mesh> discMesh;
    Mesh* bladeMesh = nullptr;
    CollisionModel* discCollision = nullptr;
    CollisionModel* bladeCollision = nullptr;
    int rotorKind = ROTOR_FIXED_PITCH;
    int engineIndex = 0;
    float pitchMax = 7.0f, defaultPitchMax = 7.0f;
    float pitchMin = -3.0f, defaultPitchMin = -3.0f;
    float gearRatio = 1.0f;
    float precessionDamping = 0.001f, defaultPrecessionDamping = 0.001f;
    float precessionCoupling = 0, defaultPrecessionCoupling = 0;
    float reservedPrecession[2][2] = {{0, 0}, {0.25f, 0.25f}};
    float cyclicGain[2] = {7.0f, 7.0f};
    float defaultCyclicGain[2] = {7.0f, 7.0f};
    float tailPitch = 0;
    float gyroSensitivity = 4.0f, defaultGyroSensitivity = 4.0f;
    float bladePitch = 0;
    float reservedOffsetPitch[2] = {};
    float torqueFeedback = 0, defaultTorqueFeedback = 0;
    float reservedTorqueEffect[2] = {0.05f, 0.05f};
    float reservedBladeStiffness[2] = {1.0f, 1.0f};
    float spinDirection = 1.0f, defaultSpinDirection = 1.0f;
    float propDiameter = 10.0f, propPitch = 6.0f;
    float defaultPropDiameter = 10.0f, defaultPropPitch = 6.0f;
    Vector3 bladeNormals[BLADES] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    Vector3 bladeChords[BLADES];
    Vector3 bladeRadials[BLADES];
    Vector3 bladeMidPoints[BLADES];
    Vector3 holdDirection{0, 0, 1};
    float variablePitchGain = 1.0f;
    float gyroGain = 1.0f, defaultGyroGain = 1.0f;
    float sideDragEffect = 0.02f, defaultSideDragEffect = 0.02f;
    // Degrees, kept within one turn.
    float discAngle = 0;
    float rotorSpeed = 0;
    float reservedResponse[2] = {};
    float bladeDensity = 0.5f;
    float windAdj = 3.0f, defaultWindAdj = 3.0f;
    float stationPitch[STATIONS] = {};
    std::uint8_t headingHold = 0;
    std::uint8_t ductedFan = 0;
    std::uint8_t strikeProof = 0;
};

} // namespace vx
