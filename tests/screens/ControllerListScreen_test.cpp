/*
 * Checks the controller list by opening it against ports that are absent, silent or streaming, and
 * against virtual sticks. Statuses are found once, while the page is being opened, so a test has
 * to set up its terminals and sticks before open(). The row order is fixed: row 0 needs no port,
 * rows 1 to 4 are COM1 to COM4, row 5 is the parallel port, and game controllers follow from row
 * 6. The remaining tests cover the legend, the ways to leave the page and the row colours.
 */
#include "controller_page_fixture.h"

#include "screens/ControllerListScreen.h"
#include "support/pty_transmitter.h"
#include "widgets/TextLabel.h"

#include <gtest/gtest.h>


namespace vx::test {
namespace {

constexpr GfxColour GREEN = 0xFF00FF00u, RED = 0xFFFF0000u;

// COM1 to COM4 and the parallel driver point at nothing (the tests' default)
// unless a test gives a port a terminal.
class ControllerList : public PageTest {
protected:
    // Controllers attached to the machine would add rows, so joysticks are released before each
    // test; a test that wants them calls initJoysticks() itself.
    void SetUp() override
    {
        PageTest::SetUp();
        if (!HasFatalFailure())
            input->releaseJoysticks();
    }
    void TearDown() override
    {
        page.reset();
        // TearDown also runs after a failed SetUp, in which case input may not have been created.
        if (input)
            input->releaseJoysticks();
        PageTest::TearDown();
    }
    void open()
    {
        page = std::make_unique<ControllerListScreen>();
        page->prepare();
        ASSERT_EQ(page->load(), 0);
    }
    // The row's three captions and their colour.
    void expectRow(int row, const std::string& name, int statusText, int actionText, GfxColour colour)
    {
        EXPECT_EQ(page->nameLabel(row)->caption(), name) << row;
        EXPECT_STREQ(page->statusLabel(row)->caption(), text(statusText)) << row;
        EXPECT_STREQ(page->actionLabel(row)->caption(), text(actionText)) << row;
        for (TextLabel* label : {page->nameLabel(row), page->statusLabel(row), page->actionLabel(row)}) {
            EXPECT_EQ(label->textColour(), colour) << row;
            EXPECT_EQ(label->shadowColour(), 0u) << row;
        }
    }

