/*
 * Tests points against the water's rectangle with strict bounds; the default contact and splash
 * methods do nothing, leaving the effects to derived classes.
 */
#include "world/WaterObject.h"

namespace vx {

bool WaterObject::containsStrictly(float x, float z) const
{
    return waterRect[0] < x && x < waterRect[1] && waterRect[2] < z && z < waterRect[3];
}

bool WaterObject::collectFloatContacts(Vector3*, Vector3*, float*, int&, CollisionModel*) { return false; }

bool WaterObject::collectSurfaceFloatContacts(Vector3*, Vector3*, float*, int&, CollisionModel*) { return false; }

void WaterObject::splash(const Vector3&, const Vector3&) {}

} // namespace vx
