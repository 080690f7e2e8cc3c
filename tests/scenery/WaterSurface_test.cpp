// The plain water: its own set-up runs when its block is read (texture range,
// rectangle, scroll), the slow wave lifts the surface and its floating level
// whether or not it is drawn, and a scene can give a still lake.

#include "SceneryFixture.h"

#include "scenery/WaterSurface.h"

namespace vx::test {
namespace {

class PlainWater : public SceneryTest {
protected:
    void SetUp() override
    {
        SceneryTest::SetUp();
        if (HasFatalFailure())
            return;
        MeshBuilder b;
        b.addGrid({-50, 0, -25}, 100, 50, 4, 2, b.addMaterial(MeshBuilder::plainMaterial({1, 1, 1, 1}, "stream.tga")));
        writeXFile("lake.x", b.data());
        writeTga("stream.tga", 16, 16, solid(0xFF2060A0));
    }

    WaterSurface* lake(const std::string& tail, const std::string& pos = "POS 10 -2 20")
    {
        return read(new WaterSurface, "ALPHA 0 0 lake.x " + pos + " OR 0 0 0 SC 1 1 1 TER 0 0 MISC 0 0 " + tail);
    }
};

TEST_F(PlainWater, ReadingTheBlockSetsUpRangeRectangleAndScroll)
{
    WaterSurface* water = lake("VEL 5 0 5 WAV 3 0.05");
    ASSERT_NE(water, nullptr);
    ASSERT_NE(water->model, nullptr);
    EXPECT_FLOAT_EQ(water->textureRange().uMax - water->textureRange().uMin, 1);
    EXPECT_FLOAT_EQ(water->textureRange().vMax - water->textureRange().vMin, 1);
    EXPECT_FLOAT_EQ(water->waterRect[0], -40);
    EXPECT_FLOAT_EQ(water->waterRect[1], 60);
    EXPECT_FLOAT_EQ(water->waterRect[2], -5);
    EXPECT_FLOAT_EQ(water->waterRect[3], 45);
    // One texture over 100 m along x and 50 m along z; v runs the other way.
    water->animateObject(2);
    EXPECT_NEAR(water->scrollOffset()[0], 0.01f * 5 * 2, 1e-5f);
    EXPECT_NEAR(water->scrollOffset()[1], -0.02f * 5 * 2, 1e-5f);
    water->cullByDistance({1e6f, 0, 0});
    EXPECT_EQ(water->sortKey, 0);
    EXPECT_FALSE(water->canCollideWith(nullptr));
}

struct TideCase {
    const char* wav;
    float seconds;
    float rise;
};

class Tide : public PlainWater, public ::testing::WithParamInterface<TideCase> {};

TEST_P(Tide, LevelFollowsTheWaveWithoutBeingDrawn)
{
    WaterSurface* water = lake(std::string("VEL 0 0 0 ") + GetParam().wav);
    ASSERT_NE(water, nullptr);
    EXPECT_FLOAT_EQ(water->level(), -2) << "at the start the surface is at its placed height";
    // Animated while out of view: the level moves all the same.
    water->animateObject(GetParam().seconds);
    EXPECT_NEAR(water->level(), -2 + GetParam().rise, 1e-3f);
    EXPECT_NEAR(water->waveRise(), GetParam().rise, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Waves, Tide,
                         ::testing::Values(TideCase{"WAV 3 0.05", 5, 1.5f}, TideCase{"WAV 3 0.05", 10, 3},
                                           TideCase{"WAV 3 0.05", 20, 0}, TideCase{"WAV 0 0.05", 10, 0},
                                           TideCase{"WAV 0.5 1", 0.5f, 0.5f}));

// Drawn, the surface stands at the raised height: below the eye at first,
// above it once the wave has lifted it 3 m.
TEST_F(PlainWater, DrawnSurfaceIsRaisedByTheWave)
{
    WaterSurface* water = lake("VEL 0 0 0 WAV 3 0.05", "POS 0 0 80");
    ASSERT_NE(water, nullptr);
    // Looking level from 5 m up: the surface 55 to 105 m ahead fills rows
    // 334 to 366 at its placed height and rows 314 to 326 raised by 3 m.
    const Vector3 eye{0, 5, 0};
    const auto waterPixel = [](std::uint32_t c) { return colourGap(c, 0xFF2060A0) <= 12; };
    const int raisedBand[2] = {H / 2 + 16, H / 2 + 24}, placedBand[2] = {H / 2 + 38, H / 2 + 62};
    render(eye, eye + Vector3(0, 0, 1));
    EXPECT_GT(count(waterPixel, 0, placedBand[0], W, placedBand[1]), W * 4);
    EXPECT_EQ(count(waterPixel, 0, raisedBand[0], W, raisedBand[1]), 0);
    water->animateObject(10);
    render(eye, eye + Vector3(0, 0, 1));
    EXPECT_FLOAT_EQ(water->level(), 3);
    EXPECT_GT(count(waterPixel, 0, raisedBand[0], W, raisedBand[1]), W * 2);
    EXPECT_EQ(count(waterPixel, 0, placedBand[0], W, placedBand[1]), 0);
}

TEST_F(PlainWater, MalformedTailIsRefused)
{
    EXPECT_EQ(lake("VEL 0 0 WAV 3 0.05"), nullptr);
    EXPECT_EQ(lake("VEL 0 0 0 WAV 3"), nullptr);
    EXPECT_EQ(lake("VEL 0 0 0 WAV x 1"), nullptr);
}

} // namespace
} // namespace vx::test
