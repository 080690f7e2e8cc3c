/*
 * Tests the typewriter text, animated image, button, check box and radio group. The timed widgets
 * are driven by passing milliseconds to updateElement, so no test waits on a real clock. The
 * clickable ones need the mouse placed, the button polled and then an update within the same
 * frame, since a press counts for one frame. Drawing is checked by clearing the target, drawing
 * and reading the pixels back.
 */
#include "widget_fixture.h"
#include "widgets/AnimatedImage.h"
#include "widgets/Button.h"
#include "widgets/CheckBox.h"
#include "widgets/RadioGroup.h"
#include "widgets/TextLabel.h"
#include "widgets/TypewriterText.h"

using namespace vx;
using vx::test::WidgetTest;

namespace {

using WidgetsTest = WidgetTest;

} // namespace

TEST_F(WidgetsTest, TypewriterRevealsOneCharacterEachInterval)
{
    TypewriterText text("Volant", 0.1f, 0.1f, 0.5f, 0.1f, graphics, input);
    EXPECT_EQ(text.caption(), nullptr) << "starts without a caption";
    // Elapsed time after each update and the characters shown then.
    const struct {
        // The default timing is a delay of 100 ms and then one character every 50 ms, so the count
        // is (elapsed - 100) / 50 rounded down: 399 gives 5 and 400 gives 6. It stops at the
        // length of the text.
        int elapsed;
        int visible;
    } table[] = {
        {0, 0}, {50, 0}, {100, 0}, {149, 0}, {150, 1}, {200, 2}, {250, 3}, {399, 5}, {400, 6}, {1000, 6},
    };
    int now = 0;
    for (const auto& row : table) {
        // updateElement takes the time since the last call, so the table's running totals are
        // turned into steps.
        text.updateElement(row.elapsed - now);
        now = row.elapsed;
        EXPECT_EQ(text.visibleCount(), row.visible) << row.elapsed << " ms";
    }
    EXPECT_EQ(text.visibleText(), "Volant");

    // New timing restarts the clock; what is shown stays until the new delay has passed.
    text.setTypingTiming(300, 0);
    text.updateElement(300);
    EXPECT_EQ(text.visibleCount(), 6);
    // The clock now reads 303, which is 3 ms past the delay of 300, and at 1 ms a character that
    // shows three.
    text.updateElement(3);
    EXPECT_EQ(text.visibleCount(), 3) << "an interval of 0 counts as 1";

    // A null text counts as an empty one, however much time passes.
    TypewriterText empty(nullptr, 0.1f, 0.1f, 0.5f, 0.1f, graphics, input);
    empty.updateElement(1000);
    EXPECT_EQ(empty.visibleCount(), 0);
}

TEST_F(WidgetsTest, TypewriterDrawsOnlyWhatIsShown)
{
    TypewriterText text("WWWW", 0.1f, 0.1f, 0.5f, 0.1f, graphics, input);
    text.setTextAlignment(ALIGN_START, ALIGN_START);
    // Clears, draws and counts all pixels that are not black, so one result does not include ink
    // from an earlier call.
    const auto lit = [&] {
        graphics->clearTarget(0xFF000000);
        text.drawElement(graphics, 0xFFFFFFFF);
        const std::vector<uint32_t> p = screen();
        int n = 0;
        for (const uint32_t c : p)
            n += (c & 0xFFFFFF) != 0;
        return n;
    };
    EXPECT_EQ(lit(), 0);
    text.updateElement(150);
    const int one = lit();
    EXPECT_GT(one, 5);
    EXPECT_STREQ(text.caption(), "W");
    // The clock reaches 300, and (300 - 100) / 50 shows all four characters. Four equal letters
    // should light about four times the pixels of one; the check asks for more than three times,
    // to leave some slack.
    text.updateElement(150);
    EXPECT_GT(lit(), 3 * one);
    EXPECT_STREQ(text.caption(), "WWWW");
}

