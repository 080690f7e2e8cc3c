/*
 * Plays a sprite sheet by moving the quad's texture window from cell to cell: updates feed a clock
 * that wraps after one cycle, and the window moves only when the frame derived from the clock
 * changes.
 */
#include "widgets/AnimatedImage.h"

#include <algorithm>

namespace vx {

AnimatedImage::AnimatedImage(float x, float y, float width, float height, GraphicsDevice* graphicsDevice,
                             UiTexture* texture, InputDevices* input)
    : Button(x, y, width, height, graphicsDevice, texture, input)
{
    setFrameGrid(4, 4);
}

void AnimatedImage::setFrameGrid(int columns, int rows)
{
    columns_ = std::max(columns, 1);
    rows_ = std::max(rows, 1);
    frameShown_ = 0;
    setFrameCell(0, 0);
}

void AnimatedImage::setAnimationTiming(int startDelayMs, int frameTimeMs, int endPauseMs)
{
    startDelayMs_ = startDelayMs;
    frameTimeMs_ = frameTimeMs;
    endPauseMs_ = endPauseMs;
}

bool AnimatedImage::updateElement(int elapsedMs)
{
    if (frameTimeMs_ <= 0)
        return false;
    clockMs_ += elapsedMs;
    if (clockMs_ > cycleMs())
        clockMs_ -= cycleMs();
    // The two clamps hold frame 0 through the start delay and the last frame through the end
    // pause. With the defaults, a clock of 500 gives (500 - 250) / 50 = 5, which is column 1 of
    // row 1.
    const int frame = std::min(frameCount() - 1, std::max(0, clockMs_ - startDelayMs_) / frameTimeMs_);
    if (frame != frameShown_) {
        setFrameCell(frame % columns_, frame / columns_);
        frameShown_ = frame;
    }
    return false;
}

void AnimatedImage::setFrameCell(int column, int row)
{
    setInsetTextureWindow(float(column) / float(columns_), float(row) / float(rows_), float(column + 1) / float(columns_),
                          float(row + 1) / float(rows_));
}

} // namespace vx
