/*
 * Tests the plain slider, the slider drawn with images and the needle gauge, from mouse drags to
 * drawn pixels. A drag needs a fixed order: put the mouse on the slider, press, and call
 * updateElement to take hold; later moves count while the button is polled as held and
 * updateElement runs again. Knob positions and needle angles are read after a draw call, which
 * brings them up to date with the value. Expected numbers come from a linear mapping between
 * pixels, values and angles.
 */
#include "widget_fixture.h"
#include "widgets/ImageSlider.h"
#include "widgets/NeedleGauge.h"
#include "widgets/Slider.h"

#include <cmath>

using namespace vx;
using vx::test::WidgetTest;

namespace {

using SliderTest = WidgetTest;

// Pi / 180, which turns the degrees in the gauge table into the radians that rotation() returns.
constexpr float DEGREE = 0.017453292f;

} // namespace

TEST_F(SliderTest, DraggingSetsTheValueAcrossTheRange)
{
    // The full width of the screen: pixels 0 to 800, and 1 to 100 by default.
    Slider slider(0.0f, 0.5f, 1.0f, 0.1f, graphics, input);
    EXPECT_EQ(slider.sliderValue(), 50);
    mouseAt(400, 330);
    pressLeft();
    slider.updateElement(16);
    EXPECT_TRUE(slider.isDragging());
    // Mouse x while dragging and the value it gives.
    const struct {
        // The value is 1 + 99 * x / 800 to the nearest whole number, with halves going up: x 4
        // gives 1.495 and so 1, x 5 gives 1.62 and so 2, x 400 gives 50.5 and so 51. Positions
        // past either end are held to 1 or 100, however far out they are.
        int x, value;
    } table[] = {
        {0, 1}, {800, 100}, {396, 50}, {4, 1}, {5, 2}, {399, 50}, {400, 51}, {792, 99}, {797, 100},
        {1200, 100}, {-300, 1}, {100000000, 100}, {-100000000, 1},
    };
    for (const auto& row : table) {
        // y 900 is far below the slider, which ends at 360: once a drag has begun, leaving the
        // element does not stop it.
        mouseAt(row.x, 900);
        holdFrame();
        slider.updateElement(16);
        EXPECT_EQ(slider.sliderValue(), row.value) << "x " << row.x;
    }
    // The last row left the value at 1. The button is already up when the next update runs, so
    // neither this position, which would mean 50, nor the later move to 700 changes the value.
    mouseAt(396, 330);
    releaseLeft();
    slider.updateElement(16);
    EXPECT_FALSE(slider.isDragging());
    mouseAt(700, 330);
    holdFrame();
    slider.updateElement(16);
    EXPECT_EQ(slider.sliderValue(), 1) << "released: the value stays where it was";

    // A press outside does not start a drag.
    mouseAt(400, 100);
    pressLeft();
    slider.updateElement(16);
    EXPECT_FALSE(slider.isDragging());
    releaseLeft();
}

TEST_F(SliderTest, VerticalSlidersGrowUpwards)
{
    Slider slider(0.5f, 0.0f, 0.05f, 1.0f, graphics, input);
    slider.setSliderOrientation(SLIDER_VERTICAL);
    slider.setSliderRange(0, 10);
    mouseAt(410, 300);
    pressLeft();
    slider.updateElement(16);
    ASSERT_TRUE(slider.isDragging());
    holdFrame();
    const struct {
        // The value counts up from the bottom edge: y 90 is 510 / 600 of the way, which is 8.5 in
        // a range of 10 and rounds to 9.
        int y, value;
    } table[] = {{0, 10}, {600, 0}, {300, 5}, {-50, 10}, {650, 0}, {90, 9}};
    for (const auto& row : table) {
        // An x far off the element shows that a vertical drag follows y alone.
        mouseAt(2000, row.y);
        slider.updateElement(16);
        EXPECT_EQ(slider.sliderValue(), row.value) << "y " << row.y;
        holdFrame();
    }
}

TEST_F(SliderTest, RangesClampTheValue)
{
    Slider slider(0.1f, 0.1f, 0.5f, 0.05f, graphics, input);
    slider.setSliderRange(10, 20);
    // The starting value of 50 is above the new range and drops to its upper end as soon as the
    // range is set.
    EXPECT_EQ(slider.sliderValue(), 20);
    slider.setSliderValue(5);
    EXPECT_EQ(slider.sliderValue(), 10);
    slider.setSliderValue(15);
    EXPECT_EQ(slider.sliderValue(), 15);
    slider.setSliderRange(-5, 0);
    EXPECT_EQ(slider.sliderValue(), 0);
}

