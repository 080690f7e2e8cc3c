/*
 * Plain value types of two, three and four floats, with the arithmetic that the planes and
 * quaternions build on. Most of it is constexpr and inline; the length and normalise functions,
 * which need a square root, are only declared here. Components start at zero.
 */
#pragma once
// Single-precision vectors with the graphics library's conventions: row
// vectors, left-handed coordinates, y up.

namespace vx {

struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vector3& operator+=(const Vector3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr Vector3& operator-=(const Vector3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    // One reciprocal serves all three components, so the last bit can differ from a true division.
    // A zero s gives infinities or NaN; the caller checks for it, as vector3Normalize does.
    constexpr Vector3& operator/=(float s) { const float inv = 1.0f / s; x *= inv; y *= inv; z *= inv; return *this; }
    constexpr bool operator==(const Vector3&) const = default;
};

// The left operand is a copy, so the compound operator can change it and the caller's vector stays
// as it was.
constexpr Vector3 operator+(Vector3 a, const Vector3& b) { return a += b; }
constexpr Vector3 operator-(Vector3 a, const Vector3& b) { return a -= b; }
constexpr Vector3 operator-(const Vector3& a) { return {-a.x, -a.y, -a.z}; }
constexpr Vector3 operator*(Vector3 a, float s) { return a *= s; }
constexpr Vector3 operator*(float s, Vector3 a) { return a *= s; }
constexpr Vector3 operator/(Vector3 a, float s) { return a /= s; }

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr bool operator==(const Vector4&) const = default;
};

float vector3Length(const Vector3& v);
constexpr float vector3LengthSq(const Vector3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
constexpr float vector3Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Order matters: x cross y gives (0, 0, 1), y cross x gives (0, 0, -1). planeFromPoints gets the
// side its normal points to from this.
constexpr Vector3 vector3Cross(const Vector3& a, const Vector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero vector normalises to zero, as the graphics library does.
Vector3 vector3Normalize(const Vector3& v);
// t is not clamped, so values outside 0 .. 1 extrapolate; from 2 to 6 with t = 0.25 gives 3.
constexpr Vector3 vector3Lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }
// Works on each component apart, so the result may equal neither input. A comparison with NaN is
// false and takes b's component.
constexpr Vector3 vector3Minimize(const Vector3& a, const Vector3& b)
{
    return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
}
constexpr Vector3 vector3Maximize(const Vector3& a, const Vector3& b)
{
    return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
}

} // namespace vx
