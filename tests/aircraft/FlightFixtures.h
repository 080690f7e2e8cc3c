#pragma once
// Shared pieces of the flight-model tests: a physics world per test, model
// file blocks written as text, and small models put together in code.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "aircraft/AerofoilPart.h"
#include "aircraft/EnginePart.h"
#include "aircraft/FlyingModel.h"
#include "aircraft/FuelTankPart.h"
#include "aircraft/RotorPart.h"
#include "world/PhysicsWorld.h"

namespace vx {

class PhysicsFixture : public ::testing::Test {
protected:
    void SetUp() override { createPhysicsWorld(); }
    void TearDown() override { destroyPhysicsWorld(); }
};

struct BodyBlock {
    std::string name = "part";
    int parent = 0;
    int category = 1;
    int role = 0;
    float area = 0.1f;
    Vector3 offset;
    float mass = 1.0f;
    Vector3 inertia{0.1f, 0.1f, 0.1f};
    float di = 0, inc = 0, sweep = 0;
    std::vector<std::pair<int, int>> inputs;
};

// The body block of a part as the model file holds it.
inline std::string bodyBlock(const BodyBlock& b)
{
    std::ostringstream out;
    out << b.name << ' ' << b.parent << ' ' << b.category << ' ' << b.role << " noSound\n";
    out << "inc " << b.inc << " di " << b.di << " sweep " << b.sweep
        << " density 20 densityDist 0.1 dinc 0 ddi 0 ddensity 20 ddensityDist 0.1 area " << b.area
        << " linDamp 0.5 angDamp 0.5 maxForce 4000 maxTorque 4000 darea " << b.area
        << " dlinDamp 0.5 dangDamp 0.5 dmaxForce 4000 dmaxTorque 4000 liftCo 2 dragCo 0.198 defLiftCo 2"
           " defDragCo 0.198 maxDragCo 1 defMaxDragCo 1 material 2 engEffect 0.1 defEngEffect 0.1"
           " surfaceVolume 0 floatVal 20 reflectivity 0.35\n";
    out << "alpha 0 hide 0 useColl 0 distanceCull 0\n";
    out << "offset " << b.offset.x << ' ' << b.offset.y << ' ' << b.offset.z << " 0 0 0 0 0 0\n";
    out << "mass " << b.mass << ' ' << b.mass << ' ' << b.inertia.x << ' ' << b.inertia.y << ' ' << b.inertia.z
        << ' ' << b.inertia.x << ' ' << b.inertia.y << ' ' << b.inertia.z << '\n';
    out << "0\ninputs " << b.inputs.size();
    for (const auto& [channel, multiplier] : b.inputs)
        out << ' ' << channel << ' ' << multiplier;
    out << "\n0 0\n";
    return out.str();
}

inline std::string bodyBlock(const std::string& name, int parent)
{
    BodyBlock b;
    b.name = name;
    b.parent = parent;
    return bodyBlock(b);
}

// The aerofoil values after the body block, with the default tables.
inline std::string aerofoilBlock(float span, float rootChord, float tipChord, float liftGain)
{
    const float lift[9] = {0, -1, -1, -1.1f, 0, 1.1f, 1, 1, 0};
    const float drag[9] = {2.0f, 1.0f, 0.2f, 0.02f, 0.012f, 0.02f, 0.2f, 1.0f, 2.0f};
    const float angle[9] = {-90, -45, -24, -10, 0, 10, 24, 45, 90};
    std::ostringstream out;
    for (int i = 0; i < 9; ++i)
        out << lift[i] << ' ' << drag[i] << " 0 " << angle[i] << ' ' << lift[i] << ' ' << drag[i] << " 0 "
            << angle[i] << '\n';
    out << span << ' ' << rootChord << ' ' << tipChord << ' ' << span << ' ' << rootChord << ' ' << tipChord
        << '\n';
    out << liftGain << ' ' << liftGain << " 3 3 " << liftGain << ' ' << liftGain << " 3 3\n";
    return out.str();
}

// A wing of the given span and chord as the model's next part.
inline AerofoilPart* addWing(FlyingModel& model, float span, float chord)
{
    auto part = std::make_unique<AerofoilPart>();
    AerofoilPart* wing = part.get();
    wing->span = span;
    wing->rootChord = chord;
    wing->tipChord = chord;
    wing->deriveWingGeometry();
    EXPECT_EQ(model.addPart(std::move(part)), 0);
    return wing;
}

} // namespace vx

namespace vx {

// Takes the part into the model and hands back its address.
template <class Part> Part* addPart(FlyingModel& model, std::unique_ptr<Part> part)
{
    Part* raw = part.get();
    EXPECT_EQ(model.addPart(std::move(part)), 0);
    return raw;
}

} // namespace vx
