#pragma once
// Bodies, aircraft and water for the scene's tests and benchmark: a box with
// its own rigid body and box collision model, an aircraft of such boxes,
// and water that hands out a chosen number of contacts.

#include <memory>
#include <vector>

#include <ode/ode.h>

#include "world/CollisionModel.h"
#include "world/GroundModel.h"
#include "world/PhysicsBody.h"
#include "world/PhysicsWorld.h"
#include "world/SceneAircraft.h"
#include "world/WaterObject.h"

namespace vx::test {

// A loose box of the given half extents and mass, its centre at `position`.
class TestBox : public PhysicsBody {
public:
    // The global physicsWorld must exist before a box is made. An owner makes the box count as
    // part of that aircraft; without one it is loose.
    TestBox(const Vector3& halfExtents_, float mass, const Vector3& position, SceneAircraft* owner_ = nullptr)
        : halfExtents(halfExtents_), owner(owner_)
    {
        objectType = BODY;
        isDynamic = 1;
        isCollidable = 1;
        bodyId = dBodyCreate(physicsWorld);
        dMass m;
        // ODE takes full side lengths, so the half extents are doubled, and the mass given is the
        // total rather than a density.
        dMassSetBoxTotal(&m, mass, 2 * halfExtents.x, 2 * halfExtents.y, 2 * halfExtents.z);
        dBodySetMass(bodyId, &m);
        dBodySetPosition(bodyId, position.x, position.y, position.z);
        // The body starts disabled, so stepping the world leaves it in place until something
        // enables it.
        dBodyDisable(bodyId);
        // The radius reaches from the centre to a corner: half extents of 1, 2 and 2 give 3.
        const ShapeBounds bounds{-halfExtents, halfExtents, Vector3(), vector3Length(halfExtents)};
        collisionModel = new CollisionModel(bounds);
        boundRadius = bounds.radius;
        boundRadiusSq = bounds.radius * bounds.radius;
        // Copies the position just given to ODE into the matrix, so it has to follow
        // dBodySetPosition.
        updateWorldMatrix();
        updateCollisionShape();
        updateCollisionShape();
    }

    SceneAircraft* owningAircraft() override { return owner; }
    void onCollision(const Vector3*, const Vector3* normals, const float*, int count, WorldObject* other) override
    {
        ++collisionCalls;
        lastCount = count;
        lastOther = other;
        // With no contacts there is no first normal to read, and lastNormal keeps its value from
        // an earlier call.
        if (count > 0)
            lastNormal = normals[0];
    }
    void addJointFeedback(dJointID, int side) override { feedbackSides.push_back(side); }
    void applyContactDrag(float, const Vector3&, int) override { ++contactDrags; }

    // The three low bits of i pick the sign on each axis, so 0 to 7 visits all corners; i = 5 is
    // +x, -y, +z. It reads worldMatrix, so after a physics step that matrix must be updated first.
    float lowestCornerY() const
    {
        float lowest = 1e9f;
        for (int i = 0; i < 8; ++i) {
            const Vector3 corner(i & 1 ? halfExtents.x : -halfExtents.x, i & 2 ? halfExtents.y : -halfExtents.y,
                                 i & 4 ? halfExtents.z : -halfExtents.z);
            lowest = std::min(lowest, vector3TransformCoord(corner, worldMatrix).y);
        }
        return lowest;
    }
    // Asks ODE directly, so it is current even when worldMatrix is not. The casts cover ODE builds
    // where dReal is double.
    Vector3 velocity() const
    {
        const dReal* v = dBodyGetLinearVel(bodyId);
        return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
    }

