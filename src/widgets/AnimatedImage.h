#pragma once
// A button whose image is a looping sprite sheet of columns x rows frames,
// shown left to right and top to bottom: a start delay on frame 0, one frame
// time per frame, then the end pause on the last frame.

#include "widgets/Button.h"

namespace vx {

class AnimatedImage : public Button {
public:
    AnimatedImage(float x, float y, float width, float height, GraphicsDevice* graphicsDevice, UiTexture* texture,
                  InputDevices* input);

    // Both at least 1; shows frame 0.
    void setFrameGrid(int columns, int rows);
    void setAnimationTiming(int startDelayMs, int frameTimeMs, int endPauseMs);
    bool updateElement(int elapsedMs) override;
    // The texture window of one cell, inset by half a texel with a texture.
    void setFrameCell(int column, int row);

    int frameShown() const { return frameShown_; }
    int clockMs() const { return clockMs_; }
    int cycleMs() const { return frameTimeMs_ * frameCount() + endPauseMs_ + startDelayMs_; }
    int frameCount() const { return columns_ * rows_; }

private:
    int startDelayMs_ = 250;
    int frameTimeMs_ = 50;
    int endPauseMs_ = 0;
    int clockMs_ = 0;
    int frameShown_ = 0;
    int columns_ = 4, rows_ = 4;
};

} // namespace vx
