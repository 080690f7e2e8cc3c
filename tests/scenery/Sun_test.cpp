// The sun: its billboards stand at eye + POS, brighten in view, fade within
// a tenth of a second when something hides it and come back the same way;
// the halo quad shows only when no component of COL1 is 0.

#include "SceneryFixture.h"

#include "scenery/Sun.h"

namespace vx::test {
namespace {

class SunTest : public SceneryTest {
protected:
    void SetUp() override
    {
        SceneryTest::SetUp();
        if (HasFatalFailure())
            return;
        // A white disc on black: additive billboards show only the disc.
        writeBmp("sun.bmp", 64, 64, [](int x, int y) {
            return std::hypot(x - 31.5f, y - 31.5f) < 24 ? 0xFFFFFFFFu : 0xFF000000u;
        });
        writeBoxModel("box.x", {-3, -3, -3}, {3, 3, 3}, {0.2f, 0.2f, 0.2f, 1});
    }

    Sun* addSun(const std::string& colours = "COL1 1 1 1 COL2 0.5 0.5 0.5")
    {
        sun = read(new Sun(scene->cameraEye), "SIZE 20 60 POS 0 0 1000 SPD 0 " + colours);
        return sun;
    }

    // One frame: the pass at the eye, then the frame's animation.
    void frame(float dt, const Vector3& eye = {0, 1, 0})
    {
        render(eye, eye + Vector3(0, 0, 1));
        scene->animateObjects(dt);
    }

    int bright() const
    {
        return count([](std::uint32_t c) { return brightness(c) > 300; });
    }

    WorldObject* addBox(const Vector3& at)
    {
        auto* box = new WorldObject(scene->getModel("box.x"));
        box->position = at;
        box->updateTransform();
        return add(box);
    }

    Sun* sun = nullptr;
};

TEST_F(SunTest, InViewAtFullHaloThenFadesBehindABoxAndComesBack)
{
    ASSERT_NE(addSun(), nullptr);
    EXPECT_EQ(scene->sun, sun);
    frame(0.02f);
    EXPECT_TRUE(sun->inView);
    EXPECT_FLOAT_EQ(sun->fade, 1.0f);
    frame(0);
    const int full = bright();
    EXPECT_GT(full, 200);
    EXPECT_LE(colourGap(centre(), 0xFFFFFFFF), 40) << std::hex << centre();

    // The box 20 m ahead hides the sun: the fade falls at 10 per second.
    WorldObject* box = addBox({0, 1, 20});
    frame(0.05f);
    EXPECT_FALSE(sun->inView);
    EXPECT_NEAR(sun->fade, 0.5f, 1e-5f);
    const Matrix& halfway = sun->worldMatrix;
    EXPECT_NEAR(vector3Length({halfway.m[0][0], halfway.m[0][1], halfway.m[0][2]}), 40.0f, 1e-2f);
    frame(0.05f);
    EXPECT_NEAR(sun->fade, 0.0f, 1e-5f);
    frame(0.05f);
    EXPECT_EQ(sun->fade, 0.0f);
    EXPECT_NEAR(vector3Length({sun->worldMatrix.m[0][0], sun->worldMatrix.m[0][1], sun->worldMatrix.m[0][2]}), 20.0f,
                1e-2f);
    // Faded out, the sun is drawn with the depth test: the box covers it.
    EXPECT_LT(bright(), full / 4);

    scene->removeObject(box->objectIndex);
    delete box;
    frame(0.05f);
    EXPECT_TRUE(sun->inView);
    EXPECT_NEAR(sun->fade, 0.5f, 1e-5f);
    frame(0.1f);
    EXPECT_EQ(sun->fade, 1.0f);
    frame(0);
    EXPECT_GT(bright(), full * 9 / 10);
}

TEST_F(SunTest, StandsAtTheEyePlusItsPositionWhereverTheEyeGoes)
{
    ASSERT_NE(addSun(), nullptr);
    // Far to the side the sun at POS itself would be out of view.
    const Vector3 eye{3000, 400, -2000};
    frame(0.02f, eye);
    frame(0, eye);
    EXPECT_TRUE(sun->inView);
    EXPECT_NEAR(sun->boundCentre.x, eye.x, 1e-3f);
    EXPECT_NEAR(sun->boundCentre.z, eye.z + 1000, 1e-2f);
    EXPECT_LE(colourGap(centre(), 0xFFFFFFFF), 40) << std::hex << centre();
    EXPECT_NEAR(sun->worldMatrix.m[3][0], eye.x, 1e-2f);
    EXPECT_NEAR(sun->worldMatrix.m[3][2], eye.z + 1000, 1e-1f);

    // A box on the line of sight from the moved eye hides it.
    addBox(eye + Vector3(0, 0, 30));
    frame(0.01f, eye);
    EXPECT_FALSE(sun->inView);
}

TEST_F(SunTest, OutOfViewTheSunFadesAndSortsByDistance)
{
    ASSERT_NE(addSun(), nullptr);
    const Vector3 eye{0, 1, 0};
    render(eye, eye + Vector3(0, 0, -1));
    EXPECT_FALSE(sun->inView);
    EXPECT_TRUE(sun->frustumVisible) << "never hidden";
    EXPECT_NEAR(sun->sortKey, vector3LengthSq(sun->boundCentre - eye), 1.0f);
    scene->animateObjects(0.03f);
    EXPECT_NEAR(sun->fade, 0.7f, 1e-5f);
}

struct HaloCase {
    const char* colours;
    bool bluePresent;
};

class SunHalo : public SunTest, public ::testing::WithParamInterface<HaloCase> {};

TEST_P(SunHalo, FirstQuadInColourTwoOnlyWhenNoComponentOfColourOneIsZero)
{
    ASSERT_NE(addSun(GetParam().colours), nullptr);
    frame(0.02f);
    frame(0);
    const int bluish = count([](std::uint32_t c) { return vx::test::blue(c) > 100; });
    const int yellow = count([](std::uint32_t c) { return red(c) > 200 && green(c) > 200; });
    EXPECT_GT(yellow, 100);
    if (GetParam().bluePresent)
        EXPECT_GT(bluish, 100);
    else
        EXPECT_EQ(bluish, 0);
}

INSTANTIATE_TEST_SUITE_P(Colours, SunHalo,
                         ::testing::Values(HaloCase{"COL1 1 1 0 COL2 0 0 1", false},
                                           HaloCase{"COL1 1 1 0.01 COL2 0 0 1", true}));

TEST_F(SunTest, MalformedBlockIsRefused)
{
    for (const char* block : {"SIZE 20 60 POS 0 0 SPD 0 COL1 1 1 1 COL2 0 0 0", "SIZE 20 60 POS 0 0 1000 SPD 0 COL1 1 1 1",
                              "SIZE x 60 POS 0 0 1000 SPD 0 COL1 1 1 1 COL2 0 0 0"})
        EXPECT_EQ(read(new Sun(scene->cameraEye), block), nullptr) << block;
    EXPECT_EQ(scene->sun, nullptr);
}

} // namespace
} // namespace vx::test
