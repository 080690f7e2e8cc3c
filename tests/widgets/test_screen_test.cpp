#include "widget_fixture.h"
#include "widgets/Button.h"
#include "widgets/CheckBox.h"
#include "widgets/Slider.h"
#include "widgets/TextLabel.h"

using namespace vx;
using vx::test::WidgetTest;

namespace {

using TestScreen = WidgetTest;

// Pixels of a colour inside a rectangle of the screen.
int countIn(const std::vector<uint32_t>& p, int x0, int y0, int x1, int y1, uint32_t colour)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += (p[size_t(y) * 800 + size_t(x)] & 0xFFFFFF) == colour;
    return n;
}

} // namespace

// One frame of a page: a button with a caption, a check box with its label,
// a slider and a caption, drawn the way pages draw them and presented.
TEST_F(TestScreen, ShowsAButtonACheckBoxASliderAndACaption)
{
    Button button("Fly", 0.1f, 0.1f, 0.2f, 0.08f, graphics, texture(4, 4, 0xFF2040C0), input);
    CheckBox box("Sound", 0.1f, 0.3f, 0.04f, 0.05f, graphics, texture(2, 2, 0xFF606060), texture(2, 2, 0xFFC0C000),
                 input);
    box.setChecked(true);
    Slider slider(0.1f, 0.5f, 0.5f, 0.05f, graphics, input);
    slider.setSliderValue(75);
    TextLabel caption("Volantrix", 0.1f, 0.7f, 0.5f, 0.1f, graphics, input);
    caption.setTextColours(0xFFFFFFFF, 0xFF000000);

    graphics->clearTarget(0xFF103010);
    button.drawElement(graphics, 0xFFFFFFFF);
    box.drawElement(graphics, 0xFFFFFFFF);
    slider.drawElement(graphics, 0xFFFF8000);
    caption.drawElement(graphics, 0xFFFFFFFF);
    const std::vector<uint32_t> p = screen();
    ASSERT_EQ(graphics->present(), GFX_OK);

    // The button's image with its white caption over it.
    EXPECT_GT(countIn(p, 80, 60, 240, 108, 0x2040C0), 5000);
    EXPECT_GT(countIn(p, 80, 60, 240, 108, 0xFFFFFF), 10);
    // The checked image, and its label to the right.
    EXPECT_EQ(countIn(p, 80, 180, 112, 210, 0xC0C000), 32 * 30);
    EXPECT_GT(countIn(p, 120, 180, 320, 210, 0xFFFFFF), 10);
    // The slider's track and its cross line three quarters along.
    EXPECT_EQ(countIn(p, 80, 315, 481, 316, 0xFF8000), 401);
    const int cross = 80 + int(74.0f / 99.0f * 400.0f);
    EXPECT_EQ(countIn(p, cross, 300, cross + 1, 331, 0xFF8000), 31);
    // The caption in white with its black shadow.
    EXPECT_GT(countIn(p, 80, 420, 480, 480, 0xFFFFFF), 30);
    EXPECT_GT(countIn(p, 80, 420, 480, 480, 0x000000), 10);
    // Nothing else was drawn on.
    EXPECT_EQ(countIn(p, 500, 0, 800, 300, 0x103010), 300 * 300);
}
