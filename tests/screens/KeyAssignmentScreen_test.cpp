/*
 * Drives the key assignment page with a virtual stick, scripted keys and a pseudo-terminal
 * transmitter, and checks what gets bound. A click on a row's binding button starts a capture, the
 * next input goes into the page's working settings, and OK copies those to the global settings.
 * Most tests step a loaded page by hand with frame(); those about leaving the page use the real
 * run loop with a frame script. Where a test needs the interfaces or the settings in another
 * state, it unloads or rebuilds the page first, because the page takes them over while it is being
 * set up.
 */
#include "controller_page_fixture.h"

#include "screens/FlightScreenBase.h"
#include "screens/KeyAssignmentScreen.h"
#include "screens/PauseMenuScreen.h"
#include "shell/KeyActionState.h"
#include "shell/SerialPortInterface.h"
#include "support/pty_transmitter.h"
#include "platform/BitmapFont.h"
#include "platform/GraphicsDevice.h"
#include "widgets/CheckBox.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vx::test {
namespace {

// Packs both numbers into one code: the controller in the low byte, the input's zero-based index
// above it. bindingCode(13, 3) is 13 + 768 = 781.
int bindingCode(int controller, int index) { return controller + 256 * index; }

// The page prepared and loaded on the shared device, with one virtual stick
// attached before the page's frames enumerate it.
class KeyPage : public StickPageTest {
protected:
    void SetUp() override
    {
        StickPageTest::SetUp();
        // A failed ASSERT returns only from the function it stands in, so each step that may fail
        // is followed by this check; otherwise the setup would carry on without a device or a
        // stick.
        if (HasFatalFailure())
            return;
        attachStick("Volantrix Key Stick");
        if (HasFatalFailure())
            return;
        page = std::make_unique<KeyAssignmentScreen>();
        page->prepare();
        ASSERT_EQ(page->load(), 0);
        // As the page's run does: the first readings of the closed interfaces are old news.
        page->pollInput();
        page->pollInput();
        frame();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the page goes first, while the interfaces and the shared device it
        // was using still exist.
        page.reset();
        // What the fixture's prepare opened.
        closeInterfaceDevices();
        StickPageTest::TearDown();
    }

    // One frame of the page without drawing.
    void frame()
    {
        // The devices are read before the page handles input, so something pressed just before the
        // call takes effect within it.
        page->pollInput();
        page->handleInput();
        page->update();
    }
    // The row of an action on the current page.
    int rowOf(int action)
    {
        // Only rows of the current page are searched, so a test must switch tabs before asking for
        // an action of the other page. ADD_FAILURE is used because an ASSERT cannot stand in a
        // function that returns a value; the 0 lets the caller go on with a valid row.
        for (int r = 0; r < page->pageRowCount(); ++r)
            if (page->rowAction(r) == action)
                return r;
        ADD_FAILURE() << "action " << action << " is not on page " << page->currentPage();
        return 0;
    }
    void startCapture(int action)
    {
        // The action must be on the current page. The ASSERT at the end leaves only this helper,
        // so a test carries on even when the capture did not start.
        clickOn(*page, *page->bindingButton(rowOf(action)));
        page->update();
        ASSERT_EQ(page->captureRow(), rowOf(action));
    }
    // Reads the page's working copy, which differs from the global settings until OK is clicked.
    KeyBinding working(int action) const { return page->workingSettings().keyBindings[action]; }

