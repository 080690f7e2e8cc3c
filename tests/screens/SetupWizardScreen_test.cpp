// The transmitter set-up wizard on the shared device: the search over real
// pseudo-terminals, an in-process parallel-port driver and SDL virtual
// joysticks, the list and its pages, the recognised controllers, the brand
// question, and what it hands over and stores.

#include "controller_page_fixture.h"
#include "wizard_driver.h"

#include "host/tpport/TpPortDevice.h"
#include "shell/ControllerInput.h"
#include "shell/SerialPortInterface.h"
#include "shell/TpPortInterface.h"
#include "support/pty_transmitter.h"
#include "widgets/TextLabel.h"

#include <cerrno>
#include <cstring>
#include <deque>

namespace vx::test {
namespace {

// A parallel-port driver in the process: every read gives the same frame of
// pulses; opens can be made to fail.
class FrameDriver : public TpPortSystem {
public:
    // Attempts are counted before the failure check, so opens also includes the ones that fail
    // with openErrno. The 5 is an arbitrary descriptor; the other methods ignore the one they are
    // given.
    int openDevice(const char*) override
    {
        ++opens;
        if (openErrno) {
            errno = openErrno;
            return -1;
        }
        return 5;
    }
    int control(int, unsigned long) override { return 0; }
    // Fills 32 edge times of 8 bytes each, low byte first, and reports the whole size as read. The
    // loop does not look at size, so the buffer must hold at least 256 bytes.
    long readDevice(int, void* buffer, size_t size) override
    {
        // Eight pulses of `pulse` ticks and a gap, newest edge in the last slot.
        uint64_t t = 1000000;
        auto* out = static_cast<uint8_t*>(buffer);
        for (size_t e = 0; e < 32; ++e) {
            for (size_t b = 0; b < 8; ++b)
                out[8 * e + b] = uint8_t(t >> (8 * b));
            // Nine edges bound eight pulses, so the gap follows edges 8, 17 and 26. The buffer
            // therefore holds three whole groups of pulses and the start of a fourth.
            t += e % 9 == 8 ? 100000 : pulse;
        }
        return long(size);
    }
    int closeDevice(int) override { return 0; }
    int opens = 0;
    int openErrno = 0;
    // In ticks: 5400 here is read back as a raw channel value of 540 in the parallel-port test,
    // ten ticks to one unit.
    uint64_t pulse = 5400;
};

class SetupWizard : public StickPageTest {
protected:
    void SetUp() override
    {
        StickPageTest::SetUp();
        // With firstUse set, a recognised controller is set up during the search and the wizard
        // ends at once. The tests that need the list therefore start with it cleared.
        settings.general.firstUse = false;
    }
    void TearDown() override
    {
        // A test's FrameDriver is a local and is already destroyed when this runs, so the pointer
        // to it is dropped before the interface devices are closed.
        setTpPortSystem(nullptr);
        closeInterfaceDevices();
        StickPageTest::TearDown();
    }
    WizardDriver drive{pageInput(), frames, sharedDevice().window->sdlWindow()};
};

// The comparisons are strict, so elements that only share an edge do not count as overlapping: one
// that ends at x 0.5 and another that starts there give false.
bool overlaps(const ScreenElement& a, const ScreenElement& b)
{
    return a.elementX() < b.elementX() + b.elementWidth() && b.elementX() < a.elementX() + a.elementWidth() &&
           a.elementY() < b.elementY() + b.elementHeight() && b.elementY() < a.elementY() + a.elementHeight();
}

// Controller number 0 stands for the keyboard and is the only entry when the search finds nothing.
// Continue then opens the key page instead of the centring stages, and the way that page ends
// decides the wizard's result: OK gives 0, Escape gives RESULT_CANCEL.
TEST_F(SetupWizard, WithNothingConnectedTheKeyboardLeadsToTheKeyPage)
{
    // How the key page ends, and the wizard's result.
    const struct {
        bool ok;
        int32_t result;
    } cases[] = {{true, 0}, {false, RESULT_CANCEL}};
    for (const auto& c : cases) {
        SetupWizardScreen w(0, true);
        drive.start(w);
        // The automatic start searched in the first frame.
        ASSERT_EQ(w.stage(), STAGE_CHOOSE);
        EXPECT_EQ(w.listCount(), 1);
        EXPECT_EQ(w.listEntry(0), 0);
        // An index past the last entry gives -1, which cannot be confused with the keyboard's 0.
        EXPECT_EQ(w.listEntry(1), -1);
        EXPECT_EQ(w.selectedController(), 0);
        // The button moves down with the list: two rows of 0.04 more than there are entries. One
        // entry gives 3 rows here, and three entries give 5 in the outline test.
        EXPECT_FLOAT_EQ(w.listViewButton()->elementY(), 0.3f + 0.04f * 3);
        if (c.ok)
            drive.endNextPageByClick(WizardDriver::KEYS_OK_X, WizardDriver::PAGE_BUTTON_Y);
        else
            drive.endNextPageByEscape();
        // The ending of the key page has to be arranged before this click, because the click opens
        // that page and the wizard is already done when it returns.
        drive.click(w, *w.continueButton());
        EXPECT_EQ(w.done, 1);
        EXPECT_EQ(w.result, c.result) << "key page left with " << (c.ok ? "OK" : "Escape");
        EXPECT_EQ(quitRequested, 0);
    }
}

// Follows one controller through all the stages, from the start button to the stored channels. The
// brand stage comes last, and the preset chosen there goes to the working record first and reaches
// the live settings only when the wizard finishes.
TEST_F(SetupWizard, ParallelInterfaceIsListedFirstAndAsksForTheBrand)
{
    FrameDriver driver;
    setTpPortSystem(&driver);
    attachStick("Wizard Stick");
    SetupWizardScreen w(0, false);
    drive.start(w);
    EXPECT_EQ(w.stage(), STAGE_START);
    drive.click(w, *w.startButton());
    ASSERT_EQ(w.stage(), STAGE_CHOOSE);
    ASSERT_EQ(w.listCount(), 3);
    EXPECT_EQ(w.listEntry(0), TPPORT_CONTROLLER);
    EXPECT_EQ(w.listEntry(1), controller);
    EXPECT_EQ(w.listEntry(2), 0);
    EXPECT_EQ(w.selectedController(), TPPORT_CONTROLLER);
    // The search closed the driver again.
    EXPECT_FALSE(tpPort->isDriverOpen());

    drive.click(w, *w.continueButton());
    ASSERT_EQ(w.stage(), STAGE_CENTRE);
    // Choosing the controller does not open the driver by itself; a frame of the centring stage
    // does. The raw value of 540 can be read only after that.
    drive.frame(w);
    EXPECT_TRUE(tpPort->isDriverOpen());
    EXPECT_EQ(rawChannelValue(TPPORT_CONTROLLER, 7), 540);
    for (int stage : {STAGE_EXTREMES, STAGE_CENTRE_AGAIN, STAGE_BRAND}) {
        drive.click(w, *w.continueButton());
        EXPECT_EQ(w.stage(), stage);
        drive.frame(w);
    }
    // Before any choice the first make is highlighted, and no preset was applied.
    EXPECT_EQ(w.chosenBrand(), 0);
    // The highlight on make 0 is only a display default. If it applied that preset, the working
    // channels would already differ from the live ones here.
    EXPECT_EQ(w.workingRecord().channelOf(1), settings.liveChannels[TPPORT_CONTROLLER].channelOf(1));
    const std::vector<uint32_t> pixels = readBackBuffer(*graphics);
    // The mask drops the top byte, so only the red, green and blue of the pixel at x 280, y 204
    // are compared.
    EXPECT_EQ(pixels[204 * SHARED_WIDTH + 280] & 0xFFFFFFu, 0x00FF00u) << "the brand list's outline";

    drive.click(w, *w.brandButton(PRESET_JR));
    EXPECT_EQ(w.chosenBrand(), int(PRESET_JR));
    // The preset puts function 1 on raw channel 0 and function 4 on raw channel 1. The defaults
    // are channels 1 and 4, so both values show that the click had an effect.
    EXPECT_EQ(w.workingRecord().channelOf(1), 0);
    EXPECT_EQ(w.workingRecord().channelOf(4), 1);
    drive.endNextPageByClick(WizardDriver::CALIBRATION_OK_X, WizardDriver::PAGE_BUTTON_Y);
    drive.click(w, *w.continueButton());
    EXPECT_EQ(w.done, 1);
    EXPECT_EQ(w.result, TPPORT_CONTROLLER);
    EXPECT_EQ(settings.liveChannels[TPPORT_CONTROLLER].channelOf(1), 0);
    EXPECT_EQ(settings.liveChannels[TPPORT_CONTROLLER].channelOf(2), 3);
    // Pulses of 540 that never moved kept the channel's calibration.
    EXPECT_EQ(settings.liveChannels[TPPORT_CONTROLLER].minimum[0], 370);
    EXPECT_EQ(settings.liveChannels[TPPORT_CONTROLLER].maximum[0], 710);
}

// One open belongs to the search and one to the first attempt after Continue. Ten more frames must
// leave the count at 2, otherwise a busy device would be opened again on every frame.
TEST_F(SetupWizard, AnInterfaceThatFailsToOpenIsNotTriedEveryFrame)
{
    FrameDriver driver;
    setTpPortSystem(&driver);
    SetupWizardScreen w(0, true);
    drive.start(w);
    ASSERT_EQ(w.selectedController(), TPPORT_CONTROLLER);
    EXPECT_EQ(driver.opens, 1);
    // The driver fails only from here on, so the search can still find the interface and put it in
    // the list.
    driver.openErrno = EBUSY;
    drive.click(w, *w.continueButton());
    for (int i = 0; i < 10; ++i)
        drive.frame(w);
    EXPECT_EQ(w.stage(), STAGE_CENTRE);
    EXPECT_EQ(driver.opens, 2);
    // Without pulses the channel reads as its low end.
    EXPECT_EQ(w.barLevel(0), 0);
}

// The name must match as a whole but in either case: "interlink" is recognised, "InterLink Elite"
// is not. A recognised name also needs firstUse. Without both, the default channels 1 to 4 and the
// T key for fire stay, and the wizard goes on to the list.
TEST_F(SetupWizard, RecognisedControllersAreSetUpOnFirstUseDuringTheSearch)
{
    const struct {
        const char* name;
        bool firstUse;
        bool recognised;
        std::array<int, 4> functions; // raw channels of functions 1 to 4
        KeyBinding fire;
    } cases[] = {
        {"InterLink", true, true, {2, 4, 1, 0}, {BINDING_BUTTON, 0}},
        {"interlink", true, true, {2, 4, 1, 0}, {BINDING_BUTTON, 0}},
        {"4 Axis 4 Button Joystick With Hat Switch", true, true, {6, 0, 1, 5}, {BINDING_BUTTON, 0}},
        {"InterLink", false, false, {1, 2, 3, 4}, {BINDING_KEY, KEYCODE_T}},
        {"InterLink Elite", true, false, {1, 2, 3, 4}, {BINDING_KEY, KEYCODE_T}},
    };
    for (const auto& c : cases) {
        // An earlier round may have stored channels and a fire button, so each round starts from
        // the defaults. The old joystick is removed before the next one is attached, which leaves
        // one stick to be found.
        settings = Settings();
        settings.general.firstUse = c.firstUse;
        stick.reset();
        attachStick(c.name);
        SetupWizardScreen w(0, true);
        drive.start(w);
        const ControllerChannels& live = settings.liveChannels[controller];
        EXPECT_EQ(w.done, c.recognised ? 1 : 0) << c.name;
        // For a recognised controller the wizard ends inside the search, so the stage never moves
        // on to the list.
        EXPECT_EQ(w.stage(), c.recognised ? STAGE_SEARCH : STAGE_CHOOSE) << c.name;
        if (c.recognised) {
            EXPECT_EQ(w.result, controller) << c.name;
        }
        for (int f = 1; f <= 4; ++f)
            EXPECT_EQ(live.channelOf(f), c.functions[size_t(f - 1)]) << c.name << " function " << f;
        KeyBinding fire = c.fire;
        // The code of a button binding is the controller's number, which is not known when the
        // table is written; its 0 is replaced here. A key binding already holds its final code.
        if (fire.kind == BINDING_BUTTON)
            fire.code = controller;
        EXPECT_EQ(settings.keyBindings[KEY_FIRE], fire) << c.name;
        w.unload();
    }
}

// The page is prepared and loaded by hand because drive.start would run the first frame, and with
// the automatic start that frame does the search. Here Escape arrives in that same frame and must
// win, so neither the driver nor the serial line may be touched.
TEST_F(SetupWizard, EscapeInTheFirstFrameDoesNotSearch)
{
    FrameDriver driver;
    setTpPortSystem(&driver);
    PtyTransmitter com1(1);
    com1.startStreaming(serialPacket({120, 120, 120, 120, 120, 120, 120, 120}));
    SetupWizardScreen w(3, true);
    w.prepare();
    ASSERT_EQ(w.load(), 0);
    drive.pressEscape(w);
    EXPECT_EQ(w.done, 1);
    EXPECT_LT(w.result, 0);
    EXPECT_EQ(w.stage(), STAGE_START);
    EXPECT_EQ(w.listCount(), 0);
    EXPECT_EQ(driver.opens, 0);
    // Nobody opened the line: what was sent still waits there, and the line is free.
    EXPECT_GT(com1.queued(), 0);
    SerialPortInterface probe;
    EXPECT_EQ(probe.openPort(1), PORT_OK);
}

// Fills the list exactly: one parallel interface, four serial lines, eight joysticks and the
// keyboard make 14 entries, with the keyboard last at index 13. Two pages of seven rows then show
// them all.
TEST_F(SetupWizard, AFullListPagesAndNothingOverlapsCancel)
{
    FrameDriver driver;
    setTpPortSystem(&driver);
    std::vector<std::unique_ptr<PtyTransmitter>> lines;
    for (int n = 1; n <= 4; ++n) {
        lines.push_back(std::make_unique<PtyTransmitter>(n));
        lines.back()->startStreaming(serialPacket({120, 120, 120, 120, 120, 120, 120, uint8_t(100 + n)}));
    }
    std::vector<std::unique_ptr<VirtualStick>> sticks;
    for (int j = 0; j < 8; ++j) {
        sticks.push_back(std::make_unique<VirtualStick>("Stick " + std::to_string(j)));
        ASSERT_TRUE(sticks.back()->ok());
    }
    SetupWizardScreen w(0, true);
    drive.start(w);
    ASSERT_EQ(w.stage(), STAGE_CHOOSE);
    ASSERT_EQ(w.listCount(), WIZARD_LIST_SIZE);
    EXPECT_EQ(w.listEntry(0), TPPORT_CONTROLLER);
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(w.listEntry(n), n);
    EXPECT_EQ(w.listEntry(13), 0);

    std::vector<int> reached;
    for (int page = 0; page < 2; ++page) {
        const int first = w.firstListRow();
        EXPECT_EQ(first, page * WIZARD_ROWS_PER_PAGE);
        // These buttons are checked again on each page, since their places could depend on the
        // rows shown. Their lower edges must also stay within the screen, whose height is 1.0 in
        // these units.
        const ScreenElement* placed[] = {w.listViewButton(), w.previousPageButton(), w.nextPageButton()};
        for (const ScreenElement* e : placed) {
            EXPECT_FALSE(overlaps(*e, *w.cancelButton()));
            EXPECT_FALSE(overlaps(*e, *w.continueButton()));
            EXPECT_LE(e->elementY() + e->elementHeight(), 1.0f);
        }
        // listButton takes the row in the whole list, not the row on the page, so the second page
        // asks for 7 to 13.
        for (int i = first; i < first + WIZARD_ROWS_PER_PAGE; ++i) {
            EXPECT_FALSE(overlaps(*w.listButton(i), *w.cancelButton())) << i;
            EXPECT_FALSE(overlaps(*w.listButton(i), *w.listViewButton())) << i;
            drive.click(w, *w.listButton(i));
            reached.push_back(w.selectedController());
        }
        // On the second page this click has nowhere to go, which is what the check of firstListRow
        // after the loop relies on.
        drive.click(w, *w.nextPageButton());
    }
    // Every entry could be chosen, in list order.
    std::vector<int> listed;
    for (int i = 0; i < WIZARD_LIST_SIZE; ++i)
        listed.push_back(w.listEntry(i));
    EXPECT_EQ(reached, listed);
    // The last page stays the last; the previous page comes back.
    EXPECT_EQ(w.firstListRow(), WIZARD_ROWS_PER_PAGE);
    drive.click(w, *w.previousPageButton());
    EXPECT_EQ(w.firstListRow(), 0);
}

TEST_F(SetupWizard, ThreeEntriesAreOutlinedAndRowsBeyondThemAreInert)
{
    PtyTransmitter com3(3);
    com3.startStreaming(serialPacket({120, 120, 120, 120, 120, 120, 120, 120}));
    attachStick("Wizard Stick");
    SetupWizardScreen w(0, true);
    drive.start(w);
    ASSERT_EQ(w.listCount(), 3);
    EXPECT_EQ(w.listEntry(0), 3);
    EXPECT_EQ(w.selectedController(), 3);
    EXPECT_FLOAT_EQ(w.listViewButton()->elementY(), 0.3f + 0.04f * 5);

    // The first frame did the search, so another one is drawn before the picture is read back.
    drive.frame(w);
    const std::vector<uint32_t> pixels = readBackBuffer(*graphics);
    auto green = [&](int x, int y) { return (pixels[size_t(y) * SHARED_WIDTH + size_t(x)] & 0xFFFFFFu) == 0x00FF00u; };
    // The outline: x 280, y 180, 240 wide, 0.12 of the height (72 rows).
    EXPECT_TRUE(green(280, 180));
    EXPECT_TRUE(green(280, 251));
    EXPECT_TRUE(green(519, 220));
    EXPECT_TRUE(green(400, 251));
    EXPECT_FALSE(green(400, 253));
    EXPECT_FALSE(green(521, 220));

    // Row 3 has no entry: a click there changes nothing.
    drive.click(w, *w.listButton(1));
    EXPECT_EQ(w.selectedController(), controller);
    drive.click(w, *w.listButton(3));
    EXPECT_EQ(w.selectedController(), controller);
}

TEST_F(SetupWizard, ArrowsPulseWhileCentringAndCircleWhileMoving)
{
    attachStick("Wizard Stick");
    SetupWizardScreen w(0, true);
    drive.start(w);
    ASSERT_EQ(w.selectedController(), controller);
    drive.click(w, *w.continueButton());
    ASSERT_EQ(w.stage(), STAGE_CENTRE);
    float pulse = w.arrowPulse();
    bool wrapped = false;
    // 20 ms frames: 0.0002 a frame, back to 0 once past 0.015.
    for (int i = 0; i < 80; ++i) {
        drive.frame(w);
        wrapped = wrapped || w.arrowPulse() < pulse;
        pulse = w.arrowPulse();
    }
    EXPECT_TRUE(wrapped);
    EXPECT_LE(w.arrowPulse(), 0.015f);
    drive.click(w, *w.continueButton());
    ASSERT_EQ(w.stage(), STAGE_EXTREMES);
    const float before = w.arrowAngle();
    drive.frame(w);
    // The angle falls by 0.02 in a 20 ms frame, and only while the extremes are being recorded.
    EXPECT_NEAR(w.arrowAngle(), before - 0.02f, 1e-6f);
}

} // namespace
} // namespace vx::test

