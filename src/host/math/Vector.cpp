/*
 * Takes lengths and makes unit vectors, with zero length handled apart to avoid a division by
 * zero.
 */
#include "host/math/Vector.h"

#include <cmath>

namespace vx {

float vector3Length(const Vector3& v) { return std::sqrt(vector3LengthSq(v)); }

Vector3 vector3Normalize(const Vector3& v)
{
    const float len = vector3Length(v);
    if (len == 0.0f)
        return {};
    return v / len;
}

} // namespace vx