TEST_F(SliderTest, EmptySlidersAndRangesDoNotDivideByZero)
{
    Slider flat(0.2f, 0.2f, 0.0f, 0.0f, graphics, input);
    // This is the exact point 0.2 * 800, 0.2 * 600 where the empty slider lies. Both edges count
    // as over, so even a slider without size can be grabbed.
    mouseAt(160, 120);
    pressLeft();
    flat.updateElement(16);
    ASSERT_TRUE(flat.isDragging());
    holdFrame();
    flat.updateElement(16);
    EXPECT_EQ(flat.sliderValue(), 1) << "a zero-width slider stays at its start";
    // The drag is still on, so the next update divides by the height instead of the width, and
    // that is zero too.
    flat.setSliderOrientation(SLIDER_VERTICAL);
    flat.updateElement(16);
    EXPECT_EQ(flat.sliderValue(), 1);
    releaseLeft();

    Slider single(0.1f, 0.1f, 0.5f, 0.05f, graphics, input);
    // With equal ends the span is zero, which matters when the cross line is placed. The starting
    // value 50 is clamped to 7.
    single.setSliderRange(7, 7);
    EXPECT_EQ(single.sliderValue(), 7);
    graphics->clearTarget(0xFF000000);
    EXPECT_EQ(single.drawElement(graphics, 0xFFFFFFFF), GFX_OK);
    // The slider covers y 60 to 90 with its track at 75, so white at y 70 can come only from the
    // cross line.
    EXPECT_EQ(at(screen(), 80, 70), 0xFFFFFFu) << "the cross line at the start";
    EXPECT_EQ(flat.drawElement(graphics, 0xFFFFFFFF), GFX_OK);
}

TEST_F(SliderTest, DrawsTrackAndCrossLineOnTheBackBuffer)
{
    // Touching the right and bottom edges: the lines there are clipped.
    Slider slider(0.5f, 0.9f, 0.5f, 0.1f, graphics, input);
    // 25 of 100 puts the cross line a quarter along the 400 pixel track, at 400 + 100 = 500.
    slider.setSliderRange(0, 100);
    slider.setSliderValue(25);
    graphics->clearTarget(0xFF000000);
    ASSERT_EQ(slider.drawElement(graphics, 0xFFFF0000), GFX_OK);
    std::vector<uint32_t> p = screen();
    // Middle row (540 + 600) / 2 = 570 from x 400 to the edge; cross line at x 500.
    EXPECT_EQ(at(p, 400, 570), 0xFF0000u);
    EXPECT_EQ(at(p, 799, 570), 0xFF0000u);
    EXPECT_EQ(at(p, 399, 570), 0u);
    EXPECT_EQ(at(p, 500, 540), 0xFF0000u);
    EXPECT_EQ(at(p, 500, 599), 0xFF0000u);
    // Row 545 is clear of the track, so black on both sides shows that the cross line is one pixel
    // wide.
    EXPECT_EQ(at(p, 501, 545), 0u);
    EXPECT_EQ(at(p, 499, 545), 0u);

    Slider vertical(0.25f, 0.25f, 0.05f, 0.5f, graphics, input);
    vertical.setSliderOrientation(SLIDER_VERTICAL);
    vertical.setSliderRange(0, 4);
    vertical.setSliderValue(1);
    graphics->clearTarget(0xFF000000);
    ASSERT_EQ(vertical.drawElement(graphics, 0xFF00FF00), GFX_OK);
    p = screen();
    // Middle column (200 + 240) / 2 = 220 from y 150 to 450; cross line at y 450 - 75.
    EXPECT_EQ(at(p, 220, 150), 0x00FF00u);
    EXPECT_EQ(at(p, 220, 450), 0x00FF00u);
    EXPECT_EQ(at(p, 200, 375), 0x00FF00u);
    EXPECT_EQ(at(p, 240, 375), 0x00FF00u);
    // Column 210 is off the track at 220, so the row above the cross line has to be background.
    EXPECT_EQ(at(p, 210, 374), 0u);
}

