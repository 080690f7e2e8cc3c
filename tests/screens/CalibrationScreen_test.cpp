/*
 * Drives the calibration page with a virtual stick, a pseudo-terminal transmitter or scripted
 * keys, and checks what it shows, captures and stores. Tests either step an opened page by hand
 * through frame() and step(), or let run() loop while frames.script feeds input by frame number. A
 * capture takes three clicks on the step button: PHASE_IDLE to PHASE_CENTRE, on to PHASE_EXTREMES
 * and back to PHASE_IDLE. Captured values gather in the page's working record and reach
 * settings.liveChannels only on OK. Settings a page should start from must therefore be written
 * before it is opened.
 */
#include "controller_page_fixture.h"

#include "screens/CalibrationScreen.h"
#include "shell/SerialPortInterface.h"
#include "support/pty_transmitter.h"
#include "widgets/CheckBox.h"
#include "widgets/TextLabel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vx::test {
namespace {

// SDL's axis value that reads as raw (-1000 to 1000).
Sint16 axisFor(int raw) { return Sint16(std::lround((raw + 1000) * 65535.0 / 2000.0) - 32768); }

// The calibration page of a virtual stick, prepared and loaded.
class CalibrationPage : public StickPageTest {
protected:
    // A fatal assertion in the base SetUp only returns from that function, so its outcome is
    // tested before a stick is attached to a half-built fixture.
    void SetUp() override
    {
        StickPageTest::SetUp();
        if (!HasFatalFailure())
            attachStick("Volantrix Calibration Stick");
    }
    void TearDown() override
    {
        // The page goes first: it holds ports and widgets that should not outlive what the base
        // fixture tears down.
        page.reset();
        StickPageTest::TearDown();
    }

    // A failed ASSERT here leaves only open(), not the calling test. The closing frame lets a page
    // for a serial interface open its port, so callers can inspect it at once.
    void open(int number)
    {
        page = std::make_unique<CalibrationScreen>(number);
        page->prepare();
        ASSERT_EQ(page->load(), 0);
        frame();
    }
    // The prepared page re-enumerates the controllers: the stick keeps its number only if it is the one.
    void openStick()
    {
        open(controller);
        ASSERT_EQ(page->controller(), controller);
    }
    // One pass of the page's loop by hand: input is polled before it is handled, and update()
    // comes last. Pixel tests must call render() themselves.
    void frame()
    {
        page->pollInput();
        page->handleInput();
        page->update();
    }
    void step()
    {
        clickOn(*page, *page->stepButton());
        page->update();
    }
    void setAxes(int raw)
    {
        for (int a = 0; a < CHANNEL_COUNT; ++a)
            stick->axis(a, axisFor(raw));
    }
    uint32_t pixel(const std::vector<uint32_t>& pixels, int x, int y)
    {
        return pixels[size_t(y) * SHARED_WIDTH + size_t(x)] & 0xFFFFFFu;
    }