    // Held by pointer so that a test can destroy the page and build another after changing what it
    // finds at start.
    std::unique_ptr<KeyAssignmentScreen> page;
};

TEST_F(KeyPage, InputNames)
{
    // Key codes here are not SDL scancodes: A is 30, while SDL_SCANCODE_A is 4. For the other
    // kinds the shown numbers count from 1: controller 13 with index 3 reads "Ctrller 8, POV 4",
    // since 5 is taken off a game controller's number and 1 is added to the index. Number 5 is the
    // parallel interface and lower ones are serial.
    const struct {
        int kind, code;
        const char* name;
    } table[] = {
        {BINDING_KEY, 30, "A"},
        {BINDING_KEY, 11, "0"},
        {BINDING_KEY, 74, "-"},
        {BINDING_KEY, 181, "/"},
        {BINDING_KEY, 156, "Numpad Enter"},
        {BINDING_KEY, 76, "Numpad 5"},
        {BINDING_KEY, 70, "Unknown"},
        {BINDING_KEY, 1, "Unknown"},
        {BINDING_BUTTON, bindingCode(6, 0), "Ctrller 1, Btn 1"},
        {BINDING_POV, bindingCode(13, 3), "Ctrller 8, POV 4"},
        {BINDING_CHANNEL, bindingCode(2, 7), "Serial 2, Axis 8"},
        {BINDING_BUTTON, bindingCode(5, 2), "Parallel, Btn 3"},
        {BINDING_CHANNEL, bindingCode(5, 0), "Parallel, Axis 1"},
        {BINDING_POV, bindingCode(5, 1), "Parallel, POV 2"},
        {7, 0, "Unknown"},
    };
    for (const auto& row : table)
        EXPECT_EQ(KeyAssignmentScreen::inputName(row.kind, row.code), row.name) << row.kind << "/" << row.code;
    EXPECT_EQ(KeyAssignmentScreen::actionName(KEY_ENGINE_KILL), std::string("- ") + text(365));
    EXPECT_EQ(KeyAssignmentScreen::actionName(KEY_DIALS), std::string("- ") + text(246));
    EXPECT_EQ(KeyAssignmentScreen::actionName(43), "- Unknown");
}

TEST_F(KeyPage, RowsOfBothPagesInTheirColumns)
{
    // y is 0.27 plus 0.035 for each slot above the row, so KEY_RUDDER_INCREASE in slot 7 lies at
    // 0.515. An empty slot counts as well, which is why KEY_RESERVED_16 is in slot 8.
    const struct {
        int page, action;
        float x, y;
    } table[] = {
        {0, KEY_THROTTLE_UP, 0.05f, 0.27f},
        {0, KEY_RUDDER_INCREASE, 0.05f, 0.27f + 7 * 0.035f},
        {0, KEY_FLAPS, 0.49f, 0.27f},
        {0, KEY_LAUNCH_FAST, 0.49f, 0.27f + 6 * 0.035f},
        {0, KEY_RESERVED_16, 0.49f, 0.27f + 8 * 0.035f}, // after the gap
        {0, KEY_RESERVED_23, 0.49f, 0.27f + 14 * 0.035f},
        {1, KEY_NEXT_VIEW, 0.05f, 0.27f},
        {1, KEY_MULTICAM_SIZE, 0.05f, 0.27f + 9 * 0.035f},
        {1, KEY_SAVE_START, 0.49f, 0.27f + 2 * 0.035f},
        {1, KEY_FASTER, 0.49f, 0.27f + 4 * 0.035f},
        {1, KEY_SHOW_THERMALS, 0.49f, 0.27f + 7 * 0.035f},
        {1, KEY_RESERVED_41, 0.49f, 0.27f + 12 * 0.035f},
    };
    for (int p : {0, 1}) {
        clickOn(*page, *page->tabButton(p));
        ASSERT_EQ(page->currentPage(), p);
        EXPECT_EQ(page->pageRowCount(), p == 0 ? KEY_PAGE_0_ROWS : KEY_PAGE_1_ROWS);
        for (const auto& row : table) {
            // rowOf would report a failure for an action that belongs to the other tab.
            if (row.page != p)
                continue;
            Button* binding = page->bindingButton(rowOf(row.action));
            EXPECT_FLOAT_EQ(binding->elementX(), row.x) << row.action;
            EXPECT_NEAR(binding->elementY(), row.y, 1e-6f) << row.action;
            EXPECT_STREQ(page->actionButton(rowOf(row.action))->caption(),
                         KeyAssignmentScreen::actionName(row.action).c_str());
        }
    }
}

TEST_F(KeyPage, AScriptedKeyBindsTheWaitingRowAndALetterBeatsAButton)
{
    const int row = rowOf(KEY_FIRE);
    startCapture(KEY_FIRE);
    // The waiting text runs across the whole row, so the action's own caption is blanked until the
    // capture ends.
    EXPECT_STREQ(page->actionButton(row)->caption(), "");
    // While one row waits, another row, the defaults and the other tab cannot be clicked, so
    // neither the row nor the page can change under the capture. They must all come back once an
    // input is bound.
    EXPECT_FALSE(page->bindingButton(rowOf(KEY_ENGINE))->isEnabled());
    EXPECT_FALSE(page->defaultsButton()->isEnabled());
    EXPECT_FALSE(page->tabButton(1)->isEnabled());
    EXPECT_TRUE(page->bindingButton(row)->isEnabled());

    // A frame with nothing pressed keeps waiting.
    frame();
    EXPECT_EQ(page->captureRow(), row);

    // Both inputs go down before the same frame, so the result shows which is preferred and not
    // which came first.
    press(SDL_SCANCODE_A);
    stick->button(3, true);
    frame();
    EXPECT_EQ(page->captureRow(), -1);
    EXPECT_EQ(working(KEY_FIRE), (KeyBinding{BINDING_KEY, 30}));
    EXPECT_STREQ(page->bindingButton(row)->caption(), "A");
    EXPECT_STREQ(page->actionButton(row)->caption(), KeyAssignmentScreen::actionName(KEY_FIRE).c_str());
    EXPECT_TRUE(page->bindingButton(rowOf(KEY_ENGINE))->isEnabled());
    EXPECT_TRUE(page->defaultsButton()->isEnabled());
    EXPECT_TRUE(page->tabButton(1)->isEnabled());
    release(SDL_SCANCODE_A);
    // The stored binding still has its starting code 20; only the working copy holds the new 30.
    EXPECT_EQ(settings.keyBindings[KEY_FIRE], (KeyBinding{BINDING_KEY, 20})) << "nothing stored before OK";
}

TEST_F(KeyPage, ControllerButtonHatAndAxisAssignments)
{
    // Each input in turn, released before the next capture.
    startCapture(KEY_FIRE);
    stick->button(7, true);
    frame();
    EXPECT_EQ(working(KEY_FIRE), (KeyBinding{BINDING_BUTTON, bindingCode(controller, 7)}));
    stick->button(7, false);
    frame();

    startCapture(KEY_GEAR);
    // The binding keeps the hat's number but not its direction: hat 2 pushed left gives the
    // controller number plus 512.
    stick->hat(2, SDL_HAT_LEFT);
    frame();
    EXPECT_EQ(working(KEY_GEAR), (KeyBinding{BINDING_POV, bindingCode(controller, 2)}));
    stick->hat(2, SDL_HAT_CENTERED);
    frame();

    // An axis already past half way is taken only once it comes back and rises again.
    stick->axis(4, 32767);
    frame();
    startCapture(KEY_FLAPS);
    frame();
    frame();
    EXPECT_EQ(page->captureRow(), rowOf(KEY_FLAPS)) << "no crossing while it stays up";
    stick->axis(4, 0);
    frame();
    EXPECT_EQ(page->captureRow(), rowOf(KEY_FLAPS));
    // 20000 of 32767 is about 61 percent of the travel, so the axis crosses half way after its
    // return to 0.
    stick->axis(4, 20000);
    frame();
    EXPECT_EQ(working(KEY_FLAPS), (KeyBinding{BINDING_CHANNEL, bindingCode(controller, 4)}));
    // The caption counts from 1 on both sides, so axis index 4 is shown as "Axis 5".
    EXPECT_EQ(page->bindingButton(rowOf(KEY_FLAPS))->caption(),
              "Ctrller " + std::to_string(controller - 5) + ", Axis 5");
}

TEST_F(KeyPage, OnlyGameControllersThatExistAreAsked)
{
    // A record of a controller number with no device behind it that seems to cross half way.
    const int absent = FIRST_GAME_CONTROLLER + input->joystickCount();
    ASSERT_LT(absent, CONTROLLER_COUNT);
    for (int n : {absent, controller}) {
        // Going from 0 to 900 crosses half of the 1000 range. The records are written by hand and
        // detectInput is called directly, with no poll in between that could replace the values.
        settings.previousChannels[n].setCalibratedValue(6, 0.0f);
        settings.liveChannels[n].setCalibratedValue(6, 900.0f);
    }
    int kind = -1, code = -1;
    ASSERT_TRUE(page->detectInput(kind, code));
    EXPECT_EQ(kind, BINDING_CHANNEL);
    EXPECT_EQ(code, bindingCode(controller, 6)) << "the attached stick, never the absent number";
    // Now only the absent number still seems to cross. Without this second call, the test would
    // also pass if the attached stick were merely found first.
    settings.liveChannels[controller].setCalibratedValue(6, 0.0f);
    EXPECT_FALSE(page->detectInput(kind, code));
}

TEST_F(KeyPage, BindingsMadeOnThePageFireInAFlightFrame)
{
    startCapture(KEY_FIRE);
    stick->button(9, true);
    frame();
    stick->button(9, false);
    frame();
    startCapture(KEY_FLAPS);
    stick->axis(2, 32767);
    frame();
    // The axis is brought back to rest so that the flight below starts from an analog value of 0.
    stick->axis(2, 0);
    frame();
    ASSERT_EQ(page->captureRow(), -1);
    clickOn(*page, *page->okButton());
    ASSERT_TRUE(page->done);
    // From here on the binding lives only in the global settings, where OK has put it.
    page.reset();

    // The flight polls the stick into the live records and reads the bindings from them.
    FlightScreenBase flight;
    // The first poll sets the resting state against which the next one sees the button go down.
    flight.pollInput();
    EXPECT_FALSE(keyActionPressed(KEY_FIRE));
    EXPECT_EQ(keyActionAnalog(KEY_FLAPS), 0);
    stick->button(9, true);
    // Analog values run from -1000 to 1000, so -16384, half of the negative travel, reads as -500.
    stick->axis(2, -16384);
    flight.pollInput();
    EXPECT_TRUE(keyActionPressed(KEY_FIRE));
    EXPECT_EQ(keyActionAnalog(KEY_FLAPS), -500);
    // A second poll with the button still down separates the two queries: pressed is true only for
    // the poll that saw the change, held for as long as the button stays down.
    flight.pollInput();
    EXPECT_FALSE(keyActionPressed(KEY_FIRE));
    EXPECT_TRUE(keyActionHeld(KEY_FIRE));
    stick->axis(2, 32767);
    flight.pollInput();
    EXPECT_EQ(keyActionAnalog(KEY_FLAPS), 1000);
    // The value went from -500 to 1000 between two polls, which crosses half way and counts as a
    // press.
    EXPECT_TRUE(keyActionPressed(KEY_FLAPS)) << "a channel binding past half way works as a switch";
}

TEST_F(KeyPage, SerialInterfaceButtonsAndChannels)
{
    // The page opens COM2 when it is prepared: the terminal must be there first.
    page.reset();
    // SetUp's page has already opened the interfaces, so they are closed here for the new page to
    // open them again with the terminal present.
    closeInterfaceDevices();
    PtyTransmitter transmitter(2);
    page = std::make_unique<KeyAssignmentScreen>();
    page->prepare();
    ASSERT_EQ(page->load(), 0);
    // The array counts from 0 while binding codes use the port's own number: COM2 is
    // serialPorts[1] but controller 2 in bindingCode.
    ASSERT_NE(serialPorts[1], nullptr);
    // Sends one packet and runs one frame on it. Only the channel with index 2 varies; the others
    // stay at their centre of 120, so they cannot be taken for the moved input.
    auto send = [&](uint8_t channel2, uint8_t buttons) {
        deliver(transmitter, *serialPorts[1], serialPacket({120, 120, channel2, 120, 120, 120, 120, 120}, buttons));
        frame();
    };
    // A packet at rest comes first, so that the button in the next one is seen as a change.
    send(120, 0);
    startCapture(KEY_FIRE);
    // 0x08 is bit 3, so the binding has index 3 and the caption says "Btn 4".
    send(120, 0x08);
    EXPECT_EQ(working(KEY_FIRE), (KeyBinding{BINDING_BUTTON, bindingCode(2, 3)}));
    EXPECT_STREQ(page->bindingButton(rowOf(KEY_FIRE))->caption(), "Serial 2, Btn 4");
    send(120, 0);

    // Channel 2 of COM2 is calibrated 75 to 165 around 120: full travel crosses half way.
    startCapture(KEY_GEAR);
    send(165, 0);
    EXPECT_EQ(working(KEY_GEAR), (KeyBinding{BINDING_CHANNEL, bindingCode(2, 2)}));
}

TEST_F(KeyPage, ThePauseMenusKeysThumbOpensThePage)
{
    // The fixture's own page is removed first, so the one under test is the page that the pause
    // menu creates.
    page.reset();
    closeInterfaceDevices();
    KeyAssignmentScreen* shown = nullptr;
    // The menu receives ownership of the page; shown only borrows it. The pointer is good while
    // that page runs, which is when the script below uses it.
    menuPages.keyAssignment = [&] {
        auto made = std::make_unique<KeyAssignmentScreen>();
        shown = made.get();
        return made;
    };
    PauseMenuScreen pause;
    pause.prepare();
    ASSERT_EQ(pause.load(), 0);
    finishSlideIn(pause);
    ASSERT_TRUE(pause.thumb(7)->isEnabled());

    // On the key page (which opens while the thumb's button is still down):
    // the engine row, then Z, then OK.
    frames.script = [&](int n) {
        scriptedNow += 50;
        int engineRow = 0;
        // rowOf cannot be used here because it searches the fixture's page, which no longer
        // exists.
        for (int r = 0; r < shown->pageRowCount(); ++r)
            if (shown->rowAction(r) == KEY_ENGINE)
                engineRow = r;
        if (n == 1) {
            releaseLeft();
        } else if (n == 2) {
            mouseOver(*shown->bindingButton(engineRow));
            pressLeft();
        } else if (n == 3) {
            releaseLeft();
            press(SDL_SCANCODE_Z);
        } else if (n == 4) {
            release(SDL_SCANCODE_Z);
            mouseOver(*shown->okButton());
            pressLeft();
        }
    };
    clickOn(pause, *pause.thumb(7));
    // The last input comes in frame 4 and the page ends with the frame after it.
    EXPECT_EQ(frames.presents, 5);
    EXPECT_EQ(settings.keyBindings[KEY_ENGINE], (KeyBinding{BINDING_KEY, 44}));
    EXPECT_FALSE(pause.done) << "OK on the page leaves the pause menu open";
    EXPECT_NE(pause.thumb(7), nullptr) << "loaded again";
    // The page's interfaces were closed again when it ended, not left open for the menu.
    EXPECT_EQ(serialPorts[0], nullptr);
}

TEST_F(KeyPage, EscapeWhileWaitingEndsThePageWithoutChangingABinding)
{
    const Settings before = settings;
    // run prepares and loads the page itself, so what SetUp loaded is released first.
    page->unload();
    // Neither a row nor the -1 of an idle page, so a script that never got to read the capture row
    // would show up in the check below.
    int waiting = -2;
    frames.script = [&](int n) {
        if (n == 1) {
            mouseOver(*page->bindingButton(rowOf(KEY_ENGINE)));
            pressLeft();
        } else if (n == 2) {
            releaseLeft();
            // Read while the page is running, one frame after the click, because the capture is
            // over by the time run returns.
            waiting = page->captureRow();
            press(SDL_SCANCODE_ESCAPE);
        }
    };
    EXPECT_EQ(page->run(), RESULT_RETURN);
    EXPECT_EQ(frames.presents, 3);
    for (SerialPortInterface* port : serialPorts)
        EXPECT_EQ(port, nullptr) << "the interfaces are open only while the page runs";
    EXPECT_EQ(tpPort, nullptr);
    EXPECT_EQ(waiting, rowOf(KEY_ENGINE));
    for (int a = 0; a < KEY_ACTION_COUNT; ++a)
        EXPECT_EQ(settings.keyBindings[a], before.keyBindings[a]) << a;
}

TEST_F(KeyPage, CancelDropsTheWorkingCopyAndOkStoresIt)
{
    startCapture(KEY_ENGINE);
    press(SDL_SCANCODE_Z);
    frame();
    release(SDL_SCANCODE_Z);
    ASSERT_EQ(working(KEY_ENGINE), (KeyBinding{BINDING_KEY, 44}));
    clickOn(*page, *page->cancelButton());
    EXPECT_TRUE(page->done);
    EXPECT_EQ(settings.keyBindings[KEY_ENGINE], (KeyBinding{BINDING_KEY, 18}));

    // Clearing done lets the same page be used again. Cancel left the working copy as it was, so
    // the OK that follows can still store the 44 captured before.
    page->done = 0;
    clickOn(*page, *page->okButton());
    EXPECT_TRUE(page->done);
    EXPECT_EQ(settings.keyBindings[KEY_ENGINE], (KeyBinding{BINDING_KEY, 44}));
}

TEST_F(KeyPage, DefaultsOnPageOneResetEveryBindingButNotTheGearOptions)
{
    // All bindings get the same value, which is not a key, so one that the defaults missed stands
    // out.
    for (KeyBinding& b : settings.keyBindings)
        b = KeyBinding{BINDING_BUTTON, bindingCode(6, 1)};
    settings.singlePilot.toggleGear = false;
    // The page copied the settings when SetUp loaded it; it has to be loaded again to take over
    // the changes made above.
    page->unload();
    page->prepare();
    ASSERT_EQ(page->load(), 0);
    EXPECT_STREQ(page->bindingButton(0)->caption(), "Ctrller 1, Btn 2");
    clickOn(*page, *page->tabButton(1));
    // Clicked while the second tab is shown, yet the rows of the first tab must be reset too, as
    // the captions further down confirm.
    clickOn(*page, *page->defaultsButton());
    for (int a = 0; a < KEY_ACTION_COUNT; ++a)
        EXPECT_EQ(working(a), (KeyBinding{BINDING_KEY, defaultKeyCode(a)})) << a;
    EXPECT_STREQ(page->bindingButton(rowOf(KEY_RESTART))->caption(), "Return");
    clickOn(*page, *page->tabButton(0));
    EXPECT_STREQ(page->bindingButton(rowOf(KEY_THROTTLE_UP))->caption(), "U");
    EXPECT_STREQ(page->bindingButton(rowOf(KEY_ELEVATOR_INCREASE))->caption(), "Down");
    EXPECT_FALSE(page->workingSettings().singlePilot.toggleGear);
    EXPECT_TRUE(page->gearHoldBox()->isChecked());
}

TEST_F(KeyPage, HoldForGearIsStoredOnOk)
{
    ASSERT_TRUE(page->gearToggleBox()->isChecked());
    ASSERT_TRUE(page->flapsToggleBox()->isChecked());
    mouseOver(*page->gearHoldBox());
    pressLeft();
    // One frame with the button down is enough to switch the box. The release is then read by the
    // input alone, without another frame of the page.
    frame();
    releaseLeft();
    input->pollMouse();
    EXPECT_TRUE(page->gearHoldBox()->isChecked());
    EXPECT_FALSE(page->gearToggleBox()->isChecked());
    clickOn(*page, *page->okButton());
    EXPECT_FALSE(settings.singlePilot.toggleGear);
    EXPECT_TRUE(settings.singlePilot.toggleFlaps);
}

TEST_F(KeyPage, ALongWaitingTextIsCutToTheRow)
{
    // Text 215 of a language far longer than any row can show.
    std::string file;
    // Rebuilds a language file from the loaded texts, one quoted text per line, so that only
    // number 215 differs.
    for (int n = 0; n < MAX_LANGUAGE_TEXTS; ++n)
        file += "\"" + (n == 215 ? std::string(900, 'W') : std::string(text(n))) + "\"\n";
    const LanguageTexts saved = languageTexts;
    languageTexts.parse(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    startCapture(KEY_FIRE);
    // Put back at once, since the caption is already made. No ASSERT in this test's own body
    // stands between the change and this line, so the global is restored even if the capture fails
    // to start.
    languageTexts = saved;
    const Button* binding = page->bindingButton(rowOf(KEY_FIRE));
    const Button* action = page->actionButton(rowOf(KEY_FIRE));
    const std::string shown = binding->caption();
    ASSERT_FALSE(shown.empty());
    // Nothing but W may be left: the cut adds no dots or other mark.
    EXPECT_EQ(shown, std::string(shown.size(), 'W'));
    // The longest run of the text that ends inside the row.
    const int rowWidth = int((action->elementX() + action->elementWidth() - binding->elementX()) * SHARED_WIDTH);
    TextSize size, longer;
    ASSERT_EQ(graphics->font(0)->measureText(shown.c_str(), &size), GFX_OK);
    ASSERT_EQ(graphics->font(0)->measureText((shown + "W").c_str(), &longer), GFX_OK);
    EXPECT_LE(size.width, rowWidth);
    // One more W would not fit, which shows that the text was not cut shorter than needed.
    EXPECT_GT(longer.width, rowWidth);
    page->render();
}

TEST_F(KeyPage, PixelsOfTheTabsAndRows)
{
    page->render();
    std::vector<uint32_t> pixels = readBackBuffer(*graphics);
    // The lambda refers to pixels by reference, so it counts in the new frame once pixels is
    // assigned again.
    auto redIn = [&](const ScreenElement& e) {
        return pixelsIn(pixels, e, [](uint32_t p) { return redOf(p) > 200 && greenOf(p) < 60 && blueOf(p) < 60; });
    };
    EXPECT_GT(redIn(*page->tabButton(0)), 20) << "the current tab is red";
    EXPECT_EQ(redIn(*page->tabButton(1)), 0);
    clickOn(*page, *page->tabButton(1));
    page->render();
    pixels = readBackBuffer(*graphics);
    EXPECT_EQ(redIn(*page->tabButton(0)), 0);
    EXPECT_GT(redIn(*page->tabButton(1)), 20);

    // A row's binding caption is drawn in light grey on the backdrop.
    auto lightIn = [&](const ScreenElement& e) {
        return pixelsIn(pixels, e, [](uint32_t p) { return redOf(p) > 180 && greenOf(p) > 180 && blueOf(p) > 180; });
    };
    // KEY_RESTART belongs to the second tab, which is the one last rendered.
    EXPECT_GT(lightIn(*page->bindingButton(rowOf(KEY_RESTART))), 10);
}

} // namespace
} // namespace vx::test
