#include "widgets/AnimatedImage.h"

#include "widgets/UiTexture.h"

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
    const int frame = std::min(frameCount() - 1, std::max(0, clockMs_ - startDelayMs_) / frameTimeMs_);
    if (frame != frameShown_) {
        setFrameCell(frame % columns_, frame / columns_);
        frameShown_ = frame;
    }
    return false;
}

void AnimatedImage::setFrameCell(int column, int row)
{
    float u0 = float(column) / float(columns_), u1 = float(column + 1) / float(columns_);
    float v0 = float(row) / float(rows_), v1 = float(row + 1) / float(rows_);
    if (const UiTexture* texture = elementTexture(); texture && texture->textureWidth() > 0 &&
                                                     texture->textureHeight() > 0) {
        const float du = 0.5f / float(texture->textureWidth()), dv = 0.5f / float(texture->textureHeight());
        u0 += du, u1 -= du, v0 += dv, v1 -= dv;
    }
    setTextureWindow(u0, v0, u1, v1);
}

} // namespace vx
