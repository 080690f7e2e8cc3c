/*
 * Carries a loose rigid body's pose from the physics engine into the scene: rotation and position
 * become the world matrix, which places the bounding centre and then the collision model.
 * updateCollisionShape only passes on the stored matrix, so it has to run after updateWorldMatrix.
 * The aircraft and sound operations do nothing here and are left to derived classes.
 */
#include "world/PhysicsBody.h"

#include "platform/Mesh.h"
#include "world/CollisionModel.h"

namespace vx {

SceneAircraft* PhysicsBody::owningAircraft() { return nullptr; }

dBodyID PhysicsBody::rootBodyId() { return bodyId; }

Vector3 PhysicsBody::getBodyPosition()
{
    if (!bodyId)
        return {};
    const dReal* p = dBodyGetPosition(bodyId);
    return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
}

void PhysicsBody::addJointFeedback(dJointID, int) {}

void PhysicsBody::applyContactDrag(float, const Vector3&, int) {}

void PhysicsBody::updateWorldMatrix()
{
    if (!bodyId)
        return;
    // The engine's rotation is row-major for column vectors: its transpose is ours.
    const dReal* r = dBodyGetRotation(bodyId);
    const dReal* p = dBodyGetPosition(bodyId);
    Matrix m = Matrix::identity();
    for (int row = 0; row < 3; ++row) {
        // The engine pads each rotation row to four values, hence the stride of 4: row 0, column 1
        // reads r[4].
        for (int column = 0; column < 3; ++column)
            m.m[row][column] = static_cast<float>(r[column * 4 + row]);
        m.m[3][row] = static_cast<float>(p[row]);
    }
    worldMatrix = m;
    boundCentre = model ? vector3TransformCoord(model->boundingCentre(), worldMatrix)
                        : Vector3(m.m[3][0], m.m[3][1], m.m[3][2]);
}

void PhysicsBody::updateCollisionShape()
{
    if (collisionModel)
        collisionModel->setModelTransform(worldMatrix);
}

void PhysicsBody::stopSound() {}

void PhysicsBody::setSoundVolume(int) {}

} // namespace vx
