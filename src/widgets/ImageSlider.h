#pragma once
// A slider drawn as a track image with a knob image moved to the value. The
// drag is the slider's own, over the slider's rectangle.

#include "widgets/Slider.h"

#include <memory>

namespace vx {

class ImageSlider : public Slider {
public:
    ImageSlider(float x, float y, float width, float height, GraphicsDevice* graphicsDevice, InputDevices* input,
                UiTexture* knobTexture, UiTexture* trackTexture);
    ~ImageSlider() override;

    void setSliderOrientation(SliderOrientation orientation) override;
    GfxResult drawElement(GraphicsDevice* graphicsDevice, GfxColour colour) override;

    ScreenElement* knob() const { return knob_.get(); }
    ScreenElement* track() const { return track_.get(); }

private:
    std::unique_ptr<ScreenElement> track_;
    std::unique_ptr<ScreenElement> knob_;
};

} // namespace vx
