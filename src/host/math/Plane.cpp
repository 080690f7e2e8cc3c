/*
 * Builds, normalises, intersects and transforms planes held as four coefficients; planeDotCoord is
 * positive on the side the normal points to.
 */
#include "host/math/Plane.h"

#include "host/math/Matrix.h"

#include <cmath>

namespace vx {

Plane planeFromPointNormal(const Vector3& point, const Vector3& normal)
{
    return {normal.x, normal.y, normal.z, -vector3Dot(point, normal)};
}

Plane planeFromPoints(const Vector3& a, const Vector3& b, const Vector3& c)
{
    const Vector3 n = vector3Normalize(vector3Cross(b - a, c - a));
    return planeFromPointNormal(a, n);
}

Plane planeNormalize(const Plane& p)
{
    const float len = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
    if (len == 0.0f)
        return {0, 0, 0, 0};
    // d is scaled with the normal, so the plane stays where it was.
    const float inv = 1.0f / len;
    return {p.a * inv, p.b * inv, p.c * inv, p.d * inv};
}

bool planeIntersectLine(Vector3& out, const Plane& p, const Vector3& v1, const Vector3& v2)
{
    const Vector3 dir = v2 - v1;
    const float denom = planeDotNormal(p, dir);
    if (denom == 0.0f)
        return false;
    // t is not limited to 0 .. 1, so the hit may lie outside v1 .. v2. For the plane z = 0, z
    // going from 2 to -2 gives -2 / -4 = 0.5.
    const float t = -planeDotCoord(p, v1) / denom;
    out = v1 + dir * t;
    return true;
}

Plane planeTransform(const Plane& p, const Matrix& m)
{
    const Vector4 r = vector4Transform({p.a, p.b, p.c, p.d}, m);
    return {r.x, r.y, r.z, r.w};
}

} // namespace vx
