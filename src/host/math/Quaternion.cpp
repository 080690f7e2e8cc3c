/*
 * Turns rotation matrices and axis-angle pairs into quaternions, and normalises, combines and
 * blends them. The vector part is the axis times the sine of half the angle, and w is the cosine
 * of that half. The signs of the matrix conversion follow the row-vector layout of Matrix.
 */
#include "host/math/Quaternion.h"

#include "host/math/Matrix.h"

#include <cmath>

namespace vx {

Quaternion quaternionRotationMatrix(const Matrix& m)
{
    // Largest-diagonal branch keeps the square root away from zero.
    const float trace = m.m[0][0] + m.m[1][1] + m.m[2][2];
    Quaternion q;
    if (trace > 0.0f) {
        // s is four times w. The identity has trace 3, so s = 4, w = 1 and the differences leave
        // x, y and z at 0.
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q.w = 0.25f * s;
        q.x = (m.m[1][2] - m.m[2][1]) / s;
        q.y = (m.m[2][0] - m.m[0][2]) / s;
        q.z = (m.m[0][1] - m.m[1][0]) / s;
    } else if (m.m[0][0] > m.m[1][1] && m.m[0][0] > m.m[2][2]) {
        // A half turn about x has the diagonal 1, -1, -1: s = 2 * sqrt(4) = 4, so x = 1 and w = 0.
        const float s = std::sqrt(1.0f + m.m[0][0] - m.m[1][1] - m.m[2][2]) * 2.0f;
        q.w = (m.m[1][2] - m.m[2][1]) / s;
        q.x = 0.25f * s;
        q.y = (m.m[0][1] + m.m[1][0]) / s;
        q.z = (m.m[2][0] + m.m[0][2]) / s;
    } else if (m.m[1][1] > m.m[2][2]) {
        const float s = std::sqrt(1.0f + m.m[1][1] - m.m[0][0] - m.m[2][2]) * 2.0f;
        q.w = (m.m[2][0] - m.m[0][2]) / s;
        q.x = (m.m[0][1] + m.m[1][0]) / s;
        q.y = 0.25f * s;
        q.z = (m.m[1][2] + m.m[2][1]) / s;
    } else {
        const float s = std::sqrt(1.0f + m.m[2][2] - m.m[0][0] - m.m[1][1]) * 2.0f;
        q.w = (m.m[0][1] - m.m[1][0]) / s;
        q.x = (m.m[2][0] + m.m[0][2]) / s;
        q.y = (m.m[1][2] + m.m[2][1]) / s;
        q.z = 0.25f * s;
    }
    return q;
}

Quaternion quaternionRotationAxis(const Vector3& axis, float angle)
{
    const Vector3 v = vector3Normalize(axis);
    const float s = std::sin(angle * 0.5f);
    return {v.x * s, v.y * s, v.z * s, std::cos(angle * 0.5f)};
}

Quaternion quaternionNormalize(const Quaternion& q)
{
    const float len = std::sqrt(quaternionDot(q, q));
    if (len == 0.0f)
        return {0, 0, 0, 0};
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}

Quaternion quaternionMultiply(const Quaternion& a, const Quaternion& b)
{
    // Hamilton product b * a: rotate by a, then by b.
    return {b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y,
            b.w * a.y - b.x * a.z + b.y * a.w + b.z * a.x,
            b.w * a.z + b.x * a.y - b.y * a.x + b.z * a.w,
            b.w * a.w - b.x * a.x - b.y * a.y - b.z * a.z};
}

Quaternion quaternionSlerp(const Quaternion& a, const Quaternion& b, float t)
{
    float cosine = quaternionDot(a, b);
    float sign = 1.0f;
    // q and -q are the same rotation, so a negative dot product means that -b is nearer to a; its
    // weight is negated at the end.
    if (cosine < 0.0f) {
        cosine = -cosine;
        sign = -1.0f;
    }
    float wa = 1.0f - t, wb = t;
    // Close to 1 the sine in the divisor nears zero, so the linear weights stay. This also keeps
    // acos within its range when rounding lifts the dot product above 1.
    if (cosine < 0.9999f) {
        const float angle = std::acos(cosine);
        const float invSin = 1.0f / std::sin(angle);
        wa = std::sin((1.0f - t) * angle) * invSin;
        wb = std::sin(t * angle) * invSin;
    }
    wb *= sign;
    return {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
}

} // namespace vx