    std::unique_ptr<CalibrationScreen> page;
};

TEST_F(CalibrationPage, ASweptStickIsStoredOnOk)
{
    // A rest position of 100 shows that the centre is measured and not assumed to be 0. Both sides
    // then have 700 units of travel, 800 - 100 and 100 - (-600), hence the equal scales below.
    stick->axis(0, axisFor(100));
    openStick();
    step();
    ASSERT_EQ(page->phase(), PHASE_CENTRE);
    EXPECT_STREQ(page->instructionLabel()->caption(), text(150));
    EXPECT_FALSE(page->okButton()->isEnabled());
    step();
    ASSERT_EQ(page->phase(), PHASE_EXTREMES);
    EXPECT_STREQ(page->stepButton()->caption(), text(149));
    // Axis 0 swings from its centre of 100 to -600 and 800; axis 1 only to 400.
    for (int raw : {300, 800, -200, -600, 100}) {
        stick->axis(0, axisFor(raw));
        stick->axis(1, axisFor(raw / 2));
        frame();
    }
    step();
    ASSERT_EQ(page->phase(), PHASE_IDLE);
    EXPECT_TRUE(page->okButton()->isEnabled());
    const ControllerChannels& record = page->workingRecord();
    EXPECT_EQ(record.minimum[0], -600);
    EXPECT_EQ(record.maximum[0], 800);
    EXPECT_EQ(record.centre[0], 100);
    EXPECT_FLOAT_EQ(record.scaleHigh[0], 1000.0f / 700.0f);
    EXPECT_FLOAT_EQ(record.scaleLow[0], 1000.0f / 700.0f);
    EXPECT_EQ(record.minimum[1], -300);
    EXPECT_EQ(record.maximum[1], 400);
    EXPECT_EQ(settings.liveChannels[controller].maximum[0], 1000) << "nothing stored before OK";

    clickOn(*page, *page->okButton());
    EXPECT_TRUE(page->done);
    EXPECT_EQ(page->result, controller);
    EXPECT_EQ(settings.liveChannels[controller].minimum[0], -600);
    EXPECT_EQ(settings.liveChannels[controller].maximum[0], 800);
    // The flight's conversion of the stored record gives full travel at the captured ends.
    ControllerChannels flight = settings.liveChannels[controller];
    // flight is a copy, so converting leaves the stored record alone. For 800 the result is (800 -
    // 100) * 1000 / 700 = 1000.
    flight.convertRawChannel(0, 800);
    EXPECT_FLOAT_EQ(flight.calibratedValue(0), 1000.0f);
    flight.convertRawChannel(0, -600);
    EXPECT_FLOAT_EQ(flight.calibratedValue(0), -1000.0f);

    // A page run to its OK answers with the controller number.
    CalibrationScreen again(controller);
    frames.script = [&](int n) {
        if (n == 1) {
            mouseOver(*again.okButton());
            pressLeft();
        }
    };
    EXPECT_EQ(again.run(), controller);
}

TEST_F(CalibrationPage, ASerialInterfaceIsCalibratedInItsOwnUnits)
{
    // The terminal has to exist before open(3), whose first frame opens the port.
    PtyTransmitter transmitter(3);
    auto send = [&](uint8_t channel0) {
        // Only channel 0 varies; channel 1 stays at 120, the middle of its default range of 75 to
        // 165. The frame after delivery lets the page read the packet.
        deliver(transmitter, *serialPorts[2], serialPacket({channel0, 120, 0, 0, 0, 0, 0, 0}));
        frame();
    };
    open(3);
    ASSERT_EQ(page->controller(), 3);
    ASSERT_NE(serialPorts[2], nullptr);
    EXPECT_EQ(serialPorts[2]->portNumber(), 3) << "the first frame opened COM3";
    send(118);
    // Bars move in steps of 100, so 118 need not be the exact stored centre: values from -100 to
    // just below 100 show 500.
    EXPECT_EQ(page->barLevel(0), 500) << "the stored serial calibration";
    step();
    send(118);
    step();
    for (uint8_t raw : {150, 172, 90, 68, 118})
        send(raw);
    step();
    const ControllerChannels& record = page->workingRecord();
    EXPECT_EQ(record.minimum[0], 68);
    EXPECT_EQ(record.maximum[0], 172);
    EXPECT_EQ(record.centre[0], 118);
    // Channels that stayed still keep the interface's defaults.
    EXPECT_EQ(record.minimum[1], 75);
    EXPECT_EQ(record.maximum[1], 165);
    send(172);
    EXPECT_EQ(page->barLevel(0), 1000);
    page.reset();
    for (SerialPortInterface* port : serialPorts)
        EXPECT_EQ(port, nullptr);
    EXPECT_EQ(tpPort, nullptr);
}

TEST_F(CalibrationPage, CancelAndEscapeKeepTheOldRecord)
{
    const ControllerChannels before = settings.liveChannels[controller];
    for (bool escape : {false, true}) {
        frames.presents = 0;
        // Presses in frames 1 and 3 click the step button twice, with a release between them so
        // that the second is a new click, and frames 5 to 7 sweep axis 0 to 900 and -900. Then
        // Escape ends the page in mid-capture, or a third click ends the capture and Cancel
        // follows. The lambda reads page when called, so the page can be created afterwards.
        frames.script = [&](int n) {
            if (n == 1) {
                stick->axis(0, axisFor(0));
                mouseOver(*page->stepButton());
                pressLeft();
            } else if (n == 2 || n == 4) {
                releaseLeft();
            } else if (n == 3) {
                pressLeft();
            } else if (n >= 5 && n <= 7) {
                stick->axis(0, axisFor(n == 5 ? 900 : -900));
            } else if (n == 8) {
                if (escape) {
                    press(SDL_SCANCODE_ESCAPE);
                } else {
                    // Back to editing first: Cancel is disabled while capturing.
                    pressLeft();
                }
            } else if (n == 9) {
                releaseLeft();
                mouseOver(*page->cancelButton());
            } else if (n == 10) {
                pressLeft();
            }
        };
        page = std::make_unique<CalibrationScreen>(controller);
        EXPECT_EQ(page->run(), RESULT_CANCEL) << escape;
        // The page presents once more after the deciding input: Escape in frame 8 ends at 9, the
        // press on Cancel in frame 10 at 11.
        EXPECT_EQ(frames.presents, escape ? 9 : 11) << escape;
        // Without this check, unchanged settings could also mean that nothing was captured. It
        // holds after Escape too, where the third click never came.
        EXPECT_EQ(page->workingRecord().maximum[0], 900) << "the sweep was taken";
        const ControllerChannels& now = settings.liveChannels[controller];
        EXPECT_EQ(now.minimum[0], before.minimum[0]);
        EXPECT_EQ(now.maximum[0], before.maximum[0]);
        EXPECT_EQ(now.centre[0], before.centre[0]);
        EXPECT_EQ(now.scaleHigh[0], before.scaleHigh[0]);
        release(SDL_SCANCODE_ESCAPE);
        releaseLeft();
        settle();
    }
}

TEST_F(CalibrationPage, ReversingAChannelNegatesItsValueAndBar)
{
    openStick();
    stick->axis(3, axisFor(1000));
    frame();
    EXPECT_FLOAT_EQ(page->workingRecord().calibratedValue(3), 1000.0f);
    EXPECT_EQ(page->barLevel(3), 1000);
    mouseOver(*page->reverseSwitch(3));
    pressLeft();
    frame();
    releaseLeft();
    input->pollMouse();
    EXPECT_EQ(page->workingRecord().reverse[3], 1);
    // The flag flips in the frame of the click. Another frame reads the axis with the flag set,
    // which turns 1000 into -1000 and empties the bar.
    frame();
    EXPECT_FLOAT_EQ(page->workingRecord().calibratedValue(3), -1000.0f);
    EXPECT_EQ(page->barLevel(3), 0);
    EXPECT_EQ(page->workingRecord().reverse[2], 0);
}

TEST_F(CalibrationPage, BarPixelsAtMinimumCentreAndMaximum)
{
    openStick();
    // With the default calibration the level is (raw + 1000) / 2, rounded to the nearest hundred
    // with halves going up. So 250 gives 625 and shows 600, -110 gives 445 and shows 400, and -100
    // gives 450 and shows 500.
    const struct {
        int raw, level;
    } table[] = {{-1000, 0}, {0, 500}, {1000, 1000}, {-400, 300}, {250, 600}, {-100, 500}, {-110, 400}, {90, 500}};
    for (const auto& row : table) {
        setAxes(row.raw);
        frame();
        ASSERT_EQ(page->barLevel(5), row.level) << row.raw;
        page->render();
        const std::vector<uint32_t> pixels = readBackBuffer(*graphics);
        // 800 x 600: the bar of channel 6 at x 450, 20 wide, rows 270 to 359.
        const struct {
            int x, top, width, height;
        } bar = {450, 270, 20, 90};
        // Level 300 fills 27 of the 90 rows, so blue starts at 360 - 27 = 333. Level 0 gives 360,
        // which is already the outline, and level 1000 gives 270, which leaves no empty row; the
        // two conditions below skip these cases.
        const int filledFrom = bar.top + bar.height - bar.height * row.level / 1000;
        const int mid = bar.x + bar.width / 2;
        EXPECT_EQ(pixel(pixels, bar.x - 1, bar.top + 10), 0xFFFFFFu) << "outline, " << row.raw;
        EXPECT_EQ(pixel(pixels, bar.x + bar.width, bar.top + 10), 0xFFFFFFu) << "outline, " << row.raw;
        EXPECT_EQ(pixel(pixels, mid, bar.top - 1), 0xFFFFFFu) << "outline, " << row.raw;
        EXPECT_EQ(pixel(pixels, mid, bar.top + bar.height), 0xFFFFFFu) << "outline, " << row.raw;
        // Blue from the level's height down to the bottom, nothing above it.
        if (row.level > 0) {
            EXPECT_EQ(pixel(pixels, mid, filledFrom), 0x0000FFu) << row.raw;
            EXPECT_EQ(pixel(pixels, mid, bar.top + bar.height - 1), 0x0000FFu) << row.raw;
        }
        if (row.level < 1000) {
            EXPECT_NE(pixel(pixels, mid, filledFrom - 1), 0x0000FFu) << row.raw;
            EXPECT_NE(pixel(pixels, mid, bar.top), 0x0000FFu) << row.raw;
        }
    }
}

TEST_F(CalibrationPage, StepsWithoutMovingKeepEveryCalibration)
{
    // An uneven calibration, stored before the page opens, cannot be mistaken for the default
    // range or for one computed from a resting stick.
    settings.liveChannels[controller].setCalibration(2, -700, 900, 50);
    openStick();
    step();
    step();
    frame();
    frame();
    step();
    // A channel that did not move has no range to store: its calibration stays.
    const ControllerChannels& record = page->workingRecord();
    EXPECT_EQ(record.minimum[2], -700);
    EXPECT_EQ(record.maximum[2], 900);
    EXPECT_EQ(record.centre[2], 50);
    EXPECT_EQ(record.minimum[0], -1000);
    EXPECT_EQ(record.maximum[0], 1000);
    // Jitter under 10 is no travel either.
    step();
    step();
    stick->axis(1, axisFor(5));
    frame();
    stick->axis(1, axisFor(-3));
    frame();
    step();
    EXPECT_EQ(page->workingRecord().minimum[1], -1000);
    EXPECT_EQ(page->workingRecord().maximum[1], 1000);
    EXPECT_FLOAT_EQ(page->workingRecord().scaleHigh[1], 1.0f);
}

TEST_F(CalibrationPage, ALeverHeldAtOneEndGetsTheMiddleOfItsTravel)
{
    openStick();
    // The lever rests at its minimum, so the captured centre would leave the lower side no travel
    // to scale. The middle, (-1000 + 1000) / 2 = 0, is expected instead.
    stick->axis(2, axisFor(-1000));
    step();
    step();
    for (int raw : {-500, 0, 600, 1000})  {
        stick->axis(2, axisFor(raw));
        frame();
    }
    step();
    EXPECT_EQ(page->workingRecord().minimum[2], -1000);
    EXPECT_EQ(page->workingRecord().maximum[2], 1000);
    EXPECT_EQ(page->workingRecord().centre[2], 0);
}

TEST_F(CalibrationPage, FunctionBoxesMapTheSticksAndDuplicatesAreRefused)
{
    const ControllerChannels before = settings.liveChannels[controller];
    openStick();
    // Row 0 (throttle) onto channel 6.
    mouseOver(*page->functionBox(0, 5));
    pressLeft();
    frame();
    releaseLeft();
    input->pollMouse();
    // Rows and columns count from 0, so column 5 is channel 6, while row 0 sets function 1.
    // Checking column 5 clears column 1 in the same row.
    EXPECT_EQ(page->functionChannel(0), 5);
    EXPECT_EQ(page->workingRecord().channelOf(1), 5);
    EXPECT_TRUE(page->functionBox(0, 5)->isChecked());
    EXPECT_FALSE(page->functionBox(0, 1)->isChecked());

    // Row 1 (elevator, function 3) onto the same channel: OK shows the message and stays.
    mouseOver(*page->functionBox(1, 5));
    pressLeft();
    frame();
    releaseLeft();
    input->pollMouse();
    int messagePresents = 0;
    // The message page runs inside the click on OK, so the script that dismisses it must be set
    // beforehand. Return in frame 1 makes frame 2 the last.
    frames.script = [&](int n) {
        messagePresents = n;
        if (n == 1)
            press(SDL_SCANCODE_RETURN);
    };
    clickOn(*page, *page->okButton());
    release(SDL_SCANCODE_RETURN);
    settle();
    EXPECT_EQ(messagePresents, 2) << "the message page ran";
    EXPECT_FALSE(page->done);
    EXPECT_EQ(page->phase(), PHASE_IDLE);
    EXPECT_EQ(page->functionChannel(1), 5) << "the choices stay";
    EXPECT_TRUE(page->functionBox(1, 5)->isChecked());
    EXPECT_EQ(settings.liveChannels[controller].channelMap[1], before.channelMap[1]);
    EXPECT_EQ(settings.liveChannels[controller].channelMap[3], before.channelMap[3]);
}

TEST_F(CalibrationPage, StoredMapEntriesOutsideTheGridAreHeldToIt)
{
    // The map is indexed by function, and function 2 is shown in row 3. So 99 is held to column 7
    // in row 0, and -5 to column 0 in row 3.
    settings.liveChannels[controller].channelMap[1] = 99;
    settings.liveChannels[controller].channelMap[2] = -5;
    openStick();
    EXPECT_EQ(page->functionChannel(0), 7);
    EXPECT_EQ(page->functionChannel(3), 0);
    EXPECT_TRUE(page->functionBox(0, 7)->isChecked());
    page->render();
}

TEST_F(CalibrationPage, KeyboardBarsFollowTheStickKeys)
{
    open(0);
    ASSERT_EQ(page->controller(), 0);
    const struct {
        SDL_Scancode key;
        int channel, level;
    } table[] = {
        {SDL_SCANCODE_DOWN, 3, 0},     // elevator increase: function 3 at -1000
        {SDL_SCANCODE_UP, 3, 1000},    // elevator decrease
        {SDL_SCANCODE_RIGHT, 4, 1000}, // aileron increase
        {SDL_SCANCODE_K, 2, 1000},     // rudder increase
        {SDL_SCANCODE_U, 1, 1000},     // throttle up
        {SDL_SCANCODE_J, 1, 0},        // throttle down
    };
    // A key takes its channel to the end within one frame, and releasing it restores the middle in
    // the next. The inner loop checks that no other bar moves along.
    for (const auto& row : table) {
        press(row.key);
        frame();
        EXPECT_EQ(page->barLevel(row.channel), row.level) << row.key;
        for (int c = 0; c < CHANNEL_COUNT; ++c)
            EXPECT_EQ(page->barLevel(c), c == row.channel ? row.level : 500) << row.key << " channel " << c;
        release(row.key);
        frame();
        EXPECT_EQ(page->barLevel(row.channel), 500) << row.key;
    }
    // The keyboard's grid cannot be changed.
    mouseOver(*page->functionBox(0, 6));
    pressLeft();
    frame();
    releaseLeft();
    input->pollMouse();
    EXPECT_EQ(page->functionChannel(0), 1);
}

TEST_F(CalibrationPage, ArrowsRunFromEachRowDownToItsChannel)
{
    openStick();
    page->render();
    const std::vector<uint32_t> pixels = readBackBuffer(*graphics);
    // By default throttle (row 0) reads channel 2 and rudder (row 3) channel 3.
    const struct {
        int row, channel;
        uint32_t colour;
    } table[] = {{0, 1, 0xFF0000u}, {1, 3, 0xFF8000u}, {2, 4, 0xFFFF00u}, {3, 2, 0x00FF00u}};
    for (const auto& row : table) {
        ASSERT_EQ(page->functionChannel(row.row), row.channel);
        const CheckBox* box = page->functionBox(row.row, row.channel);
        const float px = box->elementX() + box->elementWidth() / 2, py = box->elementY() + box->elementHeight() / 2;
        const int x = int(px * SHARED_WIDTH), y = int(py * SHARED_HEIGHT);
        // At 800 x 600 the arrow is probed at x 202, level with its row's box, and at y 263, over
        // its channel's column and just above the bars.
        EXPECT_EQ(pixel(pixels, int(0.25f * SHARED_WIDTH) + 2, y), row.colour) << "start of row " << row.row;
        EXPECT_EQ(pixel(pixels, x, int(0.44f * SHARED_HEIGHT) - 1), row.colour) << "tip of row " << row.row;
    }
}

} // namespace
} // namespace vx::test
