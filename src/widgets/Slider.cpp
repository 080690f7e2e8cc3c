/*
 * Turns mouse drags into an integer and shows it as two crossing lines. updateElement maps the
 * mouse position along the quad's edge to value_, valueRatio maps value_ back to a fraction, and
 * drawElement places the cross line by that fraction. Each change of the value or the range ends
 * in clampValue, so drawing works from a clamped value.
 */
#include "widgets/Slider.h"

#include "platform/Canvas.h"
#include "platform/GraphicsDevice.h"
#include "shell/InputDevices.h"

namespace vx {

Slider::Slider(float x, float y, float width, float height, GraphicsDevice* graphicsDevice, InputDevices* input)
    : ScreenElement(x, y, width, height, graphicsDevice, nullptr, input)
{
}

// With minimum_ above maximum_ the second test wins and the value ends at maximum_.
void Slider::clampValue()
{
    if (value_ < minimum_)
        value_ = minimum_;
    if (value_ > maximum_)
        value_ = maximum_;
}

void Slider::setSliderValue(int value)
{
    value_ = value;
    clampValue();
}

void Slider::setSliderRange(int minimum, int maximum)
{
    minimum_ = minimum;
    maximum_ = maximum;
    clampValue();
}

void Slider::setSliderOrientation(SliderOrientation orientation) { orientation_ = orientation; }

float Slider::valueRatio() const
{
    // An empty range would divide by zero below.
    if (maximum_ == minimum_)
        return 0.0f;
    return float(value_ - minimum_) / float(maximum_ - minimum_);
}

bool Slider::updateElement(int)
{
    InputDevices* mouse = input();
    if (!mouse)
        return false;
    if (isMouseOver() && mouse->mousePressed(0))
        dragging_ = true;
    // Tested after the press, so a press and release within one update leave no drag behind. The
    // release counts anywhere, since a drag may end off the element.
    if (mouse->mouseReleased(0))
        dragging_ = false;
    if (!dragging_)
        return false;
    const ScreenVertex* q = quadVertices();
    // Stays 0, the minimum end, when the quad has no extent along the track.
    float t = 0;
    if (orientation_ == SLIDER_HORIZONTAL) {
        const float span = q[CORNER_TOP_RIGHT].x - q[CORNER_TOP_LEFT].x;
        if (span != 0)
            t = (float(mouse->mouseX()) - q[CORNER_TOP_LEFT].x) / span;
    } else {
        const float span = q[CORNER_BOTTOM_LEFT].y - q[CORNER_TOP_LEFT].y;
        if (span != 0)
            t = (q[CORNER_BOTTOM_LEFT].y - float(mouse->mouseY())) / span;
    }
    // Clamped before the conversion so a mouse far outside cannot overflow it.
    const float raw = float(maximum_ - minimum_) * t + 0.5f + float(minimum_);
    // The added 0.5 rounds to the nearest value: for 1 to 100 and t = 0.25, raw is 24.75 + 0.5 + 1
    // = 26.25 and the value 26.
    value_ = raw <= float(minimum_) ? minimum_ : raw >= float(maximum_) ? maximum_ : int(raw);
    clampValue();
    return false;
}

GfxResult Slider::drawElement(GraphicsDevice* graphicsDevice, GfxColour colour)
{
    Canvas* canvas = graphicsDevice->backBufferCanvas();
    if (!canvas)
        return GFXERR_INVALIDCALL;
    const GfxResult r = canvas->lockCanvas();
    if (gfxFailed(r))
        return r;
    canvas->setColour(colour);
    const ScreenVertex* q = quadVertices();
    const int left = int(q[CORNER_TOP_LEFT].x), top = int(q[CORNER_TOP_LEFT].y);
    const int right = int(q[CORNER_BOTTOM_RIGHT].x), bottom = int(q[CORNER_BOTTOM_RIGHT].y);
    const float t = valueRatio();
    if (orientation_ == SLIDER_HORIZONTAL) {
        const int middle = int(q[CORNER_TOP_LEFT].y + q[CORNER_BOTTOM_RIGHT].y) / 2;
        canvas->drawLine(left, middle, right, middle);
        // On a track from 10 to 110, value 50 in 1 to 100 gives t = 49 / 99 and a cross line at
        // 59.
        const int at = int(float(left) + t * float(right - left));
        canvas->drawLine(at, top, at, bottom);
    } else {
        const int middle = int(q[CORNER_TOP_LEFT].x + q[CORNER_BOTTOM_RIGHT].x) / 2;
        canvas->drawLine(middle, top, middle, bottom);
        const int at = int(float(bottom) - t * float(bottom - top));
        canvas->drawLine(left, at, right, at);
    }
    return canvas->unlockCanvas();
}

} // namespace vx
