/*
 * Builds, combines and applies 4 x 4 matrices for row vectors: the vector stands on the left,
 * translation sits in the fourth row, and in a product the left matrix acts first. The projections
 * are left-handed and map depth to 0..1. Angles are in radians. The functions keep no state, and a
 * result may be assigned back to one of its arguments.
 */
#include "host/math/Matrix.h"

#include "host/math/Plane.h"
#include "host/math/Quaternion.h"

#include <cmath>

namespace vx {

// Applies a first, then b: scaling by 2 times a translation by 3 takes x = 1 to 5, and the other
// order gives 8.
Matrix matrixMultiply(const Matrix& a, const Matrix& b)
{
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

Matrix matrixTranspose(const Matrix& a)
{
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[j][i];
    return r;
}

namespace {

// Cofactor expansion, shared by the determinant and the inverse.
void cofactors(const Matrix& a, float inv[16])
{
    // Reads the matrix as 16 floats row by row, so m[4 * i + j] is a.m[i][j]. The results are
    // stored already transposed, which makes inv the inverse except for the division by the
    // determinant.
    const float* m = &a.m[0][0];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
}

} // namespace

float matrixDeterminant(const Matrix& a)
{
    float inv[16];
    cofactors(a, inv);
    const float* m = &a.m[0][0];
    // The first row of a times the first column of inv, hence the indices 0, 4, 8 and 12.
    return m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
}

bool matrixInverse(Matrix& out, const Matrix& a, float* det)
{
    float inv[16];
    cofactors(a, inv);
    const float* m = &a.m[0][0];
    const float d = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // The determinant is reported even when the inversion then fails.
    if (det)
        *det = d;
    // Only an exact zero or a non-finite determinant is refused, and out is then left unchanged. A
    // nearly singular matrix still goes through.
    if (d == 0.0f || !std::isfinite(d))
        return false;
    const float invDet = 1.0f / d;
    // Everything needed from a is in locals by now, so out may be the same matrix as a.
    float* o = &out.m[0][0];
    for (int i = 0; i < 16; ++i)
        o[i] = inv[i] * invDet;
    return true;
}

Matrix matrixTranslation(float x, float y, float z)
{
    Matrix r = Matrix::identity();
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

Matrix matrixScaling(float x, float y, float z)
{
    Matrix r = Matrix::identity();
    r.m[0][0] = x;
    r.m[1][1] = y;
    r.m[2][2] = z;
    return r;
}

// A positive angle turns y towards z: at 90 degrees (0, 1, 0) picks out the second row and becomes
// (0, 0, 1).
Matrix matrixRotationX(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
}

// A positive angle turns z towards x, which is why the signs of s are the reverse of those in the
// other two.
Matrix matrixRotationY(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
}

// A positive angle turns x towards y.
Matrix matrixRotationZ(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// The axis may have any length except zero, as it is normalized first. For the axis (0, 0, 1) the
// terms reduce to matrixRotationZ.
Matrix matrixRotationAxis(const Vector3& axis, float angle)
{
    const Vector3 v = vector3Normalize(axis);
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    return {t * v.x * v.x + c, t * v.x * v.y + s * v.z, t * v.x * v.z - s * v.y, 0,
            t * v.x * v.y - s * v.z, t * v.y * v.y + c, t * v.y * v.z + s * v.x, 0,
            t * v.x * v.z + s * v.y, t * v.y * v.z - s * v.x, t * v.z * v.z + c, 0,
            0, 0, 0, 1};
}

Matrix matrixRotationYawPitchRoll(float yaw, float pitch, float roll)
{
    // Roll acts first, then pitch, then yaw; another order gives a different orientation.
    return matrixMultiply(matrixMultiply(matrixRotationZ(roll), matrixRotationX(pitch)), matrixRotationY(yaw));
}

// Expects a unit quaternion, since nothing is normalized here. With z = w = 0.7071 the first row
// becomes (0, 1, 0), a 90 degree turn from x to y.
Matrix matrixRotationQuaternion(const Quaternion& q)
{
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    return {1 - 2 * (yy + zz), 2 * (xy + wz), 2 * (xz - wy), 0,
            2 * (xy - wz), 1 - 2 * (xx + zz), 2 * (yz + wx), 0,
            2 * (xz + wy), 2 * (yz - wx), 1 - 2 * (xx + yy), 0,
            0, 0, 0, 1};
}

Matrix matrixLookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up)
{
    const Vector3 z = vector3Normalize(at - eye);
    // up must not be parallel to the view direction, because the cross product would be zero and
    // give no x axis. y needs no normalizing, as z and x are perpendicular unit vectors.
    const Vector3 x = vector3Normalize(vector3Cross(up, z));
    const Vector3 y = vector3Cross(z, x);
    // The axes form the columns, and the last row moves the eye to the origin. With the eye at (0,
    // 0, -5) looking at the origin, the origin lands at z = 5.
    return {x.x, y.x, z.x, 0,
            x.y, y.y, z.y, 0,
            x.z, y.z, z.z, 0,
            -vector3Dot(x, eye), -vector3Dot(y, eye), -vector3Dot(z, eye), 1};
}

Matrix matrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar)
{
    const float yScale = 1.0f / std::tan(fovY * 0.5f);
    const float xScale = yScale / aspect;
    const float q = zFar / (zFar - zNear);
    // The 1 in the third row copies view z into w, so the later division makes distant things
    // smaller. Depth becomes q * (z - zNear) / z: with planes 1 and 5, q is 1.25, z = 1 gives 0
    // and z = 5 gives 1. The planes must differ.
    return {xScale, 0, 0, 0, 0, yScale, 0, 0, 0, 0, q, 1, 0, 0, -zNear * q, 0};
}

Matrix matrixOrthoLH(float width, float height, float zNear, float zFar)
{
    // w stays 1 and depth is linear, (z - zNear) / (zFar - zNear). A width of 800 takes x = 400 to
    // 1.
    return {2.0f / width, 0, 0, 0, 0, 2.0f / height, 0, 0, 0, 0, 1.0f / (zFar - zNear), 0,
            0, 0, zNear / (zNear - zFar), 1};
}

Matrix matrixOrthoOffCenterLH(float l, float r, float b, float t, float zn, float zf)
{
    // The last row shifts the box's centre to the origin: with l = 0 and r = 640, x = 0 gives -1
    // and x = 640 gives 1. Passing b greater than t turns y upside down.
    return {2.0f / (r - l), 0, 0, 0, 0, 2.0f / (t - b), 0, 0, 0, 0, 1.0f / (zf - zn), 0,
            (l + r) / (l - r), (t + b) / (b - t), zn / (zn - zf), 1};
}

Matrix matrixReflect(const Plane& plane)
{
    // The formula moves a point by twice its distance along the normal, which needs a unit normal.
    // For the plane y = 2 (b = 1, d = -2), y = 5 becomes -5 + 4 = -1.
    const Plane p = planeNormalize(plane);
    return {-2 * p.a * p.a + 1, -2 * p.b * p.a, -2 * p.c * p.a, 0,
            -2 * p.a * p.b, -2 * p.b * p.b + 1, -2 * p.c * p.b, 0,
            -2 * p.a * p.c, -2 * p.b * p.c, -2 * p.c * p.c + 1, 0,
            -2 * p.a * p.d, -2 * p.b * p.d, -2 * p.c * p.d, 1};
}

// Treats v as a point with w = 1, so translation applies, and returns w undivided.
Vector4 vector3Transform(const Vector3& v, const Matrix& m)
{
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2],
            v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + m.m[3][3]};
}

// Divides by w, as a projection needs. A point whose w comes out as 0, such as one in the eye
// plane of a perspective matrix, has no finite result.
Vector3 vector3TransformCoord(const Vector3& v, const Matrix& m)
{
    const Vector4 r = vector3Transform(v, m);
    const float invW = 1.0f / r.w;
    return {r.x * invW, r.y * invW, r.z * invW};
}

// Uses only the upper 3 x 3 part, so translation does not move a direction. The result is not
// normalized, and under uneven scaling a surface normal needs the inverse transpose as m.
Vector3 vector3TransformNormal(const Vector3& v, const Matrix& m)
{
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

Vector4 vector4Transform(const Vector4& v, const Matrix& m)
{
    Vector4 r;
    // Writes the result by index, which relies on x, y, z and w following one another in Vector4.
    float* o = &r.x;
    for (int j = 0; j < 4; ++j)
        o[j] = v.x * m.m[0][j] + v.y * m.m[1][j] + v.z * m.m[2][j] + v.w * m.m[3][j];
    return r;
}

} // namespace vx
