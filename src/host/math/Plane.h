#pragma once
#include "host/math/Vector.h"

namespace vx {

struct Matrix;

// a x + b y + c z + d = 0.
struct Plane {
    float a = 0, b = 0, c = 0, d = 0;
    constexpr Plane() = default;
    constexpr Plane(float a_, float b_, float c_, float d_) : a(a_), b(b_), c(c_), d(d_) {}
    constexpr bool operator==(const Plane&) const = default;
};

constexpr float planeDotCoord(const Plane& p, const Vector3& v) { return p.a * v.x + p.b * v.y + p.c * v.z + p.d; }
constexpr float planeDotNormal(const Plane& p, const Vector3& v) { return p.a * v.x + p.b * v.y + p.c * v.z; }
Plane planeFromPointNormal(const Vector3& point, const Vector3& normal);
// Normal is normalise(cross(b - a, c - a)).
Plane planeFromPoints(const Vector3& a, const Vector3& b, const Vector3& c);
Plane planeNormalize(const Plane& p);
// False when the line is parallel to the plane.
bool planeIntersectLine(Vector3& out, const Plane& p, const Vector3& v1, const Vector3& v2);
// Transforms a plane by a matrix given as the inverse transpose of the point transform.
Plane planeTransform(const Plane& p, const Matrix& inverseTranspose);

} // namespace vx
