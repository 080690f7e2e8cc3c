#pragma once
// What the scene needs of a water object (plain or reflective): its level and
// rectangle for height queries, and the floating contacts of a body's
// collision model dipping into it. The water classes fill these in.

#include "world/WorldObject.h"

namespace vx {

class GfxTexture;

class WaterObject : public WorldObject {
public:
    // (0, 1, 0, -level).
    Plane waterPlane{0, 1, 0, 0};
    // x0, x1, z0, z1 in world space.
    float waterRect[4] = {0, 0, 0, 0};
    // Not owned; the scene's render pass sets it every frame, null without a reflection.
    GfxTexture* reflectionTexture = nullptr;

    float level() const { return -waterPlane.d; }
    // Edges and corners are outside.
    bool containsStrictly(float x, float z) const;

    // Reflective water: stops before a shape once more than 8 contacts exist.
    virtual bool collectFloatContacts(Vector3* positions, Vector3* normals, float* depths, int& count,
                                      CollisionModel* model);
    // Plain water: visits every shape.
    virtual bool collectSurfaceFloatContacts(Vector3* positions, Vector3* normals, float* depths, int& count,
                                             CollisionModel* model);
    virtual void splash(const Vector3& point, const Vector3& velocity);
};

} // namespace vx
