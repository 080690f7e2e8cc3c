#pragma once
// A bullet: a small free rigid body that leaves the aircraft's nose at a fixed
// speed, collides with everything but other bullets, and at its first contact
// puffs smoke and plays the hit sound (on water it asks the water for a
// splash instead), then leaves the scene at the next step.

#include "aircraft/BodyPart.h"

namespace vx {

class Bullet : public BodyPart {
public:
    static constexpr float SPEED = 125.0f;
    static constexpr float BULLET_MASS = 0.2f;
    static constexpr float BULLET_INERTIA = 0.08f;
    // Ahead of the nose by this many model radii.
    static constexpr float MUZZLE_DISTANCE = 1.5f;
    static constexpr int PUFFS = 3;

    Bullet();

    void stepObject(float dt) override;
    bool canCollideWith(WorldObject* other) override;
    void onCollision(const Vector3* positions, const Vector3* normals, const float* depths, int count,
                     WorldObject* other) override;
    // Always visible; only the sort key is kept.
    void cullByDistance(const Vector3& eye) override;

    bool hit = false;

private:
    void puffSmoke();
};

} // namespace vx
