#pragma once
// An integer value within a range, set by dragging with the left button and
// drawn as a track line with a cross line at the value on the back-buffer
// canvas. Horizontal sliders grow to the right, vertical ones upwards.

#include "widgets/ScreenElement.h"

namespace vx {

enum SliderOrientation { SLIDER_HORIZONTAL = 0, SLIDER_VERTICAL = 1 };

class Slider : public ScreenElement {
public:
    Slider(float x, float y, float width, float height, GraphicsDevice* graphicsDevice, InputDevices* input);

    // Both clamp the value into the range afterwards.
    void setSliderValue(int value);
    void setSliderRange(int minimum, int maximum);
    int sliderValue() const { return value_; }
    int sliderMinimum() const { return minimum_; }
    int sliderMaximum() const { return maximum_; }
    bool isDragging() const { return dragging_; }
    SliderOrientation sliderOrientation() const { return orientation_; }

    bool updateElement(int elapsedMs) override;
    GfxResult drawElement(GraphicsDevice* graphicsDevice, GfxColour colour) override;
    virtual void setSliderOrientation(SliderOrientation orientation);

protected:
    // Where the value lies in the range, 0 to 1; 0 for an empty range.
    float valueRatio() const;

private:
    void clampValue();

    int minimum_ = 1;
    int maximum_ = 100;
    int value_ = 50;
    SliderOrientation orientation_ = SLIDER_HORIZONTAL;
    bool dragging_ = false;
};

} // namespace vx
