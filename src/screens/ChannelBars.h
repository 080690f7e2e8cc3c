#pragma once
// The eight live channel bars of the calibration and set-up pages: a white
// outline per channel filled blue from the bottom up to the channel's level.

namespace vx {

class Canvas;

inline constexpr int CHANNEL_BAR_COUNT = 8;

// A calibrated value (-1000 to 1000) as a bar level: 0 to 1000 in steps of
// 100, halves rounded upward.
int channelBarLevel(float calibratedValue);

// Bar c at x = (firstColumn + 4 c) x W / 80, top 9 H / 20, W / 40 wide and
// 0.15 H high, on a locked canvas of W x H pixels.
void drawChannelBars(Canvas& canvas, int width, int height, const int (&levels)[CHANNEL_BAR_COUNT], int firstColumn);

} // namespace vx
