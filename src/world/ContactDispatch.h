#pragma once
// Turning contact lists into the physics engine's contact joints: the surface
// chosen by water or by the two sides' materials, at most 30 joints a call.

#include <ode/ode.h>

#include "host/math/Vector.h"

namespace vx {

class PhysicsBody;

inline constexpr int MAX_CONTACT_JOINTS = 30;

enum class SurfaceKind {
    // Light part in water: friction along and across its z axis grows with depth and speed.
    FLOATING,
    // Heavy part in water: one friction value from depth and speed.
    WATER_DRAG,
    // Material 1: no sliding, lively bounce above 5 m/s.
    GRIP,
    // Material 3: skids along the body z axis.
    SKID,
    // Material 2 and every unknown material.
    ORDINARY,
};

struct ContactSurface {
    SurfaceKind kind = SurfaceKind::ORDINARY;
    dSurfaceParameters surface{};
    // The first friction direction is the part's body z axis.
    bool alongPartAxis = false;
};

// The surface of one contact. Materials other than 1 to 3 count as 2; the
// water values come from the part (the first side, or the second when the
// first is the world): its floatVal, the depth and its squared speed.
ContactSurface chooseContactSurface(int partnerType, int materialA, int materialB, float floatVal, float depth,
                                    float speedSq);

// Contact joints between a and b (null = the static world) in the contact
// group, registered with both sides' joint feedback; an independent part of
// an aircraft is also held to its parent by one ball joint for the call.
// Contacts without depth make no joint. Returns the contact joints made.
int createContactJoints(dContact* slots, PhysicsBody* a, PhysicsBody* b, const Vector3* positions,
                        const Vector3* normals, const float* depths, int count, int partnerType);

} // namespace vx
