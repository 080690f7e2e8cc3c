#pragma once
// Joins a child part of a model to its parent. Two faces: a physics joint of
// the kind the joint type names, and a kinematic placement every step that
// puts the child where the parent's pose, the anchor, the axis and the
// current angle say. The angle comes from servos, a retractable-gear
// sequence or the physics hinge itself.

#include <cstdint>
#include <iosfwd>

#include <ode/ode.h>

#include "host/math/Vector.h"

namespace vx {

class BodyPart;
class FlyingModel;

enum JointType : std::int32_t {
    JOINT_NONE = 0,
    JOINT_BALL = 1,
    JOINT_HINGE = 2,
    JOINT_SLIDER = 3,
    JOINT_KINEMATIC = 4,
    JOINT_KINEMATIC_ALT = 5,
    JOINT_HINGE2 = 6,
    JOINT_FIXED = 7,
};

class Joint {
public:
    static constexpr int MAX_INPUTS = 4;

    Joint();
    virtual ~Joint();
    Joint(const Joint&) = delete;
    Joint& operator=(const Joint&) = delete;

    virtual void stepJoint(float dt, bool live);
    // 0, or 99999 when the record ran out, held a malformed value or names a
    // part that is not in the model (the values read up to then are kept).
    virtual int readJoint(std::istream& in, FlyingModel* model, const Vector3& mainCentreOfMass);
    virtual void writeJoint(std::ostream& out);
    virtual void restoreJointDefaults();
    virtual void storeJointDefaults();
    virtual void createOdeJoint();

    void computeAnchorOffset(const Vector3& mainCentreOfMass);
    void destroyJoint();
    void resetJoint();
    void setHingeStops(float high, float low);
    float maxAngleRadians() const;

    FlyingModel* owner = nullptr;
    BodyPart* parentPart = nullptr;
    BodyPart* childPart = nullptr;
    dJointID odeJoint = nullptr;
    dJointID motorJoint = nullptr;
    dJointGroupID jointGroup = nullptr;
    bool broken = false;
    bool springOn = false;
    bool gear = false;
    bool gearFailed = false;
    bool gearMoving = false;
    bool hideWhenRetracted = true;
    std::int32_t parentIndex = 0;
    std::int32_t childIndex = 0;
    std::int32_t jointType = JOINT_NONE;
    std::int32_t inputChannels[MAX_INPUTS] = {};
    std::int32_t inputCount = 0;
    std::int32_t inputGains[MAX_INPUTS] = {1, 1, 1, 1};
    std::int32_t gearDirection = 1;
    float maxAngle = 30.0f;
    float targetVelocity = 0;
    float maxMotorForce = 0;
    float fudgeFactor = 0.1f;
    float springStiffness = 1.0f;
    float defaultSpringStiffness = 1.0f;
    float gearSpeed = 1.0f;
    float gearTimer = 0;
    float retractDelay = 0;
    float extendDelay = 0;
    std::int32_t reservedGearInt = 0;
    Vector3 anchor;
    Vector3 anchorOffset;
    Vector3 axis1{1, 0, 0};
    Vector3 axis2{0, 1, 0};
    double jointAngle = 0;

private:
    void stepGear(float dt);
    void placeChild();
    void setSubtreeHidden(bool hidden);
};

} // namespace vx