TEST_F(WidgetsTest, AnimatedImageLoopsThroughItsFrames)
{
    AnimatedImage image(0.1f, 0.1f, 0.2f, 0.2f, graphics, texture(64, 32), input);
    EXPECT_EQ(image.frameCount(), 16);
    // The default timing is a first delay of 250 ms and then 50 ms for each of the 16 frames: 250
    // + 16 * 50 = 1050.
    EXPECT_EQ(image.cycleMs(), 1050);
    const ScreenVertex* q = image.quadVertices();
    // Compares the corners with a cell of the 4 x 4 grid, drawn in by half a texel on each side.
    // The sizes are powers of two, so the fractions are exact and == is enough.
    const auto cellIs = [&](int column, int row) {
        const float u0 = float(column) / 4 + 0.5f / 64, u1 = float(column + 1) / 4 - 0.5f / 64;
        const float v0 = float(row) / 4 + 0.5f / 32, v1 = float(row + 1) / 4 - 0.5f / 32;
        return q[CORNER_TOP_LEFT].u == u0 && q[CORNER_TOP_LEFT].v == v0 && q[CORNER_BOTTOM_RIGHT].u == u1 &&
               q[CORNER_BOTTOM_RIGHT].v == v1 && q[CORNER_TOP_RIGHT].u == u1 && q[CORNER_BOTTOM_LEFT].v == v1;
    };
    EXPECT_TRUE(cellIs(0, 0));
    // Clock after each update, the clock as kept, and the frame shown.
    const struct {
        // The clock wraps when it goes past 1050, not on reaching it: 1050 + 50 becomes 50, but
        // 1050 + 1050 = 2100 becomes 1050 and not 0. At 1050 the sum (1050 - 250) / 50 gives 16,
        // which is held to the last frame, 15.
        int step, clock, frame;
    } table[] = {
        {100, 100, 0}, {150, 250, 0}, {49, 299, 0}, {1, 300, 1}, {200, 500, 5},
        {500, 1000, 15}, {50, 1050, 15}, {50, 50, 0}, {1000, 1050, 15}, {1050, 1050, 15}, {1, 1, 0},
    };
    for (const auto& row : table) {
        image.updateElement(row.step);
        EXPECT_EQ(image.clockMs(), row.clock);
        EXPECT_EQ(image.frameShown(), row.frame) << "clock " << row.clock;
        EXPECT_TRUE(cellIs(row.frame % 4, row.frame / 4)) << "clock " << row.clock;
    }

    image.setFrameGrid(2, 1);
    // No delay, 100 ms a frame and a pause of 300 at the end: 2 * 100 + 300 = 500. The clock
    // carries on from the 1 left by the table, hence 51 after the next step.
    image.setAnimationTiming(0, 100, 300);
    EXPECT_EQ(image.cycleMs(), 500);
    image.updateElement(50);
    EXPECT_EQ(image.frameShown(), 0) << "clock 51";
    image.updateElement(60);
    EXPECT_EQ(image.frameShown(), 1) << "clock 111";
    image.updateElement(300);
    EXPECT_EQ(image.frameShown(), 1) << "clock 411: the end pause holds the last frame";
    image.updateElement(100);
    // 411 + 100 = 511 goes past the cycle of 500 and leaves 11, back in the first frame.
    EXPECT_EQ(image.clockMs(), 11);
    EXPECT_EQ(image.frameShown(), 0);
    // Column and row counts below 1 are raised to 1, so there is always a frame to show.
    image.setFrameGrid(0, -3);
    EXPECT_EQ(image.frameCount(), 1);
    // All times zero make an empty cycle, which must not be divided by.
    image.setAnimationTiming(0, 0, 0);
    image.updateElement(100);
    EXPECT_EQ(image.frameShown(), 0) << "no frame time, no animation";
}

