#pragma once
// A value shown as a needle image turned over a dial image, both covering the
// same rectangle. Values outside the range turn the needle past its ends.

#include "host/gfx/GfxTypes.h"

#include <memory>

namespace vx {

class GraphicsDevice;
class ScreenElement;
class UiTexture;

class NeedleGauge {
public:
    NeedleGauge(float x, float y, float width, float height, GraphicsDevice* graphicsDevice, UiTexture* dialTexture,
                UiTexture* needleTexture);
    virtual ~NeedleGauge();
    NeedleGauge(const NeedleGauge&) = delete;
    NeedleGauge& operator=(const NeedleGauge&) = delete;

    void setNeedleAngleRange(float minimumDegrees, float maximumDegrees);
    void setGaugeValueRange(float minimum, float maximum);
    void setGaugeValue(float value) { value_ = value; }
    GfxResult drawGauge(GraphicsDevice* graphicsDevice, GfxColour colour);
    // The needle's angle for the current value, in radians; an empty value
    // range gives the minimum angle.
    float needleAngle() const;

    ScreenElement* dial() const { return dial_.get(); }
    ScreenElement* needle() const { return needle_.get(); }

private:
    std::unique_ptr<ScreenElement> dial_;
    std::unique_ptr<ScreenElement> needle_;
    float minimumAngle_ = -135.0f;
    float maximumAngle_ = -30.0f;
    float minimumValue_ = 0.0f;
    float maximumValue_ = 100.0f;
    float value_ = 0.0f;
};

} // namespace vx
