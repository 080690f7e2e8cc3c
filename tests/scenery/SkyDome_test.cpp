// The sky dome and the sky box: their meshes, their refused blocks, and
// their pictures where the scene's render pass puts them around the eye.

#include "SceneryFixture.h"

#include "scenery/SkyBox.h"
#include "scenery/SkyDome.h"

namespace vx::test {
namespace {

constexpr std::uint32_t SKY_BLUE = 0xFF3060C0;

struct DomeCountCase {
    const char* block;
    int vertices, indices;
};

class DomeCounts : public SceneryTest, public ::testing::WithParamInterface<DomeCountCase> {};

TEST_P(DomeCounts, CapAndBandsOfTheRingsAndSegments)
{
    SkyDome* dome = read(new SkyDome, GetParam().block);
    ASSERT_NE(dome, nullptr);
    ASSERT_NE(dome->model, nullptr);
    EXPECT_EQ(dome->model->vertexCount(), GetParam().vertices);
    EXPECT_EQ(dome->model->faceCount() * 3, GetParam().indices);
    EXPECT_EQ(dome->boundRadius, dome->radius);
    // Segment m repeats segment 1 and the apex is the middle of the texture.
    const auto v = dome->model->meshPointer()->vertices();
    EXPECT_FLOAT_EQ(v[0].u, 0.5f);
    EXPECT_FLOAT_EQ(v[0].v, 0.5f);
    EXPECT_FLOAT_EQ(v[0].y, dome->height);
    const int m = dome->segments;
    EXPECT_NEAR(v[1].x, v[std::size_t(m)].x, 1e-2f);
    EXPECT_NEAR(v[1].z, v[std::size_t(m)].z, 1e-2f);
}

INSTANTIATE_TEST_SUITE_P(Blocks, DomeCounts,
                         ::testing::Values(DomeCountCase{"SIZE 10000 3000 RES 4 41 TEX 1 0", 165, 840},
                                           DomeCountCase{"SIZE 3000 900 RES 12 33 TEX 1 0", 397, (32 + 11 * 64) * 3},
                                           DomeCountCase{"SIZE 100 50 RES 1 2 TEX 1 0", 3, 3}));

TEST_F(SceneryTest, DomeAndBoxBlocksThatBuildNoMeshAreRefused)
{
    for (const char* block : {"SIZE 1000 300 RES 0 41 TEX 1 0", "SIZE 1000 300 RES 4 1 TEX 1 0",
                              "SIZE 1000 300 RES -3 41 TEX 1 0", "SIZE 1000 300 RES 300 300 TEX 1 0",
                              "SIZE 1000 300 RES 4 x TEX 1 0", "SIZE 1000 300 RES 4 41 TEX"})
        EXPECT_EQ(read(new SkyDome, block), nullptr) << block;
    for (const char* block : {"SIZE 0", "SIZE -5", "SIZE nan", "SIZE"})
        EXPECT_EQ(read(new SkyBox, block), nullptr) << block;
    EXPECT_TRUE(scene->objects.empty());
}

// A hemisphere of radius 1000 over the eye: ring 2 of 4 lies 45 degrees up.
// The dome picture is blue with a white spot where that ring meets +x.
TEST_F(SceneryTest, DomeShowsItsPictureAboveTheHorizonAndItsSpotWhereTheMappingPutsIt)
{
    const float d = std::sqrt(std::pow(1000 - 1000 * std::sin(PI / 4), 2.0f) + std::pow(1000 * std::cos(PI / 4), 2.0f));
    const float f = 0.5f - d / (PI * 1000);
    const float spotU = 0.5f - f, spotV = 0.5f;
    writeBmp("dome.bmp", 256, 256, [&](int x, int y) {
        const float u = (float(x) + 0.5f) / 256, v = (float(y) + 0.5f) / 256;
        return std::hypot(u - spotU, v - spotV) < 0.06f ? 0xFFFFFFFFu : SKY_BLUE;
    });
    ASSERT_NE(read(new SkyDome, "SIZE 1000 1000 RES 4 41 TEX 1 0"), nullptr);

    const Vector3 eye{0, 1, 0};
    render(eye, eye + Vector3(1, 1, 0));
    EXPECT_LE(colourGap(centre(), 0xFFFFFFFF), 16) << std::hex << centre();
    render(eye, eye + Vector3(-1, 1, 0));
    EXPECT_LE(colourGap(centre(), SKY_BLUE), 16) << std::hex << centre();

    // Level with the horizon: dome above, the clear colour below it.
    render(eye, eye + Vector3(0, 0, 1));
    EXPECT_LE(colourGap(pixel(W / 2, H / 4), SKY_BLUE), 16) << std::hex << pixel(W / 2, H / 4);
    EXPECT_EQ(pixel(W / 2, H * 3 / 4) & 0xFFFFFF, 0u);
}

struct BoxView {
    Vector3 direction;
    std::uint32_t colour;
};

TEST_F(SceneryTest, SkyBoxShowsEachFaceFromInside)
{
    const char* names[SkyBox::FACES] = {"pos_y.bmp", "neg_y.bmp", "pos_z.bmp", "neg_z.bmp", "neg_x.bmp", "pos_x.bmp"};
    const std::uint32_t colours[SkyBox::FACES] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    for (int i = 0; i < SkyBox::FACES; ++i)
        writeBmp(names[i], 16, 16, solid(colours[i]));
    SkyBox* box = read(new SkyBox, "SIZE 500");
    ASSERT_NE(box, nullptr);
    EXPECT_FLOAT_EQ(box->boundRadius, std::sqrt(2.0f) * 500);

    const BoxView views[] = {{{0, 0, 1}, colours[2]},  {{0, 0, -1}, colours[3]}, {{-1, 0, 0}, colours[4]},
                             {{1, 0, 0}, colours[5]},  {{0.01f, 1, 0}, colours[0]}, {{0.01f, -1, 0}, colours[1]}};
    for (const BoxView& view : views) {
        render({0, 0, 0}, view.direction);
        EXPECT_LE(colourGap(centre(), view.colour), 8)
            << view.direction.x << " " << view.direction.y << " " << view.direction.z << std::hex << " " << centre();
    }
    // Never hidden by the visibility distance, always in reflections.
    box->cullByDistance({0, 0, 0});
    EXPECT_TRUE(box->frustumVisible);
    box->cullForReflection(renderer, Matrix::identity(), Plane{0, 1, 0, 0});
    EXPECT_TRUE(box->reflectionVisible);
}

} // namespace
} // namespace vx::test