    Vector3 halfExtents;
    SceneAircraft* owner;
    int collisionCalls = 0;
    int lastCount = 0;
    WorldObject* lastOther = nullptr;
    Vector3 lastNormal;
    // One entry per call, in call order, so a test can see which side of each joint the box was
    // on.
    std::vector<int> feedbackSides;
    int contactDrags = 0;
};

// An aircraft of boxes that records how the scene places it.
class TestAircraft : public SceneAircraft {
public:
    void stepModel(float, float windX, float windY, float windZ, float airDensity) override
    {
        ++steps;
        lastWind = Vector3(windX, windY, windZ);
        lastDensity = airDensity;
    }
    void checkPartStresses() override { ++stressChecks; }
    void stepJoints(float, bool) override {}
    void updateWorldMatrices() override
    {
        for (PhysicsBody* part : parts)
            part->updateWorldMatrix();
    }
    void updateCollisionShapes() override
    {
        for (PhysicsBody* part : parts)
            part->updateCollisionShape();
    }
    void updateSounds() override {}
    // The first part stands for the whole aircraft; without parts the position is the origin.
    Vector3 getModelPosition() override { return parts.empty() ? Vector3() : parts[0]->getBodyPosition(); }
    int partCount() override { return static_cast<int>(parts.size()); }
    PhysicsBody* getPart(int index) override
    {
        return index >= 0 && index < partCount() ? parts[index] : nullptr;
    }
    bool isWaterStart() override { return waterStart; }
    int getStartCategory() override { return category; }
    void resetModel() override { ++resets; }
    // Puts each part at the same point, so offsets between parts are lost. ODE holds the new
    // positions, and the matrices are refreshed at once to match; the collision shapes are not.
    void placeAt(const Vector3& p) override
    {
        placedAt = p;
        for (PhysicsBody* part : parts)
            dBodySetPosition(part->bodyId, p.x, p.y, p.z);
        updateWorldMatrices();
    }
    void setModelOrientation(const Matrix& m) override { orientation = m; }
    void setModelVelocity(const Vector3& v) override { velocity = v; }
    void setModelAngularVelocity(const Vector3& w) override { angularVelocity = w; }
    void startEngines() override { ++engineStarts; }
    float lowestPoint() override { return lowest; }

    std::vector<PhysicsBody*> parts;
    bool waterStart = false;
    int category = 1;
    // Returned as it is by lowestPoint, not worked out from the parts, so a test sets it to match
    // its own aircraft.
    float lowest = -0.25f;
    int steps = 0, stressChecks = 0, resets = 0, engineStarts = 0;
    Vector3 lastWind;
    float lastDensity = 0;
    Vector3 placedAt;
    Matrix orientation = Matrix::identity();
    // Starts far from zero, so a test can tell a velocity the scene set to zero from one it never
    // set.
    Vector3 velocity{99, 99, 99}, angularVelocity{99, 99, 99};
};

// Water that gives a fixed list of contacts, one per entry of `depths`.
class TestWater : public WaterObject {
public:
    explicit TestWater(int type) { objectType = type; }
    // Both collectors hand out the same list and differ only in the counter they raise, which
    // shows which kind of query the scene made.
    bool collectFloatContacts(Vector3* positions, Vector3* normals, float* depths_, int& count,
                              CollisionModel*) override
    {
        ++floatCalls;
        return give(positions, normals, depths_, count);
    }
    bool collectSurfaceFloatContacts(Vector3* positions, Vector3* normals, float* depths_, int& count,
                                     CollisionModel*) override
    {
        ++surfaceCalls;
        return give(positions, normals, depths_, count);
    }
    void onCollision(const Vector3*, const Vector3* normals, const float*, int count, WorldObject*) override
    {
        ++collisionCalls;
        lastCount = count;
        if (count > 0)
            lastNormal = normals[0];
    }

    std::vector<float> depths;
    int floatCalls = 0, surfaceCalls = 0, collisionCalls = 0, lastCount = 0;
    Vector3 lastNormal;

private:
    // Appends after the contacts already counted, so the arrays need room for count plus all of
    // depths. With count at 2 and two depths, entries 2 and 3 are filled at x = 0.2 and 0.3 and
    // count becomes 4.
    bool give(Vector3* positions, Vector3* normals, float* out, int& count)
    {
        for (float d : depths) {
            positions[count] = Vector3(0.1f * count, 0, 0);
            normals[count] = Vector3(0, 1, 0);
            out[count] = d;
            ++count;
        }
        // Tells whether this call added anything, whatever count was on entry.
        return !depths.empty();
    }
};

// Flat ground at height y over a square of the given half size.
inline std::unique_ptr<GroundModel> flatGround(float halfSize, float y = 0)
{
    auto ground = std::make_unique<GroundModel>(2, -halfSize, halfSize, -halfSize, halfSize);
    const Vector3 a(-halfSize, y, -halfSize), b(-halfSize, y, halfSize), c(halfSize, y, halfSize),
        d(halfSize, y, -halfSize);
    // Both triangles share the diagonal from a to c and are wound alike, so the cross product of
    // their edges points up for each. Reversing one would turn its normal downwards.
    ground->addTriangle(a, b, c);
    ground->addTriangle(a, c, d);
    return ground;
}

} // namespace vx::test
