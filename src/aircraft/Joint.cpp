/*
 * Ties a child part to its parent in two ways: by a physics joint, where the type calls for one,
 * and by a pose computed every step. readJoint() links the parts and derives the anchor offset,
 * which createOdeJoint() needs before it can build anything. Each stepJoint() first settles
 * jointAngle, from the gear sequence, the hinge or the servos, and then placeChild() turns that
 * angle into the child's matrices and body pose. destroyJoint() marks the joint broken, which
 * stops the stepping until resetJoint() rebuilds it.
 */
#include "aircraft/Joint.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>
#include <string>

#include "aircraft/BodyPart.h"
#include "aircraft/FlyingModel.h"
#include "host/math/Matrix.h"
#include "platform/VectorHelpers.h"
#include "world/PhysicsWorld.h"

namespace vx {

namespace {

constexpr float PI_F = 3.1415927f;
// Gear command thresholds of the servo position.
constexpr float GEAR_UP = 0.2f;
constexpr float GEAR_DOWN = -0.2f;

bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// An axis the physics engine can normalise.
bool usableAxis(const Vector3& v) { return finite(v) && vector3LengthSq(v) > 1e-8f; }

bool finite(const Matrix& m)
{
    for (const auto& row : m.m)
        for (float x : row)
            if (!std::isfinite(x))
                return false;
    return true;
}

bool parallel(const Vector3& a, const Vector3& b)
{
    // The squared cross product equals |a|²|b|² times the squared sine of the angle between them,
    // so the test holds for vectors of any length and trips below roughly 0.0001 rad.
    return vector3LengthSq(vector3Cross(a, b)) <= 1e-8f * vector3LengthSq(a) * vector3LengthSq(b);
}

} // namespace

Joint::Joint() = default;

// The physics joints end with the physics world.
Joint::~Joint() = default;

// The default of 30 gives about 0.524.
float Joint::maxAngleRadians() const { return maxAngle * PI_F / 180.0f; }

// --- Record

int Joint::readJoint(std::istream& in, FlyingModel* model, const Vector3& mainCentreOfMass)
{
    owner = model;
    std::string label;
    in >> label >> parentIndex >> label >> childIndex;
    if (!in || !model)
        return MODEL_FILE_ERROR;
    // The child is the part just read; the parent one read before it.
    const int newest = model->partCount() - 1;
    // A parent index below the child's rules out self-joints and cycles, so following parents
    // always ends.
    if (childIndex != newest || parentIndex < 0 || parentIndex >= childIndex)
        return MODEL_FILE_ERROR;
    parentPart = model->getPart(parentIndex);
    childPart = model->getPart(childIndex);
    in >> label >> anchor.x >> anchor.y >> anchor.z;
    in >> label >> axis1.x >> axis1.y >> axis1.z;
    in >> label >> axis2.x >> axis2.y >> axis2.z;
    in >> label >> maxAngle >> label >> targetVelocity >> label >> maxMotorForce >> label >> fudgeFactor;
    std::int32_t count = 0;
    in >> label >> count;
    inputCount = 0;
    // Pairs beyond MAX_INPUTS are still read, so that the fields after them line up, but are
    // dropped. Testing the stream ends the loop early when a huge count runs past the data.
    for (std::int32_t i = 0; i < count && in; ++i) {
        std::int32_t channel = 0, gain = 1;
        in >> channel >> gain;
        if (in && inputCount < MAX_INPUTS) {
            inputChannels[inputCount] = channel;
            inputGains[inputCount] = gain;
            ++inputCount;
        }
    }
    std::int32_t flag = 0;
    in >> springStiffness >> defaultSpringStiffness >> flag;
    springOn = flag != 0;
    in >> label >> flag >> gearSpeed >> retractDelay >> extendDelay >> reservedGearInt;
    gear = flag != 0;
    in >> flag;
    hideWhenRetracted = flag != 0;
    vec3NormalizeSnap(axis1);
    computeAnchorOffset(mainCentreOfMass);
    return in.fail() ? MODEL_FILE_ERROR : 0;
}

void Joint::writeJoint(std::ostream& out)
{
    // readJoint() starts at the parent index, so its caller must already have consumed this type.
    // Labels are skipped unchecked on reading, which makes the order of the fields the real
    // format.
    out << jointType << '\n';
    out << "bi1 " << parentIndex << " bi2 " << childIndex << '\n';
    out << "anchor " << anchor.x << ' ' << anchor.y << ' ' << anchor.z << " axis1 " << axis1.x << ' ' << axis1.y
        << ' ' << axis1.z << " axis2 " << axis2.x << ' ' << axis2.y << ' ' << axis2.z << '\n';
    out << "maxAngle " << maxAngle << " targetVel " << targetVelocity << " fMax " << maxMotorForce
        << " fudgeFactor " << fudgeFactor << '\n';
    out << "inputs " << inputCount;
    for (int i = 0; i < inputCount; ++i)
        out << ' ' << inputChannels[i] << ' ' << inputGains[i];
    out << '\n';
    out << springStiffness << ' ' << defaultSpringStiffness << ' ' << (springOn ? 1 : 0) << '\n';
    out << "gear " << (gear ? 1 : 0) << ' ' << gearSpeed << ' ' << retractDelay << ' ' << extendDelay << ' '
        << reservedGearInt << ' ' << (hideWhenRetracted ? 1 : 0) << '\n';
}

void Joint::storeJointDefaults() { defaultSpringStiffness = springStiffness; }

void Joint::restoreJointDefaults() { springStiffness = defaultSpringStiffness; }

// Physics joints are anchored at this offset, while placeChild() uses the unshifted anchor. An
// anchor at x = 3 with the main centre of mass at x = 1 gives 2.
void Joint::computeAnchorOffset(const Vector3& mainCentreOfMass) { anchorOffset = anchor - mainCentreOfMass; }

// --- Physics joints

void Joint::setHingeStops(float high, float low)
{
    if (!odeJoint)
        return;
    // The high stop first: the engine refuses a low stop above the high one.
    if (jointType == JOINT_HINGE) {
        dJointSetHingeParam(odeJoint, dParamHiStop, high);
        dJointSetHingeParam(odeJoint, dParamLoStop, low);
    } else if (jointType == JOINT_HINGE2) {
        dJointSetHinge2Param(odeJoint, dParamHiStop, high);
        dJointSetHinge2Param(odeJoint, dParamLoStop, low);
    }
}

void Joint::createOdeJoint()
{
    // An existing joint is kept, so a repeated call cannot leak a second one.
    if (!physicsWorld || !parentPart || !childPart || odeJoint)
        return;
    const dBodyID parentBody = parentPart->bodyId;
    const dBodyID childBody = childPart->bodyId;
    // The engine aborts on a joint between a body and itself, and cannot
    // normalise a zero axis.
    if (!parentBody || !childBody || parentBody == childBody || !finite(anchorOffset))
        return;
    if ((jointType == JOINT_HINGE || jointType == JOINT_SLIDER || jointType == JOINT_HINGE2) && !usableAxis(axis1))
        return;
    switch (jointType) {
    case JOINT_BALL:
        odeJoint = dJointCreateBall(physicsWorld, jointGroup);
        dJointAttach(odeJoint, parentBody, childBody);
        dJointSetBallAnchor(odeJoint, anchorOffset.x, anchorOffset.y, anchorOffset.z);
        break;
    case JOINT_HINGE: {
        // The hinge holds the child to the root body of the parent, while the motor below acts
        // against the parent's own body. The root needs its own check because only the parent's
        // body was compared with the child's above.
        const dBodyID rootBody = parentPart->rootBodyId();
        if (!rootBody || rootBody == childBody)
            return;
        odeJoint = dJointCreateHinge(physicsWorld, jointGroup);
        dJointAttach(odeJoint, rootBody, childBody);
        dJointSetHingeAnchor(odeJoint, anchorOffset.x, anchorOffset.y, anchorOffset.z);
        dJointSetHingeAxis(odeJoint, axis1.x, axis1.y, axis1.z);
        motorJoint = dJointCreateAMotor(physicsWorld, jointGroup);
        dJointAttach(motorJoint, parentBody, childBody);
        dJointSetAMotorMode(motorJoint, dAMotorUser);
        dJointSetAMotorNumAxes(motorJoint, 1);
        // The relative mode 1 fixes the axis to the first attached body, so it turns with the
        // parent.
        dJointSetAMotorAxis(motorJoint, 0, 1, axis1.x, axis1.y, axis1.z);
        dJointSetAMotorParam(motorJoint, dParamVel, targetVelocity);
        dJointSetAMotorParam(motorJoint, dParamFMax, maxMotorForce);
        dJointSetAMotorParam(motorJoint, dParamFudgeFactor, fudgeFactor);
        dJointSetData(motorJoint, this);
        // The maximum angle's number is taken as radians: with the default
        // of 30 the stops lie beyond a half turn and the hinge turns freely,
        // which model files rely on for their wheels.
        setHingeStops(maxAngle, -maxAngle);
        break;
    }
    case JOINT_SLIDER:
        odeJoint = dJointCreateSlider(physicsWorld, jointGroup);
        dJointAttach(odeJoint, parentBody, childBody);
        dJointSetSliderAxis(odeJoint, axis1.x, axis1.y, axis1.z);
        break;
    case JOINT_HINGE2: {
        // The engine aborts on parallel or zero hinge-2 axes.
        if (!usableAxis(axis2) || parallel(axis1, axis2))
            return;
        odeJoint = dJointCreateHinge2(physicsWorld, jointGroup);
        dJointAttach(odeJoint, parentBody, childBody);
        dJointSetHinge2Anchor(odeJoint, anchorOffset.x, anchorOffset.y, anchorOffset.z);
        const dReal a1[3] = {axis1.x, axis1.y, axis1.z};
        const dReal a2[3] = {axis2.x, axis2.y, axis2.z};
        dJointSetHinge2Axes(odeJoint, a1, a2);
        break;
    }
    case JOINT_FIXED:
        // A child that is not independent needs no constraint: stepJoint() gives it its pose and
        // the main body's velocity every step.
        if (!childPart->independent)
            return;
        odeJoint = dJointCreateFixed(physicsWorld, jointGroup);
        dJointAttach(odeJoint, parentBody, childBody);
        // Records the current relative pose as the one to hold, so it must follow the attach and
        // the bodies must already be in place.
        dJointSetFixed(odeJoint);
        break;
    default:
        // The kinematic types end here without a physics joint and rely on placeChild() alone.
        return;
    }
    if (odeJoint)
        dJointSetData(odeJoint, this);
}

void Joint::destroyJoint()
{
    // From here stepJoint() returns at once, so the child is no longer pulled back to its parent.
    // Clearing the handles below makes a second call harmless to the physics joints and lets
    // createOdeJoint() build again.
    broken = true;
    if (odeJoint) {
        dJointDestroy(odeJoint);
        odeJoint = nullptr;
    }
    if (motorJoint) {
        dJointDestroy(motorJoint);
        motorJoint = nullptr;
    }
    // Only the slots in use: an unused slot holds channel 0, which another
    // part may well be using.
    if (parentPart)
        for (int i = 0; i < std::min(inputCount, 2); ++i)
            parentPart->disconnectInputChannel(inputChannels[i]);
}

void Joint::resetJoint()
{
    // The order matters: createOdeJoint() does nothing while a joint exists, and destroyJoint()
    // sets the broken flag that is cleared next.
    destroyJoint();
    broken = false;
    createOdeJoint();
    jointAngle = 0;
    gearFailed = false;
    gearTimer = 0;
    gearDirection = 1;
    gearMoving = false;
    if (hideWhenRetracted)
        setSubtreeHidden(false);
}

void Joint::setSubtreeHidden(bool hidden)
{
    if (owner)
        owner->setSubtreeHidden(childIndex, hidden);
}

// --- Step

void Joint::stepGear(float dt)
{
    // The angle runs from 0, extended, to top, fully retracted. A gain of 2 and a gearSpeed of 0.5
    // make 1 rad per second, so a 90 degree gear needs about 1.57 s once its delay has passed.
    const float top = maxAngleRadians();
    const float rate = static_cast<float>(inputGains[0]) * gearSpeed;
    if (gearMoving) {
        gearTimer += dt;
        if ((gearDirection == 1 && gearTimer > retractDelay) || (gearDirection == -1 && gearTimer > extendDelay))
            jointAngle += rate * static_cast<float>(gearDirection) * dt;
    } else if (!owner->isGearMoving() && rate != 0) {
        // A gear without a rate could never finish and would hold every
        // other gear of the model, so it never starts.
        const float p = owner->servoMixer.position(inputChannels[0]);
        // The angle tests keep a held command from restarting a gear already at that end.
        // Positions between the two thresholds start nothing, and a moving gear ignores the servo
        // until its run ends.
        if (p > GEAR_UP && jointAngle < top) {
            gearMoving = true;
            gearDirection = 1;
            gearTimer = 0;
            if (hideWhenRetracted)
                setSubtreeHidden(false);
        } else if (p < GEAR_DOWN && jointAngle > 0) {
            gearMoving = true;
            gearDirection = -1;
            gearTimer = 0;
            if (hideWhenRetracted)
                setSubtreeHidden(false);
        }
    }
    // A run ends by passing its limit, not by touching it. The clamp then sets the exact end value
    // on which the start tests above depend.
    if (jointAngle > top) {
        jointAngle = top;
        gearMoving = false;
        if (hideWhenRetracted)
            setSubtreeHidden(true);
    } else if (jointAngle < 0) {
        jointAngle = 0;
        gearMoving = false;
    }
}

void Joint::stepJoint(float dt, bool live)
{
    if (broken || !owner || !parentPart || !childPart)
        return;
    if (gear) {
        // A failed gear, or one in a step that is not live, keeps its angle but is still placed
        // below, so it stays attached to the moving parent.
        if (!gearFailed && inputCount > 0 && live)
            stepGear(dt);
    } else {
        if (jointType == JOINT_HINGE && odeJoint) {
            const dReal theta = dJointGetHingeAngle(odeJoint);
            jointAngle = -theta;
            if (springOn) {
                // The torque is zero where the hinge angle equals maxAngle in radians and grows
                // linearly away from it. With maxAngle 30, theta 0.624 and stiffness 2 it is about
                // 0.2.
                const float torque = (static_cast<float>(theta) - maxAngleRadians()) * springStiffness;
                dBodyAddRelTorque(childPart->bodyId, axis1.x * torque, axis1.y * torque, axis1.z * torque);
            }
        }
        if (inputCount > 0) {
            // Servo inputs replace an angle taken from the hinge. A child whose root is no longer
            // the main part gets no servo deflection and rests at zero.
            jointAngle = 0;
            if (childPart->rootPart() == owner->getPart(0))
                for (int i = 0; i < inputCount; ++i)
                    jointAngle += owner->servoMixer.position(inputChannels[i]) *
                                  static_cast<float>(inputGains[i]) * maxAngle * PI_F / -180.0f;
            // Inputs are averaged, not summed: positions 1 and 0 with gains of 1 and maxAngle 30
            // give (-0.524 + 0) / 2 = -0.262 rad.
            jointAngle /= inputCount;
        }
    }
    // Reads the parent's worldMatrix, so the joint that places the parent has to be stepped before
    // this one or the child lags behind.
    placeChild();
    if (!childPart->independent)
        if (BodyPart* main = owner->getPart(0)) {
            // The velocities come from the main body, not the direct parent, so the child's body
            // travels along with the aircraft between placements.
            childPart->setBodyLinearVelocity(main->getBodyLinearVelocity());
            childPart->setBodyAngularVelocity(main->getBodyAngularVelocity());
        }
}

void Joint::placeChild()
{
    // Translation sits in row 3 and the left factor applies first. The chain takes the child's
    // rest pose in model space, turns it about the axis through the anchor, strips the parent's
    // rest offset and orientation, then applies the parent's world pose. At angle zero the two
    // anchor shifts cancel.
    Matrix m = childPart->localOrientation;
    m(3, 0) = childPart->offset.x;
    m(3, 1) = childPart->offset.y;
    m(3, 2) = childPart->offset.z;
    m = matrixMultiply(m, matrixTranslation(-anchor.x, -anchor.y, -anchor.z));
    // Without a usable axis or a finite angle the child is placed unrotated.
    if (usableAxis(axis1) && std::isfinite(jointAngle))
        m = matrixMultiply(m, matrixRotationAxis(axis1, static_cast<float>(jointAngle)));
    m = matrixMultiply(m, matrixTranslation(anchor.x, anchor.y, anchor.z));
    m = matrixMultiply(m, matrixTranslation(-parentPart->offset.x, -parentPart->offset.y, -parentPart->offset.z));
    m = matrixMultiply(m, parentPart->inverseOrientation);
    m = matrixMultiply(m, parentPart->worldMatrix);
    // Out-of-range file values must not reach the physics engine as a pose.
    if (!finite(m))
        return;
    // Parts hanging from this child read this matrix when their own joints are placed.
    childPart->worldMatrix = m;
    childPart->drawMatrix = m;
    childPart->setBodyPosition(Vector3(m(3, 0), m(3, 1), m(3, 2)));
    Matrix rotation = m;
    // The position was set separately above, so only the rotation is passed on.
    rotation(3, 0) = rotation(3, 1) = rotation(3, 2) = 0;
    childPart->setBodyRotation(rotation);
}

} // namespace vx
