#include "GraphicsFixture.h"

using namespace vx;
using vx::test::GraphicsFixture;

TEST_F(GraphicsFixture, ClearFillsTheBackBufferAndReadsBack)
{
    EXPECT_EQ(graphics->screenWidth(), 64);
    EXPECT_EQ(graphics->screenHeight(), 64);
    graphics->clearTargetAndDepth(0xFF336699u, 1.0f);
    EXPECT_EQ(pixel(0, 0), 0x336699u);
    EXPECT_EQ(pixel(63, 63), 0x336699u);
    EXPECT_EQ(graphics->present(), GFX_OK);
    EXPECT_EQ(graphics->testCooperativeLevel(), GFX_OK);
}
