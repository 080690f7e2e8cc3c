// BodyPart: the per-step motion, the plain body's aerodynamics, the force
// helpers every part uses, the reset of a part's motion and how its world
// matrix follows the physics body.

#include <cmath>

#include "aircraft/BodyPart.h"
#include "aircraft/FlyingModel.h"
#include "aircraft/OdeVectors.h"
#include "platform/Mesh.h"
#include "platform/VectorHelpers.h"
#include "world/CollisionModel.h"

namespace vx {

namespace {

constexpr float PI_F = 3.1415927f;
constexpr float MAX_SPEED = 150.0f;
constexpr float MAX_SPIN = 10.0f;

Vector3 normalised(Vector3 v)
{
    vec3NormalizeSnap(v);
    return v;
}

// Rounding can carry the dot product of two unit vectors just past 1, and asin or acos would then
// return NaN.
float clampUnit(float v) { return v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v); }

} // namespace

// Runs once the root body is known to be awake. The velocities come first because applySurfaceAero
// reads localVelocity. A part still hanging on part 0's assembly gets aerodynamics only as a
// PART_BODY without noAero; a detached, ownerless or otherwise rooted part is damped instead.
void BodyPart::stepPart(float dt)
{
    if (!dBodyIsEnabled(rootBodyId()))
        return;
    updateVelocities();
    if (!detached && owner) {
        if (owner->getPart(0) == rootPart()) {
            if (partType == PART_BODY && !noAero)
                applySurfaceAero();
        } else {
            applyFreeDamping(dt);
        }
    } else {
        applyFreeDamping(dt);
    }
    waterDepth = -1.0f;
}

// Takes the motion of the root body, not of this part's own, and turns it into this part's axes.
// Only a part that is its own root clamps the speeds, so an attached part never writes to the
// shared body here.
void BodyPart::updateVelocities()
{
    const dBodyID root = rootBodyId();
    Vector3 ground = odeVector(dBodyGetLinearVel(root));
    Vector3 w = odeVector(dBodyGetAngularVel(root));
    if (root == bodyId) {
        // The runaway clamp acts on the body's own speed over the ground:
        // writing the air-relative velocity back would make a wind push the
        // body backwards at the moment of the clamp.
        if (vector3Length(ground) > MAX_SPEED) {
            ground = normalised(ground) * MAX_SPEED;
            dBodySetLinearVel(bodyId, ground.x, ground.y, ground.z);
        }
        if (vector3Length(w) > MAX_SPIN) {
            w = normalised(w) * MAX_SPIN;
            dBodySetAngularVel(bodyId, w.x, w.y, w.z);
        }
    }
    // Wind counts in full, prop wash only by engEffect. With ground speed 50 along z, wind -10,
    // wash -30 and engEffect 0.1, the part meets air at 50 + 3 + 10 = 63.
    const Vector3 v = ground - propWash * engEffect - windVector;
    vec3BodyFromWorld(localVelocity, bodyId, v);
    vec3BodyFromWorld(localAngularVelocity, bodyId, w);
    leverVelocity = Vector3();
    if (!detached) {
        // Away from the main part's centre, rotation adds speed: the cross product of spin and
        // offset, both in local axes.
        leverVelocity = vector3Cross(localAngularVelocity, mainPartOffset);
        localVelocity += leverVelocity;
    }
}

void BodyPart::applySurfaceAero()
{
    const float speed = vector3Length(localVelocity);
    const float q = dynamicPressure(airDensity, speed);
    const Vector3 d = normalised(-localVelocity);
    computeAngleOfAttack(d, Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(0, -1, 0));
    float lift = 0, drag = 0, moment = 0;
    aeroCoefficients(lift, drag, moment);
    // This double cross product is the x axis less its share along the flow, so lift stays
    // perpendicular to drag and fades to zero as the flow lines up with x.
    const Vector3 side = vector3Cross(vector3Cross(d, Vector3(1, 0, 0)), d);
    addLocalForceAtLocalPos((d * drag + side * lift) * q, Vector3());
}

// The area is already included, so multiplying by a coefficient gives a force: density 1.225, area
// 1 and speed 20 give 245.
float BodyPart::dynamicPressure(float rho, float speed) const { return rho * area * speed * speed * 0.5f; }

void BodyPart::computeAngleOfAttack(const Vector3& direction, const Vector3& axisA, const Vector3& axisB,
                                    const Vector3&)
{
    const Vector3 d = normalised(direction);
    const float a = clampUnit(vector3Dot(d, axisA));
    const float b = clampUnit(vector3Dot(d, axisB));
    // The arcsine only spans -90 to 90 degrees, hence the fold below: 30 becomes 150 and -30
    // becomes -150 when the flow has a positive share along axisB.
    const float alpha = std::asin(a) * 180.0f / PI_F;
    angleOfAttack = alpha;
    // Flow from the side axisB points to: the angle folds behind the part.
    if (std::acos(b) * 180.0f / PI_F < 90.0f)
        angleOfAttack = alpha >= 0 ? 180.0f - alpha : -180.0f - alpha;
}

