#pragma once
// The physics engine's double-precision vectors as the program's floats.

#include <ode/ode.h>

#include "host/math/Vector.h"
#include "platform/VectorHelpers.h"

namespace vx {

inline Vector3 odeVector(const dReal* d)
{
    Vector3 v;
    vec3FromDouble(v, d);
    return v;
}

} // namespace vx