namespace vx::test {
namespace {

// Covers the two ways to another page that skip the stages. The direct button calibrates the
// controller given to the constructor and ends the wizard with its number; the list button comes
// back to the same choice with the wizard still running.
TEST_F(SetupWizard, DirectButtonAndControllerListHandOver)
{
    attachStick("Wizard Stick");
    // The direct button calibrates the controller already set.
    {
        SetupWizardScreen w(controller, false);
        drive.start(w);
        EXPECT_EQ(std::string(w.controllerNameLabel()->caption()), "Wizard Stick");
        drive.endNextPageByClick(WizardDriver::CALIBRATION_OK_X, WizardDriver::PAGE_BUTTON_Y);
        drive.click(w, *w.directButton());
        EXPECT_EQ(w.done, 1);
        EXPECT_EQ(w.result, controller);
    }
    // The list button shows the controller list and comes back to the choice.
    SetupWizardScreen w(0, true);
    drive.start(w);
    ASSERT_EQ(w.stage(), STAGE_CHOOSE);
    drive.endNextPageByClick(0.5f, 0.8875f);
    drive.click(w, *w.listViewButton());
    EXPECT_EQ(quitRequested, 0);
    EXPECT_EQ(w.done, 0);
    // The wizard's own widgets must exist again after the controller list has closed, or the
    // clicks that follow would have nothing to act on.
    ASSERT_NE(w.continueButton(), nullptr);
    drive.frame(w);
    EXPECT_EQ(w.stage(), STAGE_CHOOSE);
    EXPECT_EQ(w.selectedController(), controller);
    // The interfaces the list probed are there again, none of them open.
    for (SerialPortInterface* p : serialPorts) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->portNumber(), 0);
    }
    ASSERT_NE(tpPort, nullptr);
    drive.click(w, *w.cancelButton());
    EXPECT_EQ(w.done, 1);
    EXPECT_EQ(w.result, RESULT_CANCEL);
}

} // namespace
} // namespace vx::test
