// The cloud layer: its disc, its refused blocks, its texture drift by
// VEL x time (each offset wrapping on its own) and the drift in its pixels.

#include "SceneryFixture.h"

#include "scenery/CloudLayer.h"

namespace vx::test {
namespace {

TEST_F(SceneryTest, CloudDiscHasItsRimAndCentreHeightsAndTextureAcrossTheDisc)
{
    CloudLayer* clouds = read(new CloudLayer, "NULL SIZE 1000 RES 25 POS 500 600 TEX 1 0.25 0.5 VEL 15 15");
    ASSERT_NE(clouds, nullptr);
    ASSERT_NE(clouds->model, nullptr);
    EXPECT_FALSE(clouds->textureName);
    EXPECT_EQ(clouds->model->vertexCount(), 26);
    EXPECT_EQ(clouds->model->faceCount(), 24);
    const auto v = clouds->model->meshPointer()->vertices();
    EXPECT_FLOAT_EQ(v[0].y, 600);
    EXPECT_FLOAT_EQ(v[0].u, 0.5f);
    for (std::size_t k = 1; k < v.size(); ++k) {
        EXPECT_FLOAT_EQ(v[k].y, 500);
        EXPECT_NEAR(std::hypot(v[k].x, v[k].z), 1000, 1e-2f);
        EXPECT_NEAR(v[k].u, (v[k].x + 1000) / 2000, 1e-6f);
        EXPECT_NEAR(v[k].v, (v[k].z + 1000) / 2000, 1e-6f);
    }
    EXPECT_FLOAT_EQ(clouds->textureOffset()[0], 0.25f);
    EXPECT_FLOAT_EQ(clouds->textureOffset()[1], 0.5f);
    // Sorted by the height of the eye over the rim.
    clouds->cullByDistance({0, 100, 0});
    EXPECT_FLOAT_EQ(clouds->sortKey, 400.0f * 400.0f);
    EXPECT_TRUE(clouds->frustumVisible);
}

TEST_F(SceneryTest, CloudBlocksThatBuildNoDiscAreRefused)
{
    for (const char* block : {"NULL SIZE 1000 RES 1 POS 500 600 TEX 1 0 0 VEL 15 15",
                              "NULL SIZE 1000 RES 0 POS 500 600 TEX 1 0 0 VEL 15 15",
                              "NULL SIZE 1000 RES 70000 POS 500 600 TEX 1 0 0 VEL 15 15",
                              "NULL SIZE 1000 RES 25 POS 500 600 TEX 1 0 0 VEL 15", "NULL SIZE"})
        EXPECT_EQ(read(new CloudLayer, block), nullptr) << block;
}

struct DriftCase {
    const char* block;
    float seconds;
    float u, v;
};

class CloudDrift : public SceneryTest, public ::testing::WithParamInterface<DriftCase> {};

TEST_P(CloudDrift, OffsetsMoveByScaleOverDiameterTimesVelocity)
{
    CloudLayer* clouds = read(new CloudLayer, GetParam().block);
    ASSERT_NE(clouds, nullptr);
    clouds->animateObject(GetParam().seconds);
    EXPECT_NEAR(clouds->textureOffset()[0], GetParam().u, 1e-4f);
    EXPECT_NEAR(clouds->textureOffset()[1], GetParam().v, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, CloudDrift,
    ::testing::Values(DriftCase{"NULL SIZE 1000 RES 25 POS 500 600 TEX 1 0 0 VEL 15 0", 1, 0.0075f, 0},
                      DriftCase{"NULL SIZE 1000 RES 25 POS 500 600 TEX 2 0 0 VEL -15 30", 2, -0.03f, 0.06f},
                      // The u offset wraps past 16; v goes on where it was.
                      DriftCase{"NULL SIZE 100 RES 25 POS 500 600 TEX 1 15.9 3 VEL 40 0", 1, 0.1f, 3},
                      DriftCase{"NULL SIZE 100 RES 25 POS 500 600 TEX 1 -15.9 3 VEL -40 0", 1, -0.1f, 3}));

// The texture's red grows along u: seen from below, the same pixel grows
// redder as the texture drifts along -u under it.
TEST_F(SceneryTest, CloudPixelsDriftBetweenTwoFrames)
{
    writeTga("ramp.tga", 256, 16, [](int x, int) { return 0xFF000000u | std::uint32_t(x) << 16 | 0x40; });
    CloudLayer* clouds = read(new CloudLayer, "ramp.tga SIZE 1000 RES 33 POS 500 500 TEX 0.5 0 0 VEL 400 0");
    ASSERT_NE(clouds, nullptr);
    const Vector3 eye{0, 0, -300};
    const Vector3 at{0, 500, 0};
    render(eye, at);
    const int before = red(centre());
    EXPECT_GT(blue(centre()), 0x30) << "the cloud disc is drawn";
    // 0.5 / 2000 x 400 per second: the offset moves 0.05 of the texture in half a second.
    scene->animateObjects(0.5f);
    render(eye, at);
    const int after = red(centre());
    EXPECT_NEAR(after - before, 0.05 * 255, 4) << before << " -> " << after;
}

} // namespace
} // namespace vx::test
