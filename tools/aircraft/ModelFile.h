#pragma once
// The description of one shipped aircraft and the writer of its ".zqm" model
// file. Each part carries the values of its block; the writer puts them in
// the order the reader takes them, integers as integers.

#include "host/math/Vector.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace vxtools {

using vx::Vector3;

enum PartKind { BODY = 1, AEROFOIL = 2, ENGINE = 3, ROTOR = 4, FUEL_TANK = 5 };

struct WingValues {
    float span = 1, rootChord = 0.5f, tipChord = 0.5f;
    float liftGain = 0.3f;
    // Lift and drag coefficients at the nine table angles.
    std::array<float, 9> lift{0, -1, -1, -1.1f, 0, 1.1f, 1, 1, 0};
    std::array<float, 9> drag{2.0f, 1.0f, 0.2f, 0.02f, 0.012f, 0.02f, 0.2f, 1.0f, 2.0f};
    std::array<float, 9> angle{-90, -45, -24, -10, 0, 10, 24, 45, 90};
};

struct EngineValues {
    int kind = 1;
    float maxRpm = 14000, horsepower = 0.5f;
    int tankIndex = 0;
    float fixedThrottle = 1, idleThrottle = 0.1f;
    std::array<float, 5> powerCurve{0.5f, 0.8f, 0.95f, 1.0f, 0.8f};
    Vector3 exhaust;
    bool freeWheel = false;
};

struct RotorValues {
    int kind = 1;
    float pitchMin = -3, pitchMax = 7, gearRatio = 1;
    float precessionDamping = 0.001f, precessionCoupling = 0;
    int engineIndex = 0;
    float cyclicGain = 7;
    float gyroGain = 1;
    bool headingHold = false;
    float gyroSensitivity = 4;
    float torqueFeedback = 0;
    float diameterInches = 10, pitchInches = 6;
    float sideDragEffect = 0.02f;
    float windAdj = 3;
};

struct TankValues {
    int fuelType = 1;
    // In seconds at full throttle.
    float capacity = 600;
};

struct Part {
    PartKind kind = BODY;
    std::string name;
    int parent = 0;
    int category = 1, role = 0;
    std::string sound = "noSound";
    // Radians; positive inc lowers the leading edge.
    float inc = 0, di = 0, sweep = 0;
    float area = 0.01f;
    float maxForce = 4000, maxTorque = 4000;
    float liftCo = 2, dragCo = 0.198f, maxDragCo = 1;
    int material = 2;
    float engEffect = 0.1f;
    bool alpha = false, hide = false;
    Vector3 offset, centreOfMass;
    float mass = 0.05f;
    Vector3 inertia{0.001f, 0.001f, 0.001f};
    bool noAero = false;
    std::vector<std::pair<int, int>> inputs; // channel, multiplier
    WingValues wing;
    EngineValues engine;
    RotorValues rotor;
    TankValues tank;
};

struct Aircraft {
    std::string name;
    int modelKind = 0, startCategory = 1;
    float yawDamping = 0.00001f;
    std::vector<Part> parts;
    float servoRate = 8;
};

// The text of the model file.
std::string formatModelFile(const Aircraft& aircraft);

} // namespace vxtools