    std::unique_ptr<ControllerListScreen> page;
};

TEST_F(ControllerList, WithoutInterfacesOrControllersSixRowsShowWhatIsMissing)
{
    open();
    EXPECT_EQ(page->rowCount(), 6);
    expectRow(0, text(124), 44, 107, GREEN);
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(page->rowStatus(n), PORT_NOT_AVAILABLE);
        expectRow(n, std::string(text(125)) + " - COM " + std::to_string(n), 110, 111, RED);
    }
    EXPECT_EQ(page->rowStatus(5), PORT_DRIVER_MISSING);
    expectRow(5, std::string(text(126)) + " - LPT1", 108, 109, RED);
    for (SerialPortInterface* port : serialPorts)
        EXPECT_EQ(port, nullptr);
    EXPECT_EQ(tpPort, nullptr);
}

TEST_F(ControllerList, SerialPortsWithAndWithoutASignal)
{
    PtyTransmitter silent(2), live(3);
    // Streaming starts before the page opens, since the signal is only looked for then.
    live.startStreaming(serialPacket({120, 120, 120, 120, 0, 0, 0, 0}));
    const uint32_t before = scriptedNow;
    open();
    EXPECT_EQ(page->rowStatus(2), PORT_NO_SIGNAL);
    expectRow(2, std::string(text(125)) + " - COM 2", 118, 119, GREEN);
    EXPECT_EQ(page->rowStatus(3), PORT_OK);
    expectRow(3, std::string(text(125)) + " - COM 3", 44, 107, GREEN);
    EXPECT_EQ(page->rowStatus(1), PORT_NOT_AVAILABLE);
    // The clock is scripted, so the waits add up exactly: COM2 and COM3 cost one each, although
    // COM3 had a signal, while COM1 and COM4 could not be opened and cost nothing.
    EXPECT_EQ(scriptedNow - before, 2 * SIGNAL_WAIT_MS) << "each port that opened was given its wait";
    for (SerialPortInterface* port : serialPorts)
        EXPECT_EQ(port, nullptr);
    live.stopStreaming();
}

TEST_F(ControllerList, GameControllersAreUsableAndALongNameIsCutToItsColumn)
{
    const std::string longName(700, 'N');
    VirtualStick named(longName), plain("Volantrix List Stick");
    ASSERT_TRUE(named.ok() && plain.ok()) << SDL_GetError();
    ASSERT_EQ(input->initJoysticks(), INPUT_OK);
    open();
    // Controllers follow the six fixed rows in the input's own order, so a stick's row is 6 plus
    // its index. The total comes from the input because the machine may have other controllers
    // attached.
    ASSERT_EQ(page->rowCount(), 6 + input->joystickCount());
    const int namedRow = 6 + findController(*input, longName), plainRow = 6 + findController(*input, plain.name());
    expectRow(plainRow, plain.name(), 44, 107, GREEN);
    const std::string shown = page->nameLabel(namedRow)->caption();
    ASSERT_FALSE(shown.empty());
    // The caption must be a shorter run of the same letter: the name is cut with nothing, such as
    // an ellipsis, put after it.
    EXPECT_EQ(shown, std::string(shown.size(), 'N'));
    EXPECT_LT(shown.size(), longName.size());
    page->render();
}

TEST_F(ControllerList, TheLegendReturnsToTheSameStatuses)
{
    PtyTransmitter silent(1);
    open();
    ASSERT_EQ(page->rowStatus(1), PORT_NO_SIGNAL);
    // Interfaces appear meanwhile; the list does not look again.
    PtyTransmitter other(4);
    int legendFrames = 0;
    // The legend runs inside the click on its button, so the script has to be set first. Escape in
    // frame 1 closes it after frame 2.
    frames.script = [&](int n) {
        legendFrames = n;
        if (n == 1)
            press(SDL_SCANCODE_ESCAPE);
    };
    clickOn(*page, *page->legendButton());
    release(SDL_SCANCODE_ESCAPE);
    settle();
    EXPECT_EQ(legendFrames, 2);
    EXPECT_FALSE(page->done);
    EXPECT_EQ(page->rowStatus(4), PORT_NOT_AVAILABLE);
    expectRow(1, std::string(text(125)) + " - COM 1", 118, 119, GREEN);
    expectRow(4, std::string(text(125)) + " - COM 4", 110, 111, RED);
}

TEST_F(ControllerList, CloseReturnAndEnterGiveZeroEscapeReturns)
{
    // SDL_SCANCODE_UNKNOWN marks the case that clicks the close button instead of pressing a key.
    const struct {
        SDL_Scancode key;
        int result;
    } table[] = {{SDL_SCANCODE_UNKNOWN, 0}, {SDL_SCANCODE_RETURN, 0}, {SDL_SCANCODE_KP_ENTER, 0},
                 {SDL_SCANCODE_ESCAPE, RESULT_RETURN}};
    for (const auto& row : table) {
        ControllerListScreen list;
        frames.presents = 0;
        frames.script = [&](int n) {
            if (n != 1)
                return;
            if (row.key == SDL_SCANCODE_UNKNOWN) {
                mouseOver(*list.closeButton());
                pressLeft();
            } else {
                press(row.key);
            }
        };
        EXPECT_EQ(list.run(), row.result) << row.key;
        EXPECT_EQ(frames.presents, 2) << row.key;
        if (row.key != SDL_SCANCODE_UNKNOWN)
            release(row.key);
        releaseLeft();
        settle();
    }
}

TEST_F(ControllerList, PixelsOfGreenAndRedRows)
{
    open();
    page->render();
    const std::vector<uint32_t> pixels = readBackBuffer(*graphics);
    auto count = [&](const ScreenElement& e, GfxColour colour) {
        return pixelsIn(pixels, e, [colour](uint32_t p) { return (p & 0xFFFFFFu) == (colour & 0xFFFFFFu); });
    };
    // The number of text pixels depends on the font, so more than 10 is enough, but the other
    // colour must not appear at all.
    EXPECT_GT(count(*page->statusLabel(0), GREEN), 10);
    EXPECT_EQ(count(*page->statusLabel(0), RED), 0);
    EXPECT_GT(count(*page->statusLabel(3), RED), 10);
    EXPECT_EQ(count(*page->statusLabel(3), GREEN), 0);
    EXPECT_EQ(count(*page->statusLabel(6), GREEN) + count(*page->statusLabel(6), RED), 0) << "no seventh row";
}

} // namespace
} // namespace vx::test
