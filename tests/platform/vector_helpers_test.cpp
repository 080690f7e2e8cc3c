#include "platform/VectorHelpers.h"

#include <gtest/gtest.h>

#include <ode/ode.h>

#include <cmath>

using namespace vx;

TEST(VectorHelpers, NormalizeSnapTable)
{
    const struct {
        Vector3 in, out;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        // At or below a length of 0.0001 nothing is divided; the snap clears it.
        {{0.00005f, 0, 0}, {0, 0, 0}},
        // 0.0001f lies just below 0.0001, so it is not divided and it snaps.
        {{0.0001f, 0, 0}, {0, 0, 0}},
        {{0.00003f, 0.00004f, 0}, {0, 0, 0}},
        {{0.00011f, 0, 0}, {1, 0, 0}},
        {{3, 4, 0}, {0.6f, 0.8f, 0}},
        {{-3, 0, -4}, {-0.6f, 0, -0.8f}},
        // A component that ends below 0.0001 after dividing snaps to 0.
        {{2, 0, 0.00015f}, {1, 0, 0}},
        {{2, 0, 0.0002004f}, {1, 0, 0.0001002f}},
        {{0, -7, 0}, {0, -1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.x << " " << c.in.y << " " << c.in.z);
        Vector3 v = c.in;
        vec3NormalizeSnap(v);
        EXPECT_FLOAT_EQ(v.x, c.out.x);
        EXPECT_FLOAT_EQ(v.y, c.out.y);
        EXPECT_FLOAT_EQ(v.z, c.out.z);
        // Snapped components are exactly zero, not tiny.
        for (const float x : {v.x, v.y, v.z})
            EXPECT_TRUE(x == 0.0f || std::fabs(x) >= 0.0001f);
    }
}

TEST(VectorHelpers, ValueOperations)
{
    EXPECT_EQ(vec3Cross({1, 0, 0}, {0, 1, 0}), Vector3(0, 0, 1));
    EXPECT_EQ(vec3Cross({0, 1, 0}, {1, 0, 0}), Vector3(0, 0, -1));
    EXPECT_EQ(vec3Cross({1, 2, 3}, {4, 5, 6}), Vector3(-3, 6, -3));
    EXPECT_EQ(vec3Dot({1, 2, 3}, {4, -5, 6}), 12.0f);
    EXPECT_EQ(vec3Add({1, 2, 3}, {0.5f, -2, 1}), Vector3(1.5f, 0, 4));
    EXPECT_EQ(vec3Scale({1, -2, 3}, 0.5f), Vector3(0.5f, -1, 1.5f));
    Vector3 v{9, 9, 9};
    EXPECT_EQ(&vec3Set(v, 1, 2, 3), &v);
    EXPECT_EQ(v, Vector3(1, 2, 3));
    Vector3 w;
    EXPECT_EQ(&vec3Copy(w, v), &w);
    EXPECT_EQ(w, v);
    vec3Zero(w);
    EXPECT_EQ(w, Vector3(0, 0, 0));
    const dVector3 d = {0.1, -2.5, 1e10, 0};
    vec3FromDouble(w, d);
    EXPECT_EQ(w, Vector3(0.1f, -2.5f, 1e10f));
}

TEST(VectorHelpers, BodyFromWorldWithABodyTurnedAboutY)
{
    dInitODE2(0);
    const dWorldID world = dWorldCreate();
    const dBodyID body = dBodyCreate(world);
    dMatrix3 r;
    dRFromAxisAndAngle(r, 0, 1, 0, M_PI / 2);
    dBodySetRotation(body, r);
    dBodySetPosition(body, 100, 200, 300); // vectors ignore the position

    // Turned +90 degrees about y, the body's x axis points along world -z.
    const struct {
        Vector3 world, body;
    } cases[] = {
        {{0, 0, -1}, {1, 0, 0}},
        {{1, 0, 0}, {0, 0, 1}},
        {{0, 2, 0}, {0, 2, 0}},
        {{3, 0, -4}, {4, 0, 3}},
    };
    for (const auto& c : cases) {
        Vector3 out;
        vec3BodyFromWorld(out, body, c.world);
        EXPECT_NEAR(out.x, c.body.x, 1e-6);
        EXPECT_NEAR(out.y, c.body.y, 1e-6);
        EXPECT_NEAR(out.z, c.body.z, 1e-6);
    }
    dBodyDestroy(body);
    dWorldDestroy(world);
    dCloseODE();
}
