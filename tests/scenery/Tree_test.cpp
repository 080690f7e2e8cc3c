// The tree turns about the vertical axis to show its face to the eye from
// any side, keeps its last facing with the eye straight above it, and
// never tilts when seen from above.

#include "SceneryFixture.h"

#include "scenery/Tree.h"

namespace vx::test {
namespace {

class TreeTest : public SceneryTest {
protected:
    void SetUp() override
    {
        SceneryTest::SetUp();
        if (HasFatalFailure())
            return;
        // One quad facing -z, 4 m wide and 6 m tall.
        writePanelModel("tree.x", {-2, 0, 0}, {0, 6, 0}, {4, 0, 0}, {0.1f, 0.9f, 0.1f, 1});
        tree = read(new Tree(scene->cameraEye), "ALPHA 1 1 tree.x POS 10 0 5 OR 0 0 0 SC 1 1 1 TER 0 0 MISC 0 0");
    }

    Vector3 axis(int row) const { return {tree->worldMatrix.m[row][0], tree->worldMatrix.m[row][1], tree->worldMatrix.m[row][2]}; }

    Tree* tree = nullptr;
};

TEST_F(TreeTest, FacesTheEyeFromEverySide)
{
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->receivesShadows, 0);
    const Vector3 base{10, 3, 5};
    for (const Vector3 from : {Vector3(0, 0, -25), Vector3(25, 0, 0), Vector3(-18, 0, 18), Vector3(0, 0, 25)}) {
        const Vector3 eye = base + from;
        render(eye, base);
        SCOPED_TRACE(testing::Message() << from.x << " " << from.z);
        // Lit or in its own shade, the leaves are there.
        EXPECT_GT(green(centre()), 0x30) << std::hex << centre();
        EXPECT_GT(green(centre()), 3 * red(centre())) << std::hex << centre();
        // Its +z axis runs along the horizontal direction from the eye to the tree.
        const Vector3 towards = vector3Normalize({-from.x, 0, -from.z});
        EXPECT_NEAR(vector3Dot(vector3Normalize(axis(2)), towards), 1.0f, 1e-4f);
        EXPECT_NEAR(tree->worldMatrix.m[3][0], 10, 1e-4f);
        EXPECT_NEAR(tree->worldMatrix.m[3][2], 5, 1e-4f);
    }
}

TEST_F(TreeTest, SeenFromAboveItTurnsOnlyAboutTheVerticalAndKeepsItsLastFacing)
{
    ASSERT_NE(tree, nullptr);
    render({30, 80, 5}, {10, 0, 5});
    EXPECT_NEAR(axis(1).x, 0, 1e-5f);
    EXPECT_NEAR(axis(1).y, 1, 1e-5f);
    EXPECT_NEAR(axis(1).z, 0, 1e-5f);
    const Matrix facing = tree->worldMatrix;

    // Straight above: no horizontal direction, the last one stays.
    scene->cameraEye = {10, 50, 5};
    tree->animateObject(0.01f);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            EXPECT_TRUE(std::isfinite(tree->worldMatrix.m[r][c]));
            EXPECT_NEAR(tree->worldMatrix.m[r][c], facing.m[r][c], 1e-5f);
        }
}

} // namespace
} // namespace vx::test
