#pragma once
// A propeller, helicopter main rotor or tail rotor, driven by an engine part
// of the same model. Its block follows the aerofoil block.
// TODO(#9): blade tables, propeller geometry, blade forces, disc switch, strike.

#include "aircraft/AerofoilPart.h"

namespace vx {

class CollisionModel;
class Mesh;

enum RotorKind : std::int32_t {
    ROTOR_FIXED_PITCH = 1,
    ROTOR_VARIABLE_PITCH = 2,
    ROTOR_COLLECTIVE_CYCLIC = 3,
};

class RotorPart : public AerofoilPart {
public:
    RotorPart();
    // The part's own mesh is deleted by the body part; the disc mesh here.
    ~RotorPart() override;

    int readPartBlock(std::istream& in, Renderer* renderer, FlyingModel* owningModel) override;
    int writePartBlock(std::ostream& out, bool withMesh) override;

    Mesh* discMesh = nullptr;
    Mesh* bladeMesh = nullptr;
    CollisionModel* discCollision = nullptr;
    CollisionModel* bladeCollision = nullptr;
    std::int32_t rotorKind = ROTOR_FIXED_PITCH;
    std::int32_t engineIndex = 0;
    float pitchMax = 7.0f, defaultPitchMax = 7.0f;
    float pitchMin = -3.0f, defaultPitchMin = -3.0f;
    float gearRatio = 1.0f;
    float precessionDamping = 0.001f, defaultPrecessionDamping = 0.001f;
    float precessionCoupling = 0, defaultPrecessionCoupling = 0;
    float reservedPrecession[4] = {0, 0, 0.25f, 0.25f};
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
    float variablePitchGain = 1.0f;
    float gyroGain = 1.0f, defaultGyroGain = 1.0f;
    float sideDragEffect = 0.02f, defaultSideDragEffect = 0.02f;
    float discAngle = 0;
    float rotorSpeed = 0;
    float reservedResponse[2] = {};
    float bladeDensity = 0.5f;
    float windAdj = 3.0f, defaultWindAdj = 3.0f;
    float stationPitch[10] = {};
    std::uint8_t headingHold = 0;
    std::uint8_t ductedFan = 0;
    std::uint8_t strikeProof = 0;
};

} // namespace vx