TEST_F(SliderTest, ImageSliderSizesAndMovesItsKnob)
{
    ImageSlider slider(0.1f, 0.5f, 0.4f, 0.05f, graphics, input, texture(64, 16, 0xFF00FF00),
                       texture(256, 16, 0xFF0000FF));
    // The knob image is 64 wide and the track image 256, so the knob takes a quarter of the
    // slider's width, 0.4 / 4 = 0.1, and all of its height.
    EXPECT_FLOAT_EQ(slider.knob()->elementWidth(), 0.1f);
    EXPECT_EQ(slider.knob()->elementHeight(), 0.05f);
    EXPECT_EQ(slider.sliderOrientation(), SLIDER_HORIZONTAL);

    slider.setSliderRange(0, 100);
    slider.setSliderValue(50);
    graphics->clearTarget(0xFF000000);
    slider.drawElement(graphics, 0xFFFFFFFF);
    // The knob travels the slider's width less its own, 0.4 - 0.1 = 0.3, so half way puts its left
    // edge at 0.1 + 0.15 = 0.25.
    EXPECT_FLOAT_EQ(slider.knob()->elementX(), 0.25f);
    std::vector<uint32_t> p = screen();
    EXPECT_EQ(at(p, 120, 310), 0x0000FFu) << "track";
    EXPECT_EQ(at(p, 240, 310), 0x00FF00u) << "knob in the middle";

    slider.setSliderValue(100);
    slider.drawElement(graphics, 0xFFFF00FF);
    EXPECT_FLOAT_EQ(slider.knob()->elementX(), 0.4f);

    ImageSlider plain(0.1f, 0.1f, 0.4f, 0.05f, graphics, input, nullptr, nullptr);
    // Without images to compare, the knob gets a tenth of the slider's width.
    EXPECT_FLOAT_EQ(plain.knob()->elementWidth(), 0.04f);

    // The track image is taller than wide, which makes the slider vertical. The knob's height is
    // then 32 / 256 of 0.5, or 0.0625.
    ImageSlider upright(0.7f, 0.1f, 0.05f, 0.5f, graphics, input, texture(16, 32), texture(16, 256));
    EXPECT_EQ(upright.sliderOrientation(), SLIDER_VERTICAL);
    EXPECT_EQ(upright.knob()->elementWidth(), 0.05f);
    EXPECT_FLOAT_EQ(upright.knob()->elementHeight(), 0.0625f);
    upright.setSliderRange(0, 10);
    upright.setSliderValue(10);
    upright.drawElement(graphics, 0xFFFFFFFF);
    EXPECT_FLOAT_EQ(upright.knob()->elementY(), 0.1f) << "the maximum at the top";
    upright.setSliderValue(0);
    upright.drawElement(graphics, 0xFFFFFFFF);
    // At the minimum the knob rests on the bottom edge: 0.1 + 0.5 - 0.0625 = 0.5375.
    EXPECT_FLOAT_EQ(upright.knob()->elementY(), 0.5375f);
    upright.setSliderRange(3, 3);
    upright.drawElement(graphics, 0xFFFFFFFF);
    EXPECT_FLOAT_EQ(upright.knob()->elementY(), 0.5375f) << "an empty range puts the knob at the minimum";
}

TEST_F(SliderTest, ImageSliderKnobLightsUnderTheMouse)
{
    ImageSlider slider(0.1f, 0.5f, 0.4f, 0.05f, graphics, input, texture(64, 16, 0xFFFFFFFF),
                       texture(256, 16, 0xFF0000FF));
    slider.setSliderRange(0, 100);
    slider.setSliderValue(0);
    // At value 0 the knob covers x 80 to 160 and y 300 to 330, so the mouse is on it. Its white
    // image shows the draw colour as it is: green under the mouse in place of the red passed in,
    // and red again once the slider is disabled.
    mouseAt(90, 310);
    graphics->clearTarget(0xFF000000);
    slider.drawElement(graphics, 0xFFFF0000);
    EXPECT_EQ(at(screen(), 90, 310), 0x00FF00u);
    slider.setEnabled(false);
    graphics->clearTarget(0xFF000000);
    slider.drawElement(graphics, 0xFFFF0000);
    EXPECT_EQ(at(screen(), 90, 310), 0xFF0000u);
}

TEST_F(SliderTest, NeedleTurnsWithTheValue)
{
    NeedleGauge gauge(0.1f, 0.1f, 0.2f, 0.2f, graphics, texture(8, 8, 0xFF202020), texture(8, 8, 0x00000000));
    // By default 0 to 100 maps to -135 to -30 degrees, 1.05 degrees a unit: 50 gives -135 + 52.5 =
    // -82.5. Values outside the range are not clamped, so 150 turns on to 22.5.
    const struct {
        float value, degrees;
    } table[] = {{0, -135}, {50, -82.5f}, {100, -30}, {150, 22.5f}, {-100, -240}};
    for (const auto& row : table) {
        gauge.setGaugeValue(row.value);
        ASSERT_EQ(gauge.drawGauge(graphics, 0xFFFFFFFF), GFX_OK);
        EXPECT_FLOAT_EQ(gauge.needle()->rotation(), row.degrees * DEGREE) << row.value;
    }
    gauge.setNeedleAngleRange(0, 90);
    gauge.setGaugeValueRange(10, 20);
    gauge.setGaugeValue(15);
    gauge.drawGauge(graphics, 0xFFFFFFFF);
    EXPECT_FLOAT_EQ(gauge.needle()->rotation(), 45 * DEGREE);
    // An empty range would divide zero by zero; the needle has to rest at its start angle, 0,
    // instead of becoming NaN.
    gauge.setGaugeValueRange(5, 5);
    gauge.drawGauge(graphics, 0xFFFFFFFF);
    EXPECT_FLOAT_EQ(gauge.needle()->rotation(), 0.0f);
    EXPECT_FALSE(std::isnan(gauge.needleAngle()));
    EXPECT_EQ(gauge.dial()->input(), nullptr);
}
