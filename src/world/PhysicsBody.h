#pragma once
// The scene's view of an object with its own rigid body (every aircraft part,
// the BODY scene object, bullets): the values the fixed step and the contact
// joints read and write. The part classes derive from it and fill in the
// operations; the defaults serve a loose body that owns its whole pose.

#include <ode/ode.h>

#include "world/WorldObject.h"

namespace vx {

class SceneAircraft;

class PhysicsBody : public WorldObject {
public:
    PhysicsBody() = default;
    explicit PhysicsBody(Mesh* mesh) : WorldObject(mesh) {}

    // Made by the part in the scene's physics world; goes with the world.
    dBodyID bodyId = nullptr;
    // Contact material: 1 hard and grippy, 2 ordinary, 3 skids along the body z axis.
    int material = 2;
    // Water behaviour: 2 or less floats with friction along the body z axis.
    float floatVal = 20.0f;
    // Depth below the water this step; -1 when dry.
    float waterDepth = -1.0f;
    // A root of its own within its aircraft.
    std::uint8_t independent = 0;
    std::uint8_t detached = 0;
    int parentIndex = 0;
    // Air-relative velocity in part coordinates, kept every step.
    Vector3 localVelocity;

    // Null for a body that belongs to no aircraft.
    virtual SceneAircraft* owningAircraft();
    // The body the part's forces and contacts act on.
    virtual dBodyID rootBodyId();
    virtual Vector3 getBodyPosition();
    // side 1: the part is the joint's first body, 2: its second.
    virtual void addJointFeedback(dJointID joint, int side);
    virtual void applyContactDrag(float depth, const Vector3& position, int count);
    // World matrix and bounding sphere from the body's pose.
    virtual void updateWorldMatrix();
    // The collision model follows the world matrix.
    virtual void updateCollisionShape();
    virtual void stopSound();
    virtual void setSoundVolume(int volume);
};

} // namespace vx
