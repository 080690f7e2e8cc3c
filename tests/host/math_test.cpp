/*
 * Checks the matrix, quaternion and plane functions against hand-worked values and against each
 * other. Vectors are rows multiplied from the left, so translation sits in the last matrix row and
 * a product applies its left factor first. The frame is left-handed: with +y up and +z forward, +x
 * is to the right. Most comparisons allow a small tolerance, since the results pass through float
 * trigonometry.
 */
#include "host/math/Math.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vx;

namespace {

// Compares element by element, so a failure names the row and column that differ.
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
    // View right is up cross forward, here y cross x, which is -z. A point at world +z therefore
    // gets view x = -1.
    const Vector3 p = vector3TransformCoord({0, 0, 1}, v);
    EXPECT_NEAR(p.x, -1, 1e-6);
    EXPECT_NEAR(p.z, 0, 1e-6);
    EXPECT_NEAR(vector3TransformCoord({2, 0, 0}, v).z, 2, 1e-6);
}

TEST(Math, PerspectiveFovLHMapsNearAndFarToZeroAndOne)
{
    // The angle is the vertical one: the y scale is 1 / tan(45 degrees) = 1, and the x scale is
    // that divided by the aspect ratio, 0.5.
    const Matrix p = matrixPerspectiveFovLH(PI / 2, 2.0f, 1.0f, 101.0f);
    EXPECT_NEAR(p.m[0][0], 0.5f, 1e-6);
    EXPECT_NEAR(p.m[1][1], 1.0f, 1e-6);
    // This element copies the view z into w, which makes the later division a perspective one.
    EXPECT_EQ(p.m[2][3], 1.0f);
    EXPECT_NEAR(vector3TransformCoord({0, 0, 1}, p).z, 0.0f, 1e-6);
    EXPECT_NEAR(vector3TransformCoord({0, 0, 101}, p).z, 1.0f, 1e-6);
}

TEST(Math, YawPitchRollIsRollThenPitchThenYaw)
{
    // Three unequal angles of mixed sign, so a wrong order or a flipped sign cannot cancel out.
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
    // Axes of length 5 and 3 must give pure rotations; used without normalising they would distort
    // the result.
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
    // Scaling gives 2 * 3 * 4 = 24, and rotation and translation each contribute a factor of 1.
    EXPECT_NEAR(det, 24.0f, 1e-3);
    expectMatrixNear(matrixMultiply(m, inv), Matrix::identity(), 1e-5f);
    // A singular matrix must return false and leave the output as it was. The determinant argument
    // can be left out.
    Matrix untouched = Matrix::identity();
    EXPECT_FALSE(matrixInverse(untouched, matrixScaling(1, 0, 1)));
    EXPECT_EQ(untouched, Matrix::identity());
}

TEST(Math, SlerpHalfwayThroughNinetyDegrees)
{
    // The default quaternion is the identity, so halfway to 90 degrees is 45.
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
    // Either sign stands for the same rotation, so only the size of the dot product matters. Going
    // the long way round would end 135 degrees in the other direction and fail.
    EXPECT_NEAR(std::fabs(quaternionDot(h2, expected)), 1.0f, 1e-6);
}

TEST(Math, QuaternionMatrixRoundTrip)
{
    // The angles near half a turn about x, y and z make w almost zero, cos(1.5) or about 0.07 for
    // the first. Each leaves a different component as the largest, which tests the extraction
    // where dividing by w would lose precision. Comparing matrices avoids the question of the
    // quaternion's sign.
    const Matrix cases[] = {matrixRotationYawPitchRoll(0.4f, 0.2f, -1.0f), matrixRotationX(3.0f),
                            matrixRotationY(-2.9f), matrixRotationZ(3.1f), Matrix::identity()};
    for (const Matrix& m : cases)
        expectMatrixNear(matrixRotationQuaternion(quaternionRotationMatrix(m)), m, 1e-5f);
}

