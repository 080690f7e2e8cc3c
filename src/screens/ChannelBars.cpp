#include "screens/ChannelBars.h"

#include "platform/Canvas.h"

namespace vx {

int channelBarLevel(float calibratedValue)
{
    const int half = int((calibratedValue + 1000.0f) * 0.5f);
    return 100 * ((half + 50) / 100);
}

void drawChannelBars(Canvas& canvas, int width, int height, const int (&levels)[CHANNEL_BAR_COUNT], int firstColumn)
{
    const int top = 9 * height / 20;
    const int barWidth = width / 40;
    const float barHeight = 0.15f * float(height);
    for (int c = 0; c < CHANNEL_BAR_COUNT; ++c) {
        const int x = (firstColumn + 4 * c) * width / 80;
        canvas.setColourArgb(255, 255, 255, 255);
        canvas.drawRect(x - 1, top - 1, barWidth + 2, int(barHeight) + 2);
        const int y1 = int(float(top) + barHeight - barHeight * float(levels[c]) / 1000.0f);
        canvas.setColourArgb(255, 0, 0, 255);
        canvas.fillRect(x, y1, barWidth, int(barHeight - float(y1 - top)));
    }
}

} // namespace vx
