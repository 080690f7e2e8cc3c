// The reflective water: its grid and rectangle, refused blocks, scrolling,
// the style-1 wave field stepping only with elapsed time, the bump texture
// and the scene's reflection of a box seen in its surface.

#include "SceneryFixture.h"

#include "scenery/ReflectiveWater.h"
#include "scenery/SkyBox.h"
#include "scenery/Windmill.h"
#include "world/Particle.h"

namespace vx::test {
namespace {

std::string waterBlock(const std::string& res = "RES 5 3", int style = 0, const std::string& opacities = "REFL 1 REFR 0 TRA 0")
{
    return "DIM 100 50 POS 10 -1 20 " + res + " BUMP 16 16 2 2 TEX 10 10 VEL 5 0 5 STY " + std::to_string(style) +
           " " + opacities + " SPD 0.5";
}

TEST_F(SceneryTest, GridRectangleAndPlaneFollowDimAndPos)
{
    ReflectiveWater* water = read(new ReflectiveWater, waterBlock());
    ASSERT_NE(water, nullptr);
    ASSERT_NE(water->model, nullptr);
    EXPECT_EQ(water->model->vertexCount(), 15);
    EXPECT_EQ(water->model->faceCount(), 16);
    const auto v = water->model->meshPointer()->vertices();
    EXPECT_FLOAT_EQ(v[0].x, -40);
    EXPECT_FLOAT_EQ(v[0].z, -5);
    EXPECT_FLOAT_EQ(v[14].x, 60);
    EXPECT_FLOAT_EQ(v[14].z, 45);
    EXPECT_FLOAT_EQ(v[0].u, 0);
    EXPECT_FLOAT_EQ(v[0].v, 10);
    EXPECT_FLOAT_EQ(v[14].u, 10);
    EXPECT_FLOAT_EQ(v[14].v, 0);

    EXPECT_FLOAT_EQ(water->waterRect[0], -40);
    EXPECT_FLOAT_EQ(water->waterRect[1], 60);
    EXPECT_FLOAT_EQ(water->waterRect[2], -5);
    EXPECT_FLOAT_EQ(water->waterRect[3], 45);
    EXPECT_FLOAT_EQ(water->level(), -1);
    EXPECT_EQ(water->worldMatrix.m[3][0], 0);
    EXPECT_EQ(water->worldMatrix.m[3][2], 0);
    EXPECT_EQ(water->boundCentre, Vector3(10, -1, 20));
    EXPECT_FLOAT_EQ(water->boundRadius, 100 * 0.708f);
    EXPECT_EQ(scene->reflectiveWaterCount, 1);
    EXPECT_FLOAT_EQ(scene->waterLevelAt({0, 0, 0}), -1);
    EXPECT_FLOAT_EQ(scene->waterLevelAt({-40, 0, 0}), 0) << "the edge is outside";

    // Drawn with the farthest objects, never by the reflection pass.
    water->cullByDistance({0, 0, 0});
    EXPECT_FLOAT_EQ(water->sortKey, 2.5e7f);
    EXPECT_FALSE(water->canCollideWith(water));
}

TEST_F(SceneryTest, WaterBlocksWithoutAGridAreRefused)
{
    for (const std::string res : {"RES 1 5", "RES 5 1", "RES 0 0", "RES -4 4", "RES 300 300", "RES 5"})
        EXPECT_EQ(read(new ReflectiveWater, waterBlock(res)), nullptr) << res;
    EXPECT_EQ(read(new ReflectiveWater, "DIM 100 50 POS 10 -1"), nullptr);
    EXPECT_EQ(scene->reflectiveWaterCount, 0);
}

TEST_F(SceneryTest, StreamScrollsByTextureRangeOverExtentAndWrapsEachOffsetOnItsOwn)
{
    ReflectiveWater* water = read(new ReflectiveWater, waterBlock());
    ASSERT_NE(water, nullptr);
    // 10 texture units over 100 m along x, 10 over 50 m along z.
    water->animateObject(2);
    EXPECT_NEAR(water->scrollOffset()[0], 0.1f * 5 * 2, 1e-5f);
    EXPECT_NEAR(water->scrollOffset()[1], 0.2f * 5 * 2, 1e-5f);
    water->animateObject(6);
    EXPECT_NEAR(water->scrollOffset()[0], 4.0f, 1e-4f);
    EXPECT_NEAR(water->scrollOffset()[1], 8.0f, 1e-4f);
    water->animateObject(9);
    // v passed 16 and wrapped; u did not move with it.
    EXPECT_NEAR(water->scrollOffset()[0], 8.5f, 1e-4f);
    EXPECT_NEAR(water->scrollOffset()[1], 1.0f, 1e-4f);
}

TEST_F(SceneryTest, StyleOneWavesStepOnlyWithElapsedTime)
{
    SceneSetup setup;
    setup.wavyReflections = 1;
    newScene(setup);
    ReflectiveWater* water = read(new ReflectiveWater, waterBlock("RES 9 9", 1));
    ASSERT_NE(water, nullptr);
    EXPECT_FLOAT_EQ(water->boundRadius, 100 * 0.708f + ReflectiveWater::WAVE_DEPTH);
    ASSERT_NE(water->previousGrid(), nullptr);
    if (GfxTexture* bump = water->bumpTexture()) {
        GfxSurfaceDesc desc;
        ASSERT_EQ(bump->getLevelDesc(0, desc), GFX_OK);
        EXPECT_EQ(desc.width, 9u);
        EXPECT_EQ(desc.height, 9u);
        EXPECT_EQ(desc.format, FMT_V8U8);
    }
    const auto heights = [](Mesh* mesh) {
        std::vector<float> h;
        for (const MeshVertex& v : mesh->meshPointer()->vertices())
            h.push_back(v.y);
        return h;
    };
    const std::vector<float> flat(81, 0.0f);

    // Extra passes animate with 0 s: nothing moves.
    Mesh* drawn = water->currentGrid();
    for (int i = 0; i < 5; ++i)
        scene->animateObjects(0);
    EXPECT_EQ(water->currentGrid(), drawn);
    EXPECT_EQ(heights(water->currentGrid()), flat);
    EXPECT_EQ(heights(water->previousGrid()), flat);
    water->animateObject(ReflectiveWater::WAVE_STEP / 2);
    EXPECT_EQ(water->currentGrid(), drawn);

    // The one driven point of a 9 x 9 grid is the far corner (8, 8).
    water->animateObject(ReflectiveWater::WAVE_STEP);
    EXPECT_NE(water->currentGrid(), drawn);
    const std::vector<float> p = heights(water->previousGrid());
    EXPECT_GT(p[8 * 9 + 8], 0.0f);
    int moved = 0;
    for (std::size_t k = 0; k < p.size(); ++k)
        moved += p[k] != 0.0f;
    EXPECT_EQ(moved, 1);

    // On 17 x 17 the point (8, 8) drives the middle and its wave spreads; the border stays still.
    ReflectiveWater* wide = read(new ReflectiveWater, waterBlock("RES 17 17", 1));
    ASSERT_NE(wide, nullptr);
    for (int step = 0; step < 40; ++step)
        wide->animateObject(ReflectiveWater::WAVE_STEP);
    const std::vector<float> c = heights(wide->currentGrid());
    EXPECT_NE(c[7 * 17 + 7], 0.0f) << "the wave spreads from the driven point";
    for (int i = 0; i < 17; ++i) {
        EXPECT_EQ(c[std::size_t(i)], 0.0f);
        EXPECT_EQ(c[std::size_t(i) * 17], 0.0f);
    }
    for (float h : c)
        EXPECT_LT(std::fabs(h), ReflectiveWater::WAVE_DEPTH);
}

TEST_F(SceneryTest, StyleZeroTurnsTheBumpMatrixWithTime)
{
    ReflectiveWater* water = read(new ReflectiveWater, waterBlock("RES 5 3", 0, "REFL 1 REFR 0.5 TRA 0"));
    ASSERT_NE(water, nullptr);
    EXPECT_EQ(water->bumpTexture(), nullptr) << "wavy reflections are off";
    water->animateObject(2);
    // Angle 2 s x SPD 0.5 = 1 radian.
    EXPECT_NEAR(water->bumpMatrix()[0], 0.5f * std::cos(1.0f), 1e-5f);
    EXPECT_NEAR(water->bumpMatrix()[1], -0.5f * std::sin(1.0f), 1e-5f);
    EXPECT_NEAR(water->bumpMatrix()[2], 0.5f * std::sin(1.0f), 1e-5f);
    EXPECT_NEAR(water->bumpMatrix()[3], 0.5f * std::cos(1.0f), 1e-5f);
}

// A lake 30 m before the eye whose surface is clear (TRA 0) and whose
// reflection is opaque (REFL 1), for what stands over it.
class Lake : public SceneryTest {
protected:
    void buildLake(int reflectionSize, int wavy)
    {
        SceneSetup setup;
        setup.reflectionSize = reflectionSize;
        setup.wavyReflections = std::uint8_t(wavy);
        newScene(setup);
        scene->createReflectionTargets(renderer);
        writeTga("stream.tga", 16, 16, solid(0xFF103050));
        water = read(new ReflectiveWater, "DIM 200 200 POS 0 0 30 RES 9 9 BUMP 16 16 1 1 TEX 4 4 VEL 0 0 0 STY 0 "
                                          "REFL 1 REFR 0 TRA 0 SPD 0");
        ASSERT_NE(water, nullptr);
    }