TEST_F(WidgetsTest, ButtonRemembersTheMouseAndDrawsImageAndCaption)
{
    Button button("OK", 0.5f, 0.5f, 0.1f, 0.05f, graphics, texture(4, 4, 0xFF0000FF), input);
    mouseAt(450, 310);
    EXPECT_TRUE(button.isMouseOver());
    // Read after isMouseOver, since the remembered answer is expected to match that latest query.
    EXPECT_TRUE(button.mouseWasOver());
    mouseAt(10, 10);
    EXPECT_FALSE(button.isMouseOver());
    EXPECT_FALSE(button.mouseWasOver());

    graphics->clearTarget(0xFF000000);
    button.drawElement(graphics, 0xFFFFFFFF);
    const std::vector<uint32_t> p = screen();
    // One pixel in from the corner at 400, 300 is clear of the centred caption and shows the plain
    // image.
    EXPECT_EQ(at(p, 401, 301), 0x0000FFu);
    int white = 0;
    for (int y = 300; y < 330; ++y)
        for (int x = 400; x < 480; ++x)
            white += at(p, x, y) == 0xFFFFFF;
    EXPECT_GT(white, 5) << "the caption over the image";
    EXPECT_EQ(at(p, 399, 301), 0u);
}

TEST_F(WidgetsTest, PressAndReleaseInOneFrameClicksAButton)
{
    Button button("OK", 0.5f, 0.5f, 0.1f, 0.05f, graphics, texture(4, 4), input);
    mouseAt(450, 310);
    // Both events are queued before a single poll. pressLeft and releaseLeft would each poll and
    // split the click over two frames.
    pushButton(true);
    pushButton(false);
    holdFrame();
    EXPECT_TRUE(button.wasClicked()) << "the click came and went within the frame";
    holdFrame();
    EXPECT_FALSE(button.wasClicked());
    EXPECT_TRUE(input->mouseReleased(MOUSE_LEFT));
}

TEST_F(WidgetsTest, CheckBoxFlipsOncePerPress)
{
    CheckBox box("Sound", 0.1f, 0.1f, 0.05f, 0.05f, graphics, texture(2, 2, 0xFF808080), texture(2, 2, 0xFF00FF00),
                 input);
    ASSERT_NE(box.label(), nullptr);
    // The label starts a gap of 0.01 to the right of the box: 0.1 + 0.05 + 0.01 = 0.16.
    EXPECT_FLOAT_EQ(box.label()->elementX(), 0.16f);
    EXPECT_EQ(box.label()->elementY(), 0.1f);
    EXPECT_EQ(box.label()->elementWidth(), 0.25f);
    EXPECT_EQ(box.label()->elementHeight(), 0.05f);
    EXPECT_EQ(box.label()->horizontalAlignment(), ALIGN_START);
    EXPECT_EQ(box.label()->verticalAlignment(), ALIGN_CENTRE);

    mouseAt(90, 70);
    // updateElement returns true for the press that checks the box. The press that unchecks it
    // returns false, as does a frame without a press, so false does not mean that nothing changed.
    EXPECT_FALSE(box.updateElement(16));
    pressLeft();
    EXPECT_TRUE(box.updateElement(16));
    EXPECT_TRUE(box.isChecked());
    holdFrame();
    EXPECT_FALSE(box.updateElement(16));
    EXPECT_TRUE(box.isChecked()) << "holding the button does not flip it again";
    releaseLeft();
    EXPECT_FALSE(box.updateElement(16));
    pressLeft();
    EXPECT_FALSE(box.updateElement(16));
    EXPECT_FALSE(box.isChecked());
    releaseLeft();

    box.setEnabled(false);
    // Disabling the box disables its label with it.
    EXPECT_FALSE(box.label()->isEnabled());
    pressLeft();
    box.updateElement(16);
    EXPECT_FALSE(box.isChecked());
    releaseLeft();

    // The image follows the state.
    graphics->clearTarget(0xFF000000);
    box.drawElement(graphics, 0xFFFFFFFF);
    EXPECT_EQ(at(screen(), 90, 70), 0x808080u);
    // The box is still disabled here: that blocks clicks, but not a change made from code.
    box.setChecked(true);
    graphics->clearTarget(0xFF000000);
    box.drawElement(graphics, 0xFFFFFFFF);
    EXPECT_EQ(at(screen(), 90, 70), 0x00FF00u);
}

