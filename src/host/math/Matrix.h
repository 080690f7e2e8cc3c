#pragma once
// 4x4 single-precision matrices, row-vector convention (v' = v M), left-handed.
// A world matrix is scale x orientation x translation; translation is row 4.

#include "host/math/Vector.h"

namespace vx {

struct Quaternion;
struct Plane;

struct Matrix {
    float m[4][4] = {};
    constexpr Matrix() = default;
    constexpr Matrix(float m11, float m12, float m13, float m14,
                     float m21, float m22, float m23, float m24,
                     float m31, float m32, float m33, float m34,
                     float m41, float m42, float m43, float m44)
        : m{{m11, m12, m13, m14}, {m21, m22, m23, m24}, {m31, m32, m33, m34}, {m41, m42, m43, m44}} {}
    constexpr float& operator()(int row, int col) { return m[row][col]; }
    constexpr float operator()(int row, int col) const { return m[row][col]; }
    constexpr bool operator==(const Matrix&) const = default;
    static constexpr Matrix identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }
};

// a then b: matrixMultiply(a, b) = a x b.
Matrix matrixMultiply(const Matrix& a, const Matrix& b);
Matrix matrixTranspose(const Matrix& a);
// False (and out unchanged) when the matrix is singular; det receives the determinant.
bool matrixInverse(Matrix& out, const Matrix& a, float* det = nullptr);
float matrixDeterminant(const Matrix& a);

Matrix matrixTranslation(float x, float y, float z);
Matrix matrixScaling(float x, float y, float z);
Matrix matrixRotationX(float angle);
Matrix matrixRotationY(float angle);
Matrix matrixRotationZ(float angle);
// The axis is normalised first.
Matrix matrixRotationAxis(const Vector3& axis, float angle);
// Roll about z, then pitch about x, then yaw about y.
Matrix matrixRotationYawPitchRoll(float yaw, float pitch, float roll);
Matrix matrixRotationQuaternion(const Quaternion& q);
Matrix matrixLookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up);
Matrix matrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);
Matrix matrixOrthoLH(float width, float height, float zNear, float zFar);
Matrix matrixOrthoOffCenterLH(float left, float right, float bottom, float top, float zNear, float zFar);
// Reflection in a plane (normalised first).
Matrix matrixReflect(const Plane& plane);

// v' = (v, 1) M divided by w.
Vector3 vector3TransformCoord(const Vector3& v, const Matrix& m);
// v' = (v, 0) M: direction only.
Vector3 vector3TransformNormal(const Vector3& v, const Matrix& m);
Vector4 vector3Transform(const Vector3& v, const Matrix& m);
Vector4 vector4Transform(const Vector4& v, const Matrix& m);

} // namespace vx
