#include "host/math/Math.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vx;

namespace {

void expectMatrixNear(const Matrix& a, const Matrix& b, float tol = 1e-5f)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(a.m[i][j], b.m[i][j], tol) << "element " << i << "," << j;
}

} // namespace

TEST(Math, LookAtLHFromHandComputedAxes)
{
    // Eye at (0, 0, -5) looking at the origin: the view is a translation by +5 in z.
    expectMatrixNear(matrixLookAtLH({0, 0, -5}, {0, 0, 0}, {0, 1, 0}),
                     Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1));
    // Looking along +x from the origin: world +x becomes view +z, world +z view -x.
    const Matrix v = matrixLookAtLH({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    const Vector3 p = vector3TransformCoord({0, 0, 1}, v);
    EXPECT_NEAR(p.x, -1, 1e-6);
    EXPECT_NEAR(p.z, 0, 1e-6);
    EXPECT_NEAR(vector3TransformCoord({2, 0, 0}, v).z, 2, 1e-6);
}

TEST(Math, PerspectiveFovLHMapsNearAndFarToZeroAndOne)
{
    const Matrix p = matrixPerspectiveFovLH(PI / 2, 2.0f, 1.0f, 101.0f);
    EXPECT_NEAR(p.m[0][0], 0.5f, 1e-6);
    EXPECT_NEAR(p.m[1][1], 1.0f, 1e-6);
    EXPECT_EQ(p.m[2][3], 1.0f);
    EXPECT_NEAR(vector3TransformCoord({0, 0, 1}, p).z, 0.0f, 1e-6);
    EXPECT_NEAR(vector3TransformCoord({0, 0, 101}, p).z, 1.0f, 1e-6);
}

TEST(Math, YawPitchRollIsRollThenPitchThenYaw)
{
    const float yaw = 0.3f, pitch = -0.7f, roll = 1.1f;
    expectMatrixNear(matrixRotationYawPitchRoll(yaw, pitch, roll),
                     matrixMultiply(matrixMultiply(matrixRotationZ(roll), matrixRotationX(pitch)), matrixRotationY(yaw)));
    // Yaw of +90 degrees turns +z (forward) to +x in a left-handed frame.
    const Vector3 f = vector3TransformNormal({0, 0, 1}, matrixRotationYawPitchRoll(PI / 2, 0, 0));
    EXPECT_NEAR(f.x, 1, 1e-6);
    EXPECT_NEAR(f.z, 0, 1e-6);
}

TEST(Math, RotationAxisNormalisesItsAxis)
{
    expectMatrixNear(matrixRotationAxis({0, 5, 0}, 0.8f), matrixRotationY(0.8f));
    expectMatrixNear(matrixRotationAxis({3, 0, 0}, -0.4f), matrixRotationX(-0.4f));
}

TEST(Math, InverseOfAffineAndSingular)
{
    const Matrix m = matrixMultiply(matrixMultiply(matrixScaling(2, 3, 4), matrixRotationYawPitchRoll(0.2f, 0.5f, -0.3f)),
                                    matrixTranslation(1, -2, 7));
    Matrix inv;
    float det = 0;
    ASSERT_TRUE(matrixInverse(inv, m, &det));
    EXPECT_NEAR(det, 24.0f, 1e-3);
    expectMatrixNear(matrixMultiply(m, inv), Matrix::identity(), 1e-5f);
    Matrix untouched = Matrix::identity();
    EXPECT_FALSE(matrixInverse(untouched, matrixScaling(1, 0, 1)));
    EXPECT_EQ(untouched, Matrix::identity());
}

TEST(Math, SlerpHalfwayThroughNinetyDegrees)
{
    const Quaternion a;
    const Quaternion b = quaternionRotationAxis({0, 1, 0}, PI / 2);
    const Quaternion h = quaternionSlerp(a, b, 0.5f);
    const Quaternion expected = quaternionRotationAxis({0, 1, 0}, PI / 4);
    EXPECT_NEAR(h.x, expected.x, 1e-6);
    EXPECT_NEAR(h.y, expected.y, 1e-6);
    EXPECT_NEAR(h.z, expected.z, 1e-6);
    EXPECT_NEAR(h.w, expected.w, 1e-6);
    // The opposite sign of b is the same rotation; slerp takes the short way.
    const Quaternion nb{-b.x, -b.y, -b.z, -b.w};
    const Quaternion h2 = quaternionSlerp(a, nb, 0.5f);
    EXPECT_NEAR(std::fabs(quaternionDot(h2, expected)), 1.0f, 1e-6);
}

TEST(Math, QuaternionMatrixRoundTrip)
{
    const Matrix cases[] = {matrixRotationYawPitchRoll(0.4f, 0.2f, -1.0f), matrixRotationX(3.0f),
                            matrixRotationY(-2.9f), matrixRotationZ(3.1f), Matrix::identity()};
    for (const Matrix& m : cases)
        expectMatrixNear(matrixRotationQuaternion(quaternionRotationMatrix(m)), m, 1e-5f);
}

TEST(Math, QuaternionMultiplyAppliesFirstThenSecond)
{
    const Quaternion a = quaternionRotationAxis({1, 0, 0}, 0.6f);
    const Quaternion b = quaternionRotationAxis({0, 1, 0}, -1.2f);
    expectMatrixNear(matrixRotationQuaternion(quaternionMultiply(a, b)),
                     matrixMultiply(matrixRotationQuaternion(a), matrixRotationQuaternion(b)));
}

TEST(Math, ReflectAndPlanes)
{
    // Reflection in the plane y = 1.
    const Matrix r = matrixReflect({0, 2, 0, -2});
    const Vector3 p = vector3TransformCoord({3, 4, 5}, r);
    EXPECT_NEAR(p.x, 3, 1e-6);
    EXPECT_NEAR(p.y, -2, 1e-6);
    EXPECT_NEAR(p.z, 5, 1e-6);

    const Plane ground = planeFromPoints({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    EXPECT_NEAR(ground.b, 1, 1e-6);
    Vector3 hit;
    ASSERT_TRUE(planeIntersectLine(hit, ground, {1, 5, 1}, {1, 3, 1}));
    EXPECT_NEAR(hit.y, 0, 1e-6);
    EXPECT_FALSE(planeIntersectLine(hit, ground, {0, 1, 0}, {1, 1, 0}));
}