    // The row where the mirror image of a point 5 m over the water 30 m
    // ahead shows to an eye 5 m over it looking level: 10 m below the eye
    // line at 30 m.
    static int mirrorRow() { return int(H / 2 + (10.0f / 30.0f) / std::tan(PI / 8) * (H / 2)); }

    ReflectiveWater* water = nullptr;
};

// A red box stands 5 m over the lake: its mirror image shows below the waterline.
struct MirrorCase {
    const char* name;
    int wavy;
};

class LakeMirror : public Lake, public ::testing::WithParamInterface<MirrorCase> {
protected:
    void build(int reflectionSize)
    {
        buildLake(reflectionSize, GetParam().wavy);
        if (HasFatalFailure())
            return;
        writeBoxModel("box.x", {-2, -2, -2}, {2, 2, 2}, {1, 0.1f, 0.1f, 1});
        auto* box = new WorldObject(scene->getModel("box.x"));
        box->position = {0, 5, 30};
        box->updateTransform();
        add(box);
    }
};

TEST_P(LakeMirror, BoxShowsMirroredBelowTheWaterline)
{
    build(256);
    ASSERT_TRUE(scene->reflectionTargets.exist());
    const Vector3 eye{0, 5, 0};
    render(eye, {0, 5, 30});
    ASSERT_NE(water->reflectionTexture, nullptr);
    EXPECT_EQ(water->bumpTexture() != nullptr, GetParam().wavy == 1);
    const std::uint32_t direct = centre();
    EXPECT_GT(red(direct), 0x80) << std::hex << direct;
    const int mirrorY = mirrorRow();
    const std::uint32_t mirrored = pixel(W / 2, mirrorY);
    EXPECT_LE(colourGap(mirrored, direct), 40) << std::hex << mirrored << " vs " << direct;
    // Halfway between box and image lies only the clear surface over the reflected sky.
    EXPECT_LT(red(pixel(W / 2, (H / 2 + mirrorY) / 2 + 20)), 0x40);

    // From below the surface there is no reflection pass.
    render({0, -3, 0}, {0, -3, 30});
    EXPECT_EQ(water->reflectionTexture, nullptr);
}

TEST_P(LakeMirror, WithoutReflectionTargetsTheLakeShowsNoImage)
{
    build(0);
    EXPECT_FALSE(scene->reflectionTargets.exist());
    render({0, 5, 0}, {0, 5, 30});
    EXPECT_EQ(water->reflectionTexture, nullptr);
    EXPECT_LT(red(pixel(W / 2, mirrorRow())), 0x40);
}

INSTANTIATE_TEST_SUITE_P(Bumps, LakeMirror, ::testing::Values(MirrorCase{"flat", 0}, MirrorCase{"wavy", 1}),
                         [](const auto& info) { return info.param.name; });

// The sky box and a windmill over the lake, with reflection targets.
class LakeReflections : public Lake {
protected:
    void SetUp() override
    {
        Lake::SetUp();
        if (HasFatalFailure())
            return;
        buildLake(256, 0);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(scene->reflectionTargets.exist());
    }
};

// Looking steeply down into the lake shows the sky box's top face, the face
// the eye sees looking as steeply up; looking level at the far shore of the
// water shows the face ahead.
TEST_F(LakeReflections, SkyBoxShowsItsFacesMirroredInTheWater)
{
    const char* names[SkyBox::FACES] = {"pos_y.bmp", "neg_y.bmp", "pos_z.bmp", "neg_z.bmp", "neg_x.bmp", "pos_x.bmp"};
    const std::uint32_t colours[SkyBox::FACES] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    for (int i = 0; i < SkyBox::FACES; ++i)
        writeBmp(names[i], 16, 16, solid(colours[i]));
    ASSERT_NE(read(new SkyBox, "SIZE 500"), nullptr);

    render({0, 5, 0}, {0, 12, 2});
    EXPECT_LE(colourGap(centre(), colours[0]), 8) << std::hex << centre() << " looking up";
    render({0, 5, 0}, {0, 0, 2});
    ASSERT_NE(water->reflectionTexture, nullptr);
    EXPECT_LE(colourGap(centre(), colours[0]), 40) << std::hex << centre() << " the top face in the water";
    render({0, 5, 0}, {0, 5, 30});
    EXPECT_LE(colourGap(pixel(W / 2, mirrorRow()), colours[2]), 40)
        << std::hex << pixel(W / 2, mirrorRow()) << " the face ahead in the water";
    EXPECT_LE(colourGap(pixel(W / 2, H / 4), colours[2]), 8) << "and above the horizon";
}

// A windmill's tower 5 m over the lake shows upside down below the waterline.
TEST_F(LakeReflections, WindmillTowerShowsMirroredBelowTheWaterline)
{
    writeBoxModel("tower.x", {-2, -2, -2}, {2, 2, 2}, {1, 0.1f, 0.1f, 1});
    Windmill* mill = read(new Windmill, "ALPHA 0 0 tower.x POS 0 5 30 OR 0 0 0 SC 1 1 1 TER 0 0 MISC 0 0 ROT 0 0 1 1");
    ASSERT_NE(mill, nullptr);
    EXPECT_EQ(mill->rotor, nullptr) << "no rotor model";
    render({0, 5, 0}, {0, 5, 30});
    const std::uint32_t direct = centre();
    EXPECT_GT(red(direct), 0x80) << std::hex << direct;
    const std::uint32_t mirrored = pixel(W / 2, mirrorRow());
    EXPECT_LE(colourGap(mirrored, direct), 40) << std::hex << mirrored << " vs " << direct;
    EXPECT_LT(red(pixel(W / 2, (H / 2 + mirrorRow()) / 2 + 20)), 0x40) << "only water between them";
}

// The surface alone (REFL 0, TRA 1): the stream texture's colour, lit white.
TEST_F(SceneryTest, OpaqueSurfaceShowsTheStreamTexture)
{
    writeTga("stream.tga", 16, 16, solid(0xFF2060A0));
    ASSERT_NE(read(new ReflectiveWater, "DIM 200 200 POS 0 0 30 RES 3 3 BUMP 16 16 1 1 TEX 4 4 VEL 1 0 1 STY 0 "
                                        "REFL 0 REFR 0 TRA 1 SPD 0"),
              nullptr);
    render({0, 5, 0}, {0, 0, 30});
    EXPECT_LE(colourGap(centre(), 0xFF2060A0), 8) << std::hex << centre();
}

// Drops thrown up where a body enters: four from a fall, one spray from a
// fast skim, none from a slow one or from deeper than 1 below the surface.
TEST_F(SceneryTest, SplashesFollowHowTheWaterIsEntered)
{
    struct Case {
        const char* name;
        Vector3 point, velocity;
        int particles;
        float minDegrees, maxDegrees, minSpeed, maxSpeed, life;
    };
    // Level -1; s = |v| for a fall, h = the horizontal speed for a skim.
    const Case cases[] = {
        {"fall at 5 m/s", {10, -1.2f, 20}, {0, -5, 0}, 4, 10, 70, 0.625f, 1.25f, 0},
        {"fall from exactly 1 below", {10, -2, 20}, {3, -4, 0}, 4, 10, 70, 0.625f, 1.25f, 0},
        {"fall capped at 150", {10, -1, 20}, {0, -400, 0}, 4, 10, 70, 18.75f, 37.5f, 0},
        {"deeper than 1 below", {10, -2.01f, 20}, {0, -5, 0}, 0, 0, 0, 0, 0, 0},
        {"skim at 10 m/s", {10, -1, 20}, {6, -1, 8}, 1, 0, 10, 2, 2, 0.5f},
        {"skim capped at 50", {10, -1, 20}, {80, 0, 0}, 1, 0, 10, 10, 10, 2.5f},
        {"slow skim", {10, -1, 20}, {1.2f, -1, 1.5f}, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newScene(SceneSetup{});
        ReflectiveWater* water = read(new ReflectiveWater, waterBlock());
        ASSERT_NE(water, nullptr);
        ASSERT_NE(water->splashEmitter, nullptr);
        const std::size_t before = scene->objects.size();
        water->splash(c.point, c.velocity);
        ASSERT_EQ(scene->objects.size() - before, std::size_t(c.particles));
        for (std::size_t i = before; i < scene->objects.size(); ++i) {
            const auto* p = static_cast<const Particle*>(scene->objects[i]);
            ASSERT_EQ(p->objectType, PART);
            EXPECT_EQ(p->boundCentre, Vector3(10, -1, 20));
            const float speed = vector3Length(p->velocity);
            EXPECT_GE(speed, c.minSpeed * 0.999f);
            EXPECT_LE(speed, c.maxSpeed * 1.001f);
            const float degrees = std::acos(std::clamp(p->velocity.y / speed, -1.0f, 1.0f)) * 180 / PI;
            EXPECT_GE(degrees, c.minDegrees - 0.01f);
            EXPECT_LE(degrees, c.maxDegrees + 0.01f);
            if (c.life > 0)
                EXPECT_NEAR(p->life, c.life, 1e-5f);
        }
    }
    // Without particle effects the water stays calm.
    SceneSetup noParticles;
    noParticles.particleFx = 0;
    newScene(noParticles);
    ReflectiveWater* water = read(new ReflectiveWater, waterBlock());
    ASSERT_NE(water, nullptr);
    const std::size_t before = scene->objects.size();
    water->splash({10, -1, 20}, {0, -5, 0});
    EXPECT_EQ(scene->objects.size(), before);
}

} // namespace
} // namespace vx::test
