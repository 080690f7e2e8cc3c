#include "aircraft/Joint.h"

#include <istream>
#include <ostream>
#include <string>

#include "aircraft/BodyPart.h"
#include "aircraft/FlyingModel.h"
#include "host/math/Matrix.h"
#include "platform/VectorHelpers.h"

namespace vx {

namespace {

Vector3 translationOf(const Matrix& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }

bool readVector(std::istream& in, Vector3& v)
{
    std::string label;
    return static_cast<bool>(in >> label >> v.x >> v.y >> v.z);
}

} // namespace

Joint::Joint() = default;

Joint::~Joint() = default;

int Joint::readJoint(std::istream& in, FlyingModel* model, const Vector3&)
{
    owner = model;
    std::string label;
    in >> label >> parentIndex >> label >> childIndex;
    if (!in || !model)
        return MODEL_FILE_ERROR;
    // The child is the part just read; the parent one read before it.
    const int newest = model->partCount() - 1;
    if (childIndex != newest || parentIndex < 0 || parentIndex >= childIndex)
        return MODEL_FILE_ERROR;
    parentPart = model->getPart(parentIndex);
    childPart = model->getPart(childIndex);

    readVector(in, anchor);
    readVector(in, axis1);
    readVector(in, axis2);
    in >> label >> maxAngle >> label >> targetVelocity >> label >> maxMotorForce >> label >> fudgeFactor;
    int count = 0;
    in >> label >> count;
    if (!in || count < 0)
        return MODEL_FILE_ERROR;
    // Pairs beyond the four the joint keeps are read and dropped.
    inputCount = count < MAX_INPUTS ? count : MAX_INPUTS;
    for (int i = 0; i < count && in; ++i) {
        int channel = 0, gain = 0;
        in >> channel >> gain;
        if (i < MAX_INPUTS) {
            inputChannels[i] = channel;
            inputGains[i] = gain;
        }
    }
    int spring = 0, gearFlag = 0, hideFlag = 0;
    in >> springStiffness >> defaultSpringStiffness >> spring;
    in >> label >> gearFlag >> gearSpeed >> retractDelay >> extendDelay >> reservedGearInt >> hideFlag;
    if (!in)
        return MODEL_FILE_ERROR;
    springOn = spring != 0;
    gear = gearFlag != 0;
    hideWhenRetracted = hideFlag != 0;
    vec3NormalizeSnap(axis1);
    return 0;
}

void Joint::writeJoint(std::ostream& out)
{
    out << jointType << '\n';
    out << "bi1 " << parentIndex << " bi2 " << childIndex << '\n';
    out << "anchor " << anchor.x << ' ' << anchor.y << ' ' << anchor.z << '\n';
    out << "axis1 " << axis1.x << ' ' << axis1.y << ' ' << axis1.z << '\n';
    out << "axis2 " << axis2.x << ' ' << axis2.y << ' ' << axis2.z << '\n';
    out << "maxAngle " << maxAngle << " targetVel " << targetVelocity << " fMax " << maxMotorForce
        << " fudgeFactor " << fudgeFactor << '\n';
    out << "inputs " << inputCount;
    for (int i = 0; i < inputCount; ++i)
        out << ' ' << inputChannels[i] << ' ' << inputGains[i];
    out << '\n';
    out << springStiffness << ' ' << defaultSpringStiffness << ' ' << int(springOn) << '\n';
    out << "gear " << int(gear) << ' ' << gearSpeed << ' ' << retractDelay << ' ' << extendDelay << ' '
        << reservedGearInt << ' ' << int(hideWhenRetracted) << '\n';
}

void Joint::storeJointDefaults() { defaultSpringStiffness = springStiffness; }

void Joint::restoreJointDefaults() { springStiffness = defaultSpringStiffness; }

void Joint::computeAnchorOffset(const Vector3& mainCentreOfMass) { anchorOffset = anchor - mainCentreOfMass; }

// TODO(#9): the physics joints of the ball, hinge, slider, hinge-2 and fixed
// types; until then every joint places its child kinematically.
void Joint::createOdeJoint() {}

void Joint::destroyJoint()
{
    broken = true;
    if (odeJoint)
        dJointDestroy(odeJoint);
    if (motorJoint)
        dJointDestroy(motorJoint);
    odeJoint = nullptr;
    motorJoint = nullptr;
    // Only the slots in use: a one-input joint must not take channel 0 with it.
    if (parentPart) {
        for (int i = 0; i < inputCount && i < 2; ++i)
            parentPart->disconnectInputChannel(inputChannels[i]);
    }
}

void Joint::resetJoint()
{
    destroyJoint();
    broken = false;
    createOdeJoint();
    jointAngle = 0;
    gearFailed = false;
    gearTimer = 0;
    gearDirection = 1;
    gearMoving = false;
    if (hideWhenRetracted && owner)
        owner->setSubtreeHidden(childIndex, false);
}

void Joint::stepJoint(float, bool)
{
    if (broken || !parentPart || !childPart)
        return;
    Matrix m = childPart->localOrientation;
    m.m[3][0] = childPart->offset.x;
    m.m[3][1] = childPart->offset.y;
    m.m[3][2] = childPart->offset.z;
    m = matrixMultiply(m, matrixTranslation(-anchor.x, -anchor.y, -anchor.z));
    m = matrixMultiply(m, matrixRotationAxis(axis1, static_cast<float>(jointAngle)));
    m = matrixMultiply(m, matrixTranslation(anchor.x, anchor.y, anchor.z));
    m = matrixMultiply(m, matrixTranslation(-parentPart->offset.x, -parentPart->offset.y, -parentPart->offset.z));
    m = matrixMultiply(m, parentPart->inverseOrientation);
    m = matrixMultiply(m, parentPart->worldMatrix);
    childPart->worldMatrix = m;
    childPart->drawMatrix = m;
    childPart->setBodyPosition(translationOf(m));
    Matrix rotation = m;
    rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0;
    childPart->setBodyRotation(rotation);
    if (!childPart->independent && owner) {
        if (BodyPart* main = owner->getPart(0)) {
            childPart->setBodyLinearVelocity(main->getBodyLinearVelocity());
            childPart->setBodyAngularVelocity(main->getBodyAngularVelocity());
        }
    }
}

} // namespace vx
