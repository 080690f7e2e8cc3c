/*
 * Draws a slider from two plain elements, a fixed track and a knob that is placed from the value
 * ratio at each draw, so a changed value shows without any notification.
 */
#include "widgets/ImageSlider.h"

#include "widgets/RadioGroup.h"
#include "widgets/UiTexture.h"

namespace vx {

namespace {

// The knob's share of the track without images to size it by.
constexpr float KNOB_SHARE = 0.1f;

// The knob's extent along the track: the images' proportion when both have one.
float knobExtent(float trackExtent, const UiTexture* knob, const UiTexture* track, bool vertical)
{
    // With a track 0.4 long, a knob image of 16 pixels and a track image of 128, the knob is 0.4 *
    // 16 / 128 = 0.05 long.
    if (knob && track) {
        const int k = vertical ? knob->textureHeight() : knob->textureWidth();
        const int t = vertical ? track->textureHeight() : track->textureWidth();
        if (t > 0)
            return trackExtent * float(k) / float(t);
    }
    return trackExtent * KNOB_SHARE;
}

} // namespace

ImageSlider::ImageSlider(float x, float y, float width, float height, GraphicsDevice* graphicsDevice,
                         InputDevices* input, UiTexture* knobTexture, UiTexture* trackTexture)
    : Slider(x, y, width, height, graphicsDevice, input)
{
    const float knobWidth = knobExtent(width, knobTexture, trackTexture, false);
    knob_ = std::make_unique<ScreenElement>(x, y, knobWidth, height, graphicsDevice, knobTexture, input);
    track_ = std::make_unique<ScreenElement>(x, y, width, height, graphicsDevice, trackTexture, input);
    // This has to follow the creation of both elements, because the override reads their textures
    // and resizes the knob.
    if (height > width)
        setSliderOrientation(SLIDER_VERTICAL);
}

ImageSlider::~ImageSlider() = default;

void ImageSlider::setSliderOrientation(SliderOrientation orientation)
{
    Slider::setSliderOrientation(orientation);
    if (orientation != SLIDER_VERTICAL)
        return;
    const float height = elementHeight();
    knob_->setSize(elementWidth(), knobExtent(height, knob_->elementTexture(), track_->elementTexture(), true));
}

GfxResult ImageSlider::drawElement(GraphicsDevice* graphicsDevice, GfxColour colour)
{
    const float t = valueRatio();
    if (sliderOrientation() == SLIDER_HORIZONTAL) {
        knob_->setPosition(elementX() + (elementWidth() - knob_->elementWidth()) * t, knob_->elementY());
    } else {
        // Screen y grows downwards, so the ratio is subtracted to put the minimum at the bottom.
        // For y 0.2, height 0.5 and a knob of 0.1, the travel is 0.4 and a ratio of 0.25 gives 0.2
        // + 0.4 - 0.1 = 0.5.
        const float travel = elementHeight() - knob_->elementHeight();
        knob_->setPosition(knob_->elementX(), elementY() + travel - travel * t);
    }
    track_->drawElement(graphicsDevice, colour);
    // The hit test uses the corners that setPosition has just updated. The slider's own enabled
    // flag is checked as well, since the knob carries a separate one.
    const bool highlighted = isEnabled() && knob_->isMouseOver();
    return knob_->drawElement(graphicsDevice, highlighted ? HIGHLIGHT_COLOUR : colour);
}

} // namespace vx