namespace {

// Adds a column of ten check boxes, one more than a group holds. They are 0.08 of the screen
// height apart and share two images, which the base fixture owns and so outlive the boxes.
class RadioGroupTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        if (HasFatalFailure())
            return;
        UiTexture* off = texture(2, 2, 0xFF404040);
        UiTexture* on = texture(2, 2, 0xFFFFFFFF);
        for (int i = 0; i < 10; ++i)
            boxes.push_back(std::make_unique<CheckBox>(nullptr, 0.05f, 0.05f + 0.08f * float(i), 0.04f, 0.04f,
                                                       graphics, off, on, input));
    }

    // Clicks member i and runs one frame of the group.
    void click(RadioGroup& group, int i)
    {
        // Aims at the middle of the box's height: for i = 3 that is 0.31 * 600 = 186, in a box
        // from 174 to 198.
        mouseAt(50, int((0.07f + 0.08f * float(i)) * 600));
        pressLeft();
        group.updateGroup(16);
        // The release gets its own frame and update, so the next click starts from a raised
        // button.
        releaseLeft();
        group.updateGroup(16);
    }

    // Reads the boxes themselves and not the group, so a second checked member would show up.
    std::vector<int> checked() const
    {
        std::vector<int> out;
        for (size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i]->isChecked())
                out.push_back(int(i));
        return out;
    }

    std::vector<std::unique_ptr<CheckBox>> boxes;
};

} // namespace

TEST_F(RadioGroupTest, HoldsAtMostNineMembers)
{
    RadioGroup group;
    for (auto& box : boxes)
        group.addMember(box.get());
    EXPECT_EQ(group.memberCount(), 9);
    EXPECT_EQ(group.memberAt(8), boxes[8].get());
    EXPECT_EQ(group.memberAt(9), nullptr);
    EXPECT_EQ(group.memberAt(-1), nullptr);
    // The index reads 0 before any member has been selected.
    EXPECT_EQ(group.selectedIndex(), 0);
}

TEST_F(RadioGroupTest, SelectionLeavesOneMemberChecked)
{
    RadioGroup group;
    for (int i = 0; i < 4; ++i)
        group.addMember(boxes[size_t(i)].get());
    group.selectMember(1);
    EXPECT_EQ(checked(), std::vector<int>{1});
    EXPECT_EQ(group.selectedIndex(), 1);

    boxes[2]->setEnabled(false);
    group.selectMember(2);
    EXPECT_EQ(checked(), std::vector<int>{1}) << "a disabled member cannot be selected";
    EXPECT_EQ(group.selectedIndex(), 1);
    // Four members have indexes 0 to 3, so 4 and -1 are just outside and leave the selection
    // alone.
    group.selectMember(4);
    group.selectMember(-1);
    EXPECT_EQ(group.selectedIndex(), 1);

    // Clicking: a member, then the same member again, then a disabled one.
    const struct {
        // A second click on 3 keeps it checked, where a check box on its own would flip back. The
        // click on the disabled 2 leaves 0 selected.
        int clicked;
        int selected;
    } table[] = {{3, 3}, {3, 3}, {0, 0}, {2, 0}, {1, 1}};
    for (const auto& row : table) {
        click(group, row.clicked);
        EXPECT_EQ(group.selectedIndex(), row.selected) << "clicked " << row.clicked;
        EXPECT_EQ(checked(), std::vector<int>{row.selected}) << "clicked " << row.clicked;
    }
}

TEST_F(RadioGroupTest, DrawsHighlightedEnabledAndDisabledMembers)
{
    RadioGroup group;
    for (int i = 0; i < 3; ++i)
        group.addMember(boxes[size_t(i)].get());
    boxes[2]->setEnabled(false);
    mouseAt(50, int(0.07f * 600));
    graphics->clearTarget(0xFF000000);
    // The first colour passed tints the boxes of enabled members and the third those of disabled
    // ones. The green expected under the mouse is none of the four: it is the highlight, which
    // takes the place of the first.
    group.drawGroup(graphics, 0xFFFF0000, 0xFFFFFFFF, 0xFF0000FF, 0xFF808080);
    const std::vector<uint32_t> p = screen();
    const auto centre = [&](int i) { return at(p, 52, int((0.07f + 0.08f * float(i)) * 600)); };
    // Unchecked image 0x404040 times the box colour.
    EXPECT_EQ(centre(0), 0x004000u) << "under the mouse";
    EXPECT_EQ(centre(1), 0x400000u);
    EXPECT_EQ(centre(2), 0x000040u) << "disabled";
}
