#pragma once
#include "host/math/Vector.h"

namespace vx {

struct Matrix;

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr bool operator==(const Quaternion&) const = default;
};

Quaternion quaternionRotationMatrix(const Matrix& m);
// The axis is normalised first.
Quaternion quaternionRotationAxis(const Vector3& axis, float angle);
Quaternion quaternionNormalize(const Quaternion& q);
constexpr float quaternionDot(const Quaternion& a, const Quaternion& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
// The rotation a followed by the rotation b (the graphics library's order).
Quaternion quaternionMultiply(const Quaternion& a, const Quaternion& b);
// Shortest-arc spherical interpolation, t in [0, 1].
Quaternion quaternionSlerp(const Quaternion& a, const Quaternion& b, float t);

} // namespace vx
