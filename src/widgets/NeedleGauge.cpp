/*
 * Maps a value linearly from its range to an angle range and draws the needle image, turned by
 * that angle, over the dial.
 */
#include "widgets/NeedleGauge.h"

#include "widgets/ScreenElement.h"

namespace vx {

namespace {

constexpr float RADIANS_PER_DEGREE = 0.017453292f;

} // namespace

NeedleGauge::NeedleGauge(float x, float y, float width, float height, GraphicsDevice* graphicsDevice,
                         UiTexture* dialTexture, UiTexture* needleTexture)
    : dial_(std::make_unique<ScreenElement>(x, y, width, height, graphicsDevice, dialTexture, nullptr)),
      needle_(std::make_unique<ScreenElement>(x, y, width, height, graphicsDevice, needleTexture, nullptr))
{
}

NeedleGauge::~NeedleGauge() = default;

void NeedleGauge::setNeedleAngleRange(float minimumDegrees, float maximumDegrees)
{
    minimumAngle_ = minimumDegrees;
    maximumAngle_ = maximumDegrees;
}

void NeedleGauge::setGaugeValueRange(float minimum, float maximum)
{
    minimumValue_ = minimum;
    maximumValue_ = maximum;
}

float NeedleGauge::needleAngle() const
{
    const float span = maximumValue_ - minimumValue_;
    // With the defaults, a value of 50 gives t = 0.5 and 0.5 * 105 - 135 = -82.5 degrees, about
    // -1.44 radians. The ratio isn't clamped.
    const float t = span != 0 ? (value_ - minimumValue_) / span : 0.0f;
    return (t * (maximumAngle_ - minimumAngle_) + minimumAngle_) * RADIANS_PER_DEGREE;
}

GfxResult NeedleGauge::drawGauge(GraphicsDevice* graphicsDevice, GfxColour colour)
{
    // The rotation is written into the needle's texture coordinates, so it must be set before the
    // needle is drawn. The dial goes first to lie underneath.
    needle_->setRotation(needleAngle());
    dial_->drawElement(graphicsDevice, colour);
    return needle_->drawElement(graphicsDevice, colour);
}

} // namespace vx
