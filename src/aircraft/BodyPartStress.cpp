// BodyPart: joint feedback, the break-off test after each physics step,
// water drag, which pairs of parts may collide, and splashes.

#include <cmath>

#include "aircraft/BodyPart.h"
#include "aircraft/FlyingModel.h"
#include "aircraft/OdeVectors.h"
#include "platform/VectorHelpers.h"
#include "world/WaterObject.h"

namespace vx {

namespace {

// Aerodynamic loads count twenty-fold against the limits, contact and joint
// forces once; both then carry a safety factor.
constexpr float AERO_LOAD_FACTOR = 20.0f;
// Multiplies the load, not the limit, so a part breaks at about 91% of maxForce or maxTorque (1 /
// 1.1).
constexpr float SAFETY_FACTOR = 1.1f;

} // namespace

// ODE keeps the pointer and writes the joint's forces there during the step, so the record must
// stay in place until checkJointStress has read it. Joints beyond MAX_FEEDBACK are left out of the
// stress sum.
void BodyPart::addJointFeedback(dJointID joint, int side)
{
    if (feedbackCount >= MAX_FEEDBACK)
        return;
    dJointSetFeedback(joint, &feedbackRecords[feedbackCount]);
    feedbackSides[feedbackCount] = side;
    ++feedbackCount;
}

// Must run after the physics step, when ODE has filled the records. Loads add as vectors, so
// opposite ones cancel. An aerodynamic force of 3 counts as 60; with a joint force of 40 in the
// same direction the sum is 100, tested as 110.
void BodyPart::checkJointStress()
{
    if (detached) {
        feedbackCount = 0;
        return;
    }
    Vector3 force = forceSum * AERO_LOAD_FACTOR;
    Vector3 torque = torqueSum;
    // Cleared once taken over, so the next step's loads start from zero.
    forceSum = Vector3();
    torqueSum = Vector3();
    for (int i = 0; i < feedbackCount; ++i) {
        const dJointFeedback& record = feedbackRecords[i];
        if (feedbackSides[i] == 1) {
            force += odeVector(record.f1);
            torque += odeVector(record.t1);
        } else {
            force += odeVector(record.f2);
            torque += odeVector(record.t2);
        }
    }
    force *= SAFETY_FACTOR;
    torque *= SAFETY_FACTOR;
    if (vector3Length(force) > maxForce || vector3Length(torque) > maxTorque) {
        if (owner) {
            owner->detachPart(partIndex);
            owner->raiseWarning(WARN_DESTROYED);
        }
        stopSound();
    }
    // Joints have to register again for the next check.
    feedbackCount = 0;
}

void BodyPart::applyContactDrag(float depth, const Vector3& position, int count)
{
    if (count <= 0)
        return;
    dVector3 relative;
    dBodyGetPosRelPoint(bodyId, position.x, position.y, position.z, relative);
    const Vector3 p = odeVector(relative);
    const Vector3 contactVelocity =
        (localVelocity - leverVelocity) + vector3Cross(localAngularVelocity * 0.2f, p);
    const float speed = vector3Length(localVelocity);
    // Grows with the square of speed: mass 1, speed 10 and depth 0.1 give k = 20, and with four
    // contacts each call applies a quarter of the resulting force.
    const float k = 2.0f * rootPart()->mass * speed * speed * depth;
    Vector3 d = -contactVelocity;
    vec3NormalizeSnap(d);
    Vector3 force = d * k;
    // Sideways motion in the water is resisted five times as hard as motion along the part.
    if (depth != 0)
        force.x *= 5.0f;
    addLocalForceAtLocalPos(force / static_cast<float>(count), p);
    const float lift = 0.12f * std::abs(d.z * k);
    const dBodyID root = rootBodyId();
    if (dBodyIsEnabled(root))
        dBodyAddForceAtPos(root, 0, lift, 0, position.x, position.y, position.z);
}

// The order matters: parts sharing a rigid body are refused before detachment or ownership is
// looked at. Two attached parts of one aircraft do not collide; one of them being detached is
// enough to allow it.
bool BodyPart::canCollideWith(WorldObject* other)
{
    if (!other || other->objectType != BODY)
        return true;
    auto* part = dynamic_cast<BodyPart*>(other);
    if (!part)
        return true;
    if (rootBodyId() == part->rootBodyId())
        return false;
    if (!dBodyIsEnabled(bodyId) && !dBodyIsEnabled(part->bodyId))
        return false;
    if (detached)
        return true;
    if (!owner || part->owner != owner)
        return true;
    return part->detached != 0;
}

void BodyPart::onCollision(const Vector3* positions, const Vector3*, const float*, int count, WorldObject* other)
{
    if (!other || (other->objectType != WATER && other->objectType != WATER_REF))
        return;
    auto* water = dynamic_cast<WaterObject*>(other);
    if (!water)
        return;
    const Vector3 velocity = getBodyLinearVelocity();
    // Splashes at the first half of the contacts, rounded up: 5 contacts give 3, a single one
    // still gives 1.
    for (int i = 0; i < (count + 1) / 2; ++i)
        water->splash(positions[i], velocity);
}

} // namespace vx