void BodyPart::aeroCoefficients(float& lift, float& drag, float& moment)
{
    const float alpha = angleOfAttack;
    // This is pi / 90, degrees to radians doubled, so the curves run on twice the angle. Drag is
    // dragCo at 0 and 180 degrees and maxDragCo at 90; lift peaks at 45 and is zero at 90. At 30
    // degrees the defaults give drag of about 0.40 and lift of about 1.73.
    const float k = PI_F * 0.011111111f;
    drag = dragCo + (maxDragCo - dragCo) * (std::sin((alpha - 45.0f) * k) + 1.0f) * 0.5f;
    if (alpha >= -90.0f && alpha <= 90.0f)
        lift = liftCo * std::sin(alpha * k);
    else
        lift = -liftCo * std::sin(alpha * k);
    moment = 0;
}

void BodyPart::addLocalForceAtLocalPos(const Vector3& force, const Vector3& point)
{
    const dBodyID root = rootBodyId();
    // The engine keeps a sleeping body's forces and releases them all as one
    // jolt when it wakes: a disabled assembly takes no force at all.
    if (!dBodyIsEnabled(root))
        return;
    dVector3 at, f;
    dBodyGetRelPointPos(bodyId, point.x, point.y, point.z, at);
    dBodyVectorToWorld(bodyId, force.x, force.y, force.z, f);
    // Point and direction are converted through this part's body, but the push goes to the root,
    // which thereby also receives the torque of the lever arm.
    dBodyAddForceAtPos(root, f[0], f[1], f[2], at[0], at[1], at[2]);
    forceSum += force;
}

void BodyPart::addCrossProduct(Vector3& sum, const Vector3& a, const Vector3& b) { sum += vector3Cross(a, b); }

void BodyPart::applyFreeDamping(float dt)
{
    Vector3 v = odeVector(dBodyGetLinearVel(bodyId));
    v = v - v * linDamp * dt;
    dBodySetLinearVel(bodyId, v.x, v.y, v.z);
    Vector3 w = odeVector(dBodyGetAngularVel(bodyId));
    w = w - w * angDamp * dt;
    dBodySetAngularVel(bodyId, w.x, w.y, w.z);
    w = odeVector(dBodyGetAngularVel(bodyId));
    // Proportional damping alone never reaches zero, so a fixed amount is taken off as well. With
    // angDamp 0.5 and dt 0.02 that is 0.01, and any slower spin stops dead instead of reversing.
    const float c = angDamp * dt;
    if (vector3Length(w) > c)
        w = w - normalised(w) * c;
    else
        w = Vector3();
    dBodySetAngularVel(bodyId, w.x, w.y, w.z);
}

void BodyPart::resetMotion()
{
    detached = 0;
    setBodyPosition(mainPartOffset);
    setBodyRotation(localOrientation);
    dBodySetLinearVel(bodyId, 0, 0, 0);
    dBodySetAngularVel(bodyId, 0, 0, 0);
    // Forces gathered but not yet stepped would otherwise push the freshly placed body.
    dBodySetForce(bodyId, 0, 0, 0);
    dBodySetTorque(bodyId, 0, 0, 0);
    for (int i = 0; i < inputCount && i < MAX_INPUTS; ++i)
        inputDisconnected[i] = 0;
    for (int i = 0; i < MAX_FEEDBACK; ++i) {
        feedbackRecords[i] = dJointFeedback{};
        feedbackSides[i] = 0;
    }
    feedbackCount = 0;
    forceSum = Vector3();
    torqueSum = Vector3();
    waterDepth = -1.0f;
}

void BodyPart::updateWorldMatrix()
{
    Matrix rotation;
    getBodyRotationMatrix(rotation);
    const Vector3 at = odeVector(dBodyGetPosition(bodyId));
    const bool isMain = owner && owner->getPart(0) && owner->getPart(0)->bodyId == bodyId;
    if (owner && (isMain || (!detached && !independent))) {
        if (isMain) {
            // The mesh origin lies the centre-of-mass offset away from the body.
            drawMatrix = matrixMultiply(matrixTranslation(-centreOfMass.x, -centreOfMass.y, -centreOfMass.z), rotation);
            drawMatrix.m[3][0] += at.x;
            drawMatrix.m[3][1] += at.y;
            drawMatrix.m[3][2] += at.z;
            worldMatrix = drawMatrix;
        }
    } else {
        drawMatrix = rotation;
        drawMatrix.m[3][0] = at.x;
        drawMatrix.m[3][1] = at.y;
        drawMatrix.m[3][2] = at.z;
        worldMatrix = drawMatrix;
    }
    if (isScaled)
        worldMatrix = matrixMultiply(matrixScaling(scale.x, scale.y, scale.z), worldMatrix);
    if (model) {
        boundCentre = vector3TransformCoord(model->boundingCentre(), worldMatrix);
        shadowCentre = vector3TransformCoord(shadowOffset, worldMatrix);
    }
}

// Passes on drawMatrix, which leaves out the scale put into worldMatrix; updateWorldMatrix has to
// run first for the pose to be current.
void BodyPart::updateCollisionShape()
{
    if (collisionModel)
        collisionModel->setModelTransform(drawMatrix);
}

} // namespace vx
