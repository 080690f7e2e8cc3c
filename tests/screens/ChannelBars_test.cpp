/*
 * Checks how channel values become bar levels and how the bars are drawn, by reading single pixels
 * back from the shared device's back buffer.
 */
#include "screens/ChannelBars.h"

#include "platform/Canvas.h"
#include "platform/GraphicsDevice.h"
#include "support/shared_device.h"

#include <gtest/gtest.h>

namespace vx::test {
namespace {

TEST(ChannelBars, LevelsInStepsOfAHundred)
{
    // Values next to a step matter most: 99 maps to 549.5 on the scale of 0 to 1000 and stays at
    // 500, while 100 maps to 550 and goes up to 600.
    const struct {
        float value;
        int level;
    } cases[] = {
        {0.0f, 500},   {-1000.0f, 0}, {1000.0f, 1000}, {-899.0f, 100}, {-901.0f, 0},
        {-900.0f, 100}, {99.0f, 500}, {100.0f, 600},   {899.0f, 900},  {-1.0f, 500},
    };
    for (const auto& c : cases)
        EXPECT_EQ(channelBarLevel(c.value), c.level) << c.value;
}

using ChannelBarPixels = SharedDeviceTest;

TEST_F(ChannelBarPixels, OutlinedAndFilledFromTheBottom)
{
    graphics->clearTarget(0xFF000000u);
    Canvas* canvas = graphics->backBufferCanvas();
    ASSERT_NE(canvas, nullptr);
    ASSERT_FALSE(gfxFailed(canvas->lockCanvas()));
    const int levels[CHANNEL_BAR_COUNT] = {0, 500, 1000, 100, 0, 0, 0, 0};
    drawChannelBars(*canvas, SHARED_WIDTH, SHARED_HEIGHT, levels, 35);
    canvas->unlockCanvas();
    const std::vector<uint32_t> p = readBackBuffer(*graphics);
    auto at = [&](int x, int y) { return p[size_t(y) * SHARED_WIDTH + size_t(x)] & 0xFFFFFFu; };
    // 800 x 600: bar c at x = (35 + 4 c) x 10, top 270, 20 wide, 90 high.
    const int top = 270, bottom = 359;
    for (int c = 0; c < 4; ++c) {
        const int x = (35 + 4 * c) * 10;
        EXPECT_EQ(at(x - 1, top - 1), 0xFFFFFFu) << c;
        EXPECT_EQ(at(x + 20, bottom + 1), 0xFFFFFFu) << c;
        EXPECT_EQ(at(x - 2, top + 40), 0x000000u) << c;
    }
    // Empty, half, full and one tenth.
    EXPECT_EQ(at(355, bottom), 0x000000u);
    // Half of 90 rows is 45, so blue starts at top + 45; a tenth is 9 rows, the first of them at
    // bottom - 8. The probes lie on both sides of these edges.
    EXPECT_EQ(at(395, bottom), 0x0000FFu);
    EXPECT_EQ(at(395, top + 46), 0x0000FFu);
    EXPECT_EQ(at(395, top + 43), 0x000000u);
    EXPECT_EQ(at(435, top), 0x0000FFu);
    EXPECT_EQ(at(475, bottom - 8), 0x0000FFu);
    EXPECT_EQ(at(475, bottom - 10), 0x000000u);
}

} // namespace
} // namespace vx::test