// quaternionMultiply must use the same order as matrixMultiply, so the two forms can be exchanged
// without swapping operands.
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

    // The normal is (second - first) cross (third - first), here z cross x, which is +y. Swapping
    // two points would flip it.
    const Plane ground = planeFromPoints({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    EXPECT_NEAR(ground.b, 1, 1e-6);
    Vector3 hit;
    // Both points lie above the plane, so the hit at y = 0 is beyond the second one: the function
    // treats them as an endless line and not a segment. The call below runs parallel to the plane
    // and has no hit.
    ASSERT_TRUE(planeIntersectLine(hit, ground, {1, 5, 1}, {1, 3, 1}));
    EXPECT_NEAR(hit.y, 0, 1e-6);
    EXPECT_FALSE(planeIntersectLine(hit, ground, {0, 1, 0}, {1, 1, 0}));
}

TEST(Math, HandComputedMatrices)
{
    // Depth terms are far / (far - near) and minus near times that: near 1 and far 3 give 1.5 and
    // -1.5. At 60 degrees the y scale is 1 / tan(30) = 1.732, and dividing by 4/3 gives 1.299 for
    // x. The orthographic case uses 2/4, 2/2 and 1 / (5 - 1).
    const struct {
        const char* what;
        Matrix got, expected;
    } cases[] = {
        {"look along +x", matrixLookAtLH({0, 0, 0}, {1, 0, 0}, {0, 1, 0}),
         Matrix(0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1)},
        {"look along +z from (1, 2, 3)", matrixLookAtLH({1, 2, 3}, {1, 2, 4}, {0, 1, 0}),
         Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1)},
        {"look down -y, up +z", matrixLookAtLH({0, 10, 0}, {0, 0, 0}, {0, 0, 1}),
         Matrix(1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 10, 1)},
        {"perspective 90 degrees, near 1, far 3", matrixPerspectiveFovLH(PI / 2, 1, 1, 3),
         Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.5f, 1, 0, 0, -1.5f, 0)},
        {"perspective 60 degrees, aspect 4/3", matrixPerspectiveFovLH(PI / 3, 4.0f / 3.0f, 0.5f, 100.5f),
         Matrix(1.2990381f, 0, 0, 0, 0, 1.7320508f, 0, 0, 0, 0, 1.005f, 1, 0, 0, -0.5025f, 0)},
        {"yaw 90", matrixRotationYawPitchRoll(PI / 2, 0, 0), Matrix(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1)},
        {"yaw 90, pitch 90", matrixRotationYawPitchRoll(PI / 2, PI / 2, 0),
         Matrix(0, 0, -1, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 1)},
        {"yaw, pitch and roll 90", matrixRotationYawPitchRoll(PI / 2, PI / 2, PI / 2),
         Matrix(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1)},
        {"ortho 4 x 2, 1 to 5", matrixOrthoLH(4, 2, 1, 5), Matrix(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.25f, 0, 0, 0, -0.25f, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectMatrixNear(c.got, c.expected, 2e-6f);
    }
}

TEST(Math, InverseOfScaleThenTranslationByHand)
{
    const Matrix m(2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 1, 2, 3, 1);
    Matrix inv;
    float det = 0;
    ASSERT_TRUE(matrixInverse(inv, m, &det));
    EXPECT_FLOAT_EQ(det, 64.0f);
    // The scales invert to 1/2, 1/4 and 1/8, and the translation becomes -1/2, -2/4 and -3/8,
    // since undoing the move happens before undoing the scale.
    expectMatrixNear(inv, Matrix(0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, -0.5f, -0.5f, -0.375f, 1), 1e-7f);
    // A rotation's inverse is its transpose.
    const Matrix r = matrixRotationYawPitchRoll(0.7f, -0.3f, 2.0f);
    ASSERT_TRUE(matrixInverse(inv, r));
    expectMatrixNear(inv, matrixTranspose(r), 1e-6f);
}

TEST(Math, SlerpAndQuaternionsByHand)
{
    // Half of 90 degrees about y: (0, sin 22.5, 0, cos 22.5).
    const Quaternion h = quaternionSlerp({}, quaternionRotationAxis({0, 2, 0}, PI / 2), 0.5f);
    EXPECT_NEAR(h.x, 0, 1e-7);
    EXPECT_NEAR(h.y, 0.38268343f, 1e-6);
    EXPECT_NEAR(h.z, 0, 1e-7);
    EXPECT_NEAR(h.w, 0.92387953f, 1e-6);
    // The ends are the inputs.
    const Quaternion b = quaternionRotationAxis({1, 0, 0}, 1.0f);
    const Quaternion e = quaternionSlerp({}, b, 1.0f);
    EXPECT_NEAR(e.x, b.x, 1e-6);
    EXPECT_NEAR(e.w, b.w, 1e-6);
    // From the matrix of a quarter turn about y.
    const Quaternion q = quaternionRotationMatrix(matrixRotationY(PI / 2));
    // A quarter turn has a half angle of 45 degrees, so y and w are both about 0.7071.
    EXPECT_NEAR(q.y, 0.70710678f, 1e-6);
    EXPECT_NEAR(q.w, 0.70710678f, 1e-6);
    EXPECT_NEAR(q.x, 0, 1e-7);
    // Nearly equal quaternions interpolate linearly without dividing by a tiny sine.
    const Quaternion n = quaternionSlerp({}, quaternionRotationAxis({0, 0, 1}, 1e-4f), 0.5f);
    // A division of zero by zero would show up here as a value that is not finite.
    EXPECT_TRUE(std::isfinite(n.w));
    // Half of 1e-4 is the angle, and the quaternion holds the sine of half of that again, 0.25e-4.
    EXPECT_NEAR(n.z, std::sin(0.25e-4f), 1e-7);
}

TEST(Math, TransformCoordDividesByW)
{
    const Matrix p = matrixPerspectiveFovLH(PI / 2, 1, 1, 3);
    const Vector3 v = vector3TransformCoord({1, -1, 2}, p);
    // The point's z of 2 becomes w. Depth before the division is 2 * 1.5 - 1.5 = 1.5, so the
    // result is (1/2, -1/2, 1.5/2).
    EXPECT_FLOAT_EQ(v.x, 0.5f);
    EXPECT_FLOAT_EQ(v.y, -0.5f);
    EXPECT_FLOAT_EQ(v.z, 0.75f);
    // Normals ignore the translation row.
    const Vector3 n = vector3TransformNormal({0, 1, 0}, matrixMultiply(matrixRotationX(PI / 2), matrixTranslation(5, 5, 5)));
    // The quarter turn about x takes +y to +z. Had the translation been applied, each component
    // would be off by 5.
    EXPECT_NEAR(n.x, 0, 1e-6);
    EXPECT_NEAR(n.y, 0, 1e-6);
    EXPECT_NEAR(n.z, 1, 1e-6);
}
