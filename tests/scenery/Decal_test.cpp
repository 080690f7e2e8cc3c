// The decal: drawn over the surface it lies on at any distance (a polygon
// offset toward the eye, no depth writes), sorted before its neighbours.

#include "SceneryFixture.h"

#include "scenery/Decal.h"

namespace vx::test {
namespace {

TEST(DecalBias, OneMoreThanOffWithinTheDeviceRange)
{
    const std::pair<int, int> cases[] = {{0, 1}, {1, 2}, {5, 6}, {-3, 1}, {15, 16}, {100, 16}};
    for (const auto& [off, bias] : cases) {
        Decal decal;
        decal.offset = off;
        EXPECT_EQ(decal.depthBias(), bias) << off;
    }
}

class DecalTest : public SceneryTest {
protected:
    void SetUp() override
    {
        SceneryTest::SetUp();
        if (HasFatalFailure())
            return;
        // A green ground 2 km square and a red patch lying exactly on it.
        writePanelModel("ground.x", {-1000, 0, -1000}, {0, 0, 2000}, {2000, 0, 0}, {0.1f, 0.8f, 0.1f, 1});
        writePanelModel("patch.x", {-20, 0, -20}, {0, 0, 40}, {40, 0, 0}, {0.9f, 0.1f, 0.1f, 1});
        auto* ground = new WorldObject(scene->getModel("ground.x"));
        ground->objectType = TER_SQUARE;
        ground->updateTransform();
        add(ground);
    }
};

TEST_F(DecalTest, LiesOverItsSurfaceNearAndFar)
{
    Decal* decal = read(new Decal, "ALPHA 0 0 patch.x POS 0 0 0 OR 0 0 0 SC 1 1 1 TER 0 0 MISC 0 0 OFF 1");
    ASSERT_NE(decal, nullptr);
    EXPECT_EQ(decal->isCollidable, 0);
    EXPECT_EQ(decal->offset, 1);
    // From 30 m and from 600 m away, low over the ground: the patch's middle is all decal.
    for (const float distance : {30.0f, 600.0f}) {
        SCOPED_TRACE(distance);
        const Vector3 eye{0, distance * 0.1f, -distance};
        render(eye, {0, 0, 0});
        const int box = std::max(2, int(8 * 30 / distance));
        const int greenish =
            count([](std::uint32_t c) { return green(c) > red(c); }, W / 2 - box, H / 2 - box, W / 2 + box, H / 2 + box);
        EXPECT_EQ(greenish, 0);
        EXPECT_GT(red(centre()), 0x80) << std::hex << centre();
    }
    // Ahead of everything in its list.
    decal->cullByDistance({0, 10, -100});
    EXPECT_LT(decal->sortKey, 0);
}

} // namespace
} // namespace vx::test
