#pragma once
// What the scene needs of an aircraft: the per-step calls, its parts, and
// the placement operations of the start positions. The aircraft class
// derives from it; the scene owns its aircraft through this base.

#include "host/math/Matrix.h"
#include "host/math/Vector.h"

namespace vx {

class PhysicsBody;

class SceneAircraft {
public:
    SceneAircraft() = default;
    virtual ~SceneAircraft();
    SceneAircraft(const SceneAircraft&) = delete;
    SceneAircraft& operator=(const SceneAircraft&) = delete;

    // Before the world step: servos and every part's forces.
    virtual void stepModel(float dt, float windX, float windY, float windZ, float airDensity) = 0;
    // After the world step: parts break off under excessive joint force.
    virtual void checkPartStresses() = 0;
    virtual void stepJoints(float dt, bool live) = 0;
    virtual void updateWorldMatrices() = 0;
    virtual void updateCollisionShapes() = 0;
    virtual void updateSounds() = 0;
    // Part 0's body position, zero without parts.
    virtual Vector3 getModelPosition() = 0;

    virtual int partCount() = 0;
    // Null outside the parts.
    virtual PhysicsBody* getPart(int index) = 0;

    // Start list choice: water aircraft use the water list, others their category (1, 2 or 3).
    virtual bool isWaterStart() = 0;
    virtual int getStartCategory() = 0;
    virtual void resetModel() = 0;
    virtual void placeAt(const Vector3& position) = 0;
    virtual void setModelOrientation(const Matrix& orientation) = 0;
    virtual void setModelVelocity(const Vector3& velocity) = 0;
    virtual void setModelAngularVelocity(const Vector3& velocity) = 0;
    virtual void startEngines() = 0;
    // Lowest world y of the parts' mesh bottoms in the current pose.
    virtual float lowestPoint() = 0;
};

} // namespace vx
