/*
 * Builds ODE contact joints from contact lists. createContactJoints picks one side as the acting
 * part, asks chooseContactSurface for friction and bounce contact by contact, fills a slot and
 * attaches the joint to both root bodies. Only when a joint was made does holdToParent tie the
 * parts to their aircraft. The joints belong to the shared physicsWorld and contactGroup, which
 * must exist before the call.
 */
#include "world/ContactDispatch.h"

#include <algorithm>
#include <limits>

#include "world/ObjectType.h"
#include "world/PhysicsBody.h"
#include "world/PhysicsWorld.h"
#include "world/SceneAircraft.h"

namespace vx {

namespace {

// ODE ignores bounce and soft_cfm unless their mode bits are set; dContactApprox1 makes mu a
// factor of the normal force instead of a fixed limit.
constexpr int BASE_MODE = dContactBounce | dContactSoftCFM | dContactApprox1;

int knownMaterial(int material) { return material >= 1 && material <= 3 ? material : 2; }

Vector3 bodyZAxis(PhysicsBody* part)
{
    if (!part->bodyId)
        return {0, 0, 1};
    dVector3 axis;
    dBodyVectorToWorld(part->bodyId, 0, 0, 1, axis);
    return {static_cast<float>(axis[0]), static_cast<float>(axis[1]), static_cast<float>(axis[2])};
}

// An independent part of an aircraft stays on its parent (or on part 0 when
// the parent is no root of its own) while it touches something.
void holdToParent(PhysicsBody* part)
{
    if (!part->independent || part->detached)
        return;
    SceneAircraft* aircraft = part->owningAircraft();
    if (!aircraft)
        return;
    PhysicsBody* parent = aircraft->getPart(part->parentIndex);
    if (!parent || !parent->independent)
        parent = aircraft->getPart(0);
    // This also stops part 0 from being joined to itself.
    if (!parent || parent->bodyId == part->bodyId)
        return;
    dJointID ball = dJointCreateBall(physicsWorld, contactGroup);
    // The bodies must be attached first, because ODE stores the anchor relative to them.
    dJointAttach(ball, parent->bodyId, part->bodyId);
    const Vector3 anchor = part->getBodyPosition();
    dJointSetBallAnchor(ball, anchor.x, anchor.y, anchor.z);
}

} // namespace

ContactSurface chooseContactSurface(int partnerType, int materialA, int materialB, float floatVal, float depth,
                                    float speedSq)
{
    ContactSurface c;
    dSurfaceParameters& s = c.surface;
    const double d = depth, v2 = speedSq;
    if (partnerType == WATER || partnerType == WATER_REF) {
        s.bounce = 0.1;
        s.bounce_vel = 1.0;
        if (floatVal <= 2.0f) {
            c.kind = SurfaceKind::FLOATING;
            c.alongPartAxis = true;
            s.mode = dContactMu2 | dContactFDir1 | BASE_MODE;
            // A floatVal of 1 at depth 0.5 and squared speed 4 gives mu 0.02, mu2 0.04 and
            // soft_cfm 1.
            s.mu = 0.01 * d * v2;
            s.mu2 = 0.02 * d * v2;
            s.soft_cfm = floatVal;
        } else {
            c.kind = SurfaceKind::WATER_DRAG;
            s.mode = BASE_MODE;
            // The added 0.01 leaves some friction at rest; depth 0.5 and squared speed 4 give 0.1
            // * 4 * 1.5 + 0.01 = 0.61.
            s.mu = 0.1 * v2 * (d + 1) + 0.01;
            s.soft_cfm = floatVal * 0.5;
        }
        return c;
    }
    const int a = knownMaterial(materialA), b = knownMaterial(materialB);
    // The order of the tests decides mixed pairs: 1 against 3 grips, 3 against 2 skids.
    if (a == 1 || b == 1) {
        c.kind = SurfaceKind::GRIP;
        s.mode = BASE_MODE;
        s.mu = std::numeric_limits<double>::max();
        s.bounce = 0.9;
        s.bounce_vel = 5.0;
        s.soft_cfm = 0.001;
    } else if (a == 3 || b == 3) {
        c.kind = SurfaceKind::SKID;
        c.alongPartAxis = true;
        s.mode = dContactMu2 | dContactFDir1 | BASE_MODE;
        // mu acts along fdir1 and mu2 across it, so the part slides along its z axis far more
        // easily than sideways.
        s.mu = 0.23;
        s.mu2 = 1.2;
        s.bounce = 0.6;
        s.bounce_vel = 2.0;
        s.soft_cfm = 0.005;
    } else {
        c.kind = SurfaceKind::ORDINARY;
        s.mode = BASE_MODE;
        s.mu = 1.0;
        s.bounce = 0.2;
        s.bounce_vel = 2.0;
        s.soft_cfm = 0.002;
    }
    return c;
}

int createContactJoints(dContact* slots, PhysicsBody* a, PhysicsBody* b, const Vector3* positions,
                        const Vector3* normals, const float* depths, int count, int partnerType)
{
    if (count <= 0 || (!a && !b))
        return 0;
    dBodyID bodyA = a ? a->rootBodyId() : nullptr;
    dBodyID bodyB = b ? b->rootBodyId() : nullptr;
    // Parts that share a root body must not be joined to themselves; two missing bodies end here
    // as well.
    if (bodyA == bodyB)
        return 0;
    const int materialA = a ? a->material : 2;
    const int materialB = b ? b->material : 2;
    PhysicsBody* part = a ? a : b;
    const float speedSq = vector3LengthSq(part->localVelocity);
    // Contacts past the first 30 are dropped. slots needs an entry for each one kept, since a
    // contact skipped below still leaves its slot unused.
    const int used = std::min(count, MAX_CONTACT_JOINTS);

    int made = 0;
    for (int i = 0; i < used; ++i) {
        const float d = depths[i];
        // A contact that does not reach into the surface would pull the bodies together.
        if (!(d > 0.0f))
            continue;
        const ContactSurface choice = chooseContactSurface(partnerType, materialA, materialB, part->floatVal, d,
                                                           speedSq);
        // With several water contacts the last one's depth remains.
        if (choice.kind == SurfaceKind::FLOATING || choice.kind == SurfaceKind::WATER_DRAG)
            part->waterDepth = d;
        if (choice.kind == SurfaceKind::FLOATING && part->owningAircraft())
            part->applyContactDrag(d, positions[i], count);

        dContact& slot = slots[i];
        slot.surface = choice.surface;
        if (choice.alongPartAxis) {
            const Vector3 z = bodyZAxis(part);
            slot.fdir1[0] = z.x;
            slot.fdir1[1] = z.y;
            slot.fdir1[2] = z.z;
            slot.fdir1[3] = 0;
        }
        slot.geom.pos[0] = positions[i].x;
        slot.geom.pos[1] = positions[i].y;
        slot.geom.pos[2] = positions[i].z;
        slot.geom.pos[3] = 0;
        slot.geom.normal[0] = normals[i].x;
        slot.geom.normal[1] = normals[i].y;
        slot.geom.normal[2] = normals[i].z;
        slot.geom.normal[3] = 0;
        slot.geom.depth = d;
        slot.geom.g1 = nullptr;
        slot.geom.g2 = nullptr;
        slot.geom.side1 = -1;
        slot.geom.side2 = -1;

        dJointID joint = dJointCreateContact(physicsWorld, contactGroup, &slot);
        // ODE wants the normal to point into the first body, which matches the list's direction
        // towards a; swapping the bodies would reverse the push.
        dJointAttach(joint, bodyA, bodyB);
        if (a)
            a->addJointFeedback(joint, 1);
        if (b)
            b->addJointFeedback(joint, 2);
        ++made;
    }
    // One hold per part and call: a joint per contact would over-constrain the pair.
    if (made > 0) {
        if (a)
            holdToParent(a);
        if (b)
            holdToParent(b);
    }
    return made;
}

} // namespace vx
