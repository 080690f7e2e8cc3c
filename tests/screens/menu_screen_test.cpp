/*
 * Checks what menu pages share, through small pages derived from MenuScreen and through the pause
 * menu: the timed slide-in, clicks and Escape, the hand-over to another page, and help. Time moves
 * in ticks of at most 50 ms, so longer spans are reached by looping. For the hand-over, pages and
 * flights write into one log, and the tests compare the exact order of unloading, running and
 * loading again. The help tests replace the viewer and script the Escape key, because the failure
 * page runs a frame loop of its own.
 */
#include "page_fixture.h"
#include "support/child_processes.h"

#include "screens/PauseMenuScreen.h"
#include "support/input_events.h"
#include "widgets/TextLabel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace vx::test {
namespace {

namespace fs = std::filesystem;

// The resting place of a thumb: one step further right for each number, starting at
// THUMB_ROW_START.
float finalThumbX(int i) { return THUMB_ROW_START + float(i) * THUMB_STEP; }

// A page of the base alone, with or without thumbs.
class BasePage : public MenuScreen {
public:
    explicit BasePage(bool thumbs) { showThumbs_ = thumbs; }
};

// Logs its own loads and unloads around the hand-over.
class LoggingPage : public MenuScreen {
public:
    // Only a reference is kept, so the test's log must be declared before the page and outlive it.
    explicit LoggingPage(std::vector<std::string>& log) : log(log) {}
    int load() override
    {
        // Written before the base does its work, so the log shows when a load was begun, whether
        // or not it succeeds.
        log.push_back("page load");
        return MenuScreen::load();
    }
    void unload() override
    {
        log.push_back("page unload");
        MenuScreen::unload();
    }

protected:
    std::vector<std::string>& log;
};

using MenuScreenTest = PageTest;

TEST_F(MenuScreenTest, ThumbsSlideInFromTheLeftAndSettleAtTheSlideEnd)
{
    PauseMenuScreen page;
    page.prepare();
    ASSERT_EQ(page.load(), 0);
    const struct {
        uint32_t clock;
        // The share of the slide that is done: nothing moves for the first 100 ms, then it grows
        // over 1000 ms, so 600 ms gives (600 - 100) / 1000 = 0.5.
        float t;
    } table[] = {{0, 0.0f}, {100, 0.0f}, {600, 0.5f}, {1100, 1.0f}};
    uint32_t clock = 0;
    tick(page, 0);
    for (const auto& row : table) {
        while (page.animationClock() < row.clock)
            tick(page, 50);
        // Every clock in the table is a multiple of the 50 ms step, so the loop lands on it
        // exactly.
        ASSERT_EQ(page.animationClock(), row.clock);
        for (int i : {0, 4, 8}) {
            // From -0.1, left of the screen, to the resting place along a fifth root, which starts
            // fast and ends slowly: at t = 0.5 the factor is about 0.87, so most of the way is
            // already done.
            const float expected = (finalThumbX(i) + 0.1f) * std::pow(row.t, 0.2f) - 0.1f;
            EXPECT_NEAR(page.thumb(i)->elementX(), expected, 1e-6f) << "thumb " << i << " at " << row.clock << " ms";
            EXPECT_FLOAT_EQ(page.thumb(i)->elementY(), THUMB_Y);
        }
        // The dimming is the top byte alone: t = 0.5 gives 102, or 0x66000000, and t = 1 gives
        // 204, or 0xCC000000.
        EXPECT_EQ(page.dimColour(), uint32_t(int(row.t * 204.0f)) << 24) << row.clock;
        clock = row.clock;
    }
    EXPECT_FLOAT_EQ(page.thumb(8)->elementX(), finalThumbX(8));
    // The end is strict: at exactly 1100 ms the thumbs have arrived but the page still counts as
    // sliding, and one more step finishes it.
    EXPECT_TRUE(page.isSlidingIn()) << "the slide ends once the clock passes 1100 ms";
    tick(page, 50);
    EXPECT_FALSE(page.isSlidingIn());
    EXPECT_EQ(page.dimColour(), 0xCC000000u);
    EXPECT_EQ(clock, 1100u);
}

TEST_F(MenuScreenTest, FrameTimesAreCappedAtFiftyMilliseconds)
{
    PauseMenuScreen page;
    page.prepare();
    ASSERT_EQ(page.load(), 0);
    tick(page, 400);
    EXPECT_EQ(page.animationClock(), 50u);
    // The capped 50 ms lie within the first 100 ms, in which the thumbs still wait at their
    // starting place.
    EXPECT_FLOAT_EQ(page.thumb(0)->elementX(), -0.1f);
}

TEST_F(MenuScreenTest, ClicksWaitForTheEndOfTheSlideIn)
{
    int windOpened = 0;
    std::vector<std::string> log;
    // Set before the page is made, so that thumb 3 can act and the count shows whether its page
    // was opened.
    menuPages.wind = [&] {
        ++windOpened;
        return std::make_unique<RecordingPage>(log, "wind", RESULT_CANCEL);
    };
    PauseMenuScreen page;
    page.prepare();
    ASSERT_EQ(page.load(), 0);
    tick(page, 0);
    // Stops at 1050 ms, still inside the slide, so that both clicks below must be ignored.
    while (page.animationClock() < 1050)
        tick(page, 50);
    clickOn(page, *page.thumb(3));
    clickOn(page, *page.returnButton());
    EXPECT_EQ(windOpened, 0);
    EXPECT_FALSE(page.done);
    EXPECT_EQ(page.result, 0);

    finishSlideIn(page);
    // The same click now works, which shows that the slide alone held it back.
    clickOn(page, *page.thumb(3));
    EXPECT_EQ(windOpened, 1);
    EXPECT_FALSE(page.done) << "a page that ends with Cancel leaves the pause menu open";
}

TEST_F(MenuScreenTest, EscapeReturnsToTheFlightOnlyFromPagesWithThumbs)
{
    for (bool thumbs : {true, false}) {
        BasePage page(thumbs);
        page.prepare();
        ASSERT_EQ(page.load(), 0);
        // A value that Escape would not set by itself, so the page without thumbs can be seen to
        // leave the result alone.
        page.result = 7;
        settle();
        press(SDL_SCANCODE_ESCAPE);
        frameInput(page);
        release(SDL_SCANCODE_ESCAPE);
        settle();
        EXPECT_TRUE(page.done) << thumbs;
        EXPECT_EQ(page.result, thumbs ? RESULT_RETURN : 7) << thumbs;
    }
}

TEST_F(MenuScreenTest, ThumbsOfOptionPagesAreDisabledAndShowNoCaption)
{
    BasePage page(true);
    page.prepare();
    ASSERT_EQ(page.load(), 0);
    // Stops one short because the last thumb, number 8, stays enabled on such pages.
    for (int i = 0; i < THUMB_COUNT - 1; ++i)
        EXPECT_FALSE(page.thumb(i)->isEnabled()) << i;
    EXPECT_TRUE(page.thumb(8)->isEnabled());
    mouseOver(*page.thumb(3));
    tick(page, 16);
    page.render();
    EXPECT_EQ(page.helpLabel()->caption(), nullptr);
}

TEST_F(MenuScreenTest, PauseMenuHoverCaptionsNameTheThumbsAndButtons)
{
    // The factory only has to exist for thumb 3 to be enabled; it is never called, so an empty
    // pointer will do.
    menuPages.wind = [] { return std::unique_ptr<MenuScreen>(); };
    PauseMenuScreen page;
    page.prepare();
    ASSERT_EQ(page.load(), 0);
    // The thumbs move until the slide ends, so the mouse could otherwise be placed where a thumb
    // no longer is.
    finishSlideIn(page);
    const struct {
        ScreenElement* element;
        int textNumber;
    } table[] = {{page.thumb(3), 91}, {page.thumb(8), 7}, {page.returnButton(), 96}, {page.exitButton(), 97}};
    for (const auto& row : table) {
        mouseOver(*row.element);
        tick(page, 16);
        page.render();
        ASSERT_NE(page.helpLabel()->caption(), nullptr) << row.textNumber;
        EXPECT_STREQ(page.helpLabel()->caption(), text(row.textNumber));
    }
    mouseOver(*page.thumb(0)); // the aircraft page does not exist: disabled, no caption
    tick(page, 16);
    page.render();
    EXPECT_EQ(page.helpLabel()->caption(), nullptr);
}

TEST_F(MenuScreenTest, HandOverRunsThePageWhileBothParentsAreUnloaded)
{
    std::vector<std::string> log;
    RecordingFlight flight(log);
    // Logs at the moment of its call, which proves that flight and page are both unloaded before
    // the new page is even created.
    menuPages.aircraft = [&](int32_t aircraft) {
        log.push_back("create aircraft " + std::to_string(aircraft));
        return std::make_unique<RecordingPage>(log, "aircraft", 3);
    };
    LoggingPage page(log);
    page.setParentFlight(&flight, &flight.reloadAll);
    ASSERT_EQ(page.load(), 0);
    // Drops the entry of the first load, so the comparison covers the hand-over alone.
    log.clear();
    int32_t aircraft = 9;
    EXPECT_EQ(page.openAircraftPage(aircraft), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"flight unload", "page unload", "create aircraft 9", "aircraft run in flight",
                                             "page load"}));
    // The number goes in as 9 and comes back as the answer of the page, 3. The flight is not
    // loaded again here; reloadAll is set to 1 instead.
    EXPECT_EQ(aircraft, 3);
    EXPECT_EQ(page.result, 3);
    EXPECT_EQ(flight.reloadAll, 1);
}

TEST_F(MenuScreenTest, ADeviceRestoreUnloadsTheFlightFirst)
{
    std::vector<std::string> log;
    RecordingFlight flight(log);
    // The device itself stays: the test's device is shared by the whole run.
    class KeepsDevice : public LoggingPage {
    public:
        using LoggingPage::LoggingPage;
        // Takes the place of the real step and only logs it, so its position between unload and
        // load can be checked.
        void recreateDevice() override { log.push_back("recreate device"); }
    };
    KeepsDevice page(log);
    page.setParentFlight(&flight, &flight.reloadAll);
    ASSERT_EQ(page.load(), 0);
    log.clear();
    EXPECT_EQ(page.restore(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"flight unload", "page unload", "recreate device", "page load"}));
    EXPECT_EQ(flight.reloadAll, 1);
}

TEST_F(MenuScreenTest, LandscapePageReloadsTheFlightOnlyForAChange)
{
    const struct {
        // Each row starts from landscape 4 without photo. The same answer changes nothing, 5 or a
        // switched photo needs a reload, and Cancel discards even a photo flag that was switched.
        int32_t answer;
        bool photoAfter;
        bool reload;
        int32_t settingAfter;
    } table[] = {{4, false, false, 4}, {5, false, true, 5}, {4, true, true, 4}, {RESULT_CANCEL, true, false, 4}};
    for (const auto& row : table) {
        std::vector<std::string> log;
        RecordingFlight flight(log);
        menuPages.landscape = [&](int32_t, bool& photo, bool allowed) {
            EXPECT_TRUE(allowed);
            // Written through the reference, as a user's choice on the real page would be.
            photo = row.photoAfter;
            return std::make_unique<RecordingPage>(log, "landscape", row.answer);
        };
        LoggingPage page(log);
        page.setParentFlight(&flight, &flight.reloadAll);
        ASSERT_EQ(page.load(), 0);
        log.clear();
        int32_t landscape = 4;
        bool photo = false;
        page.openLandscapePage(landscape, photo, true);
        // Unlike the aircraft page, the flight stays loaded while this page runs and is unloaded
        // only afterwards, when something has changed.
        std::vector<std::string> expected{"page unload", "landscape run in flight"};
        if (row.reload)
            expected.push_back("flight unload");
        expected.push_back("page load");
        EXPECT_EQ(log, expected) << row.answer;
        EXPECT_EQ(flight.reloadAll, row.reload ? 1 : 0) << row.answer;
        EXPECT_EQ(landscape, row.settingAfter);
    }
}

TEST_F(MenuScreenTest, APageWhoseLoadFailsReturnsCancelAndTheParentLoadsAgain)
{
    std::vector<std::string> log;
    installDir = VOLANTRIX_CONTENT_DIR;
    // A page of the base whose pictures cannot be found.
    class Unloadable : public MenuScreen {
    public:
        int load() override
        {
            // The folder is wrong only until this function returns, so the parent finds its
            // pictures when it loads again.
            ScopedInstallDir away;
            return MenuScreen::load();
        }
        struct ScopedInstallDir {
            // Member initialisers run before the constructor body, so the old folder is saved
            // before it is overwritten.
            std::string saved = installDir;
            ScopedInstallDir() { installDir = "/nonexistent-volantrix"; }
            ~ScopedInstallDir() { installDir = saved; }
        };
    };
    menuPages.sound = [] { return std::make_unique<Unloadable>(); };
    LoggingPage page(log);
    ASSERT_EQ(page.load(), 0);
    log.clear();
    EXPECT_EQ(page.openSoundPage(), 0);
    EXPECT_EQ(page.result, RESULT_CANCEL);
    EXPECT_EQ(log, (std::vector<std::string>{"page unload", "page load"}));
    // The page that could not load never reached its frame loop, so nothing was presented.
    EXPECT_EQ(frames.presents, 0);
}

TEST_F(MenuScreenTest, ControllerNamesByNumber)
{
    // Has to exist before initJoysticks looks for devices, or the count below would be 0.
    VirtualStick named("Trainer Stick");
    ASSERT_TRUE(named.ok());
    input->initJoysticks();
    ASSERT_EQ(input->joystickCount(), 1);
    const struct {
        int controller;
        // Number 6 is the first joystick. With a single one connected, 7 already has no device,
        // and numbers out of range, negative ones too, give the same name.
        std::string name;
    } table[] = {
        {0, text(124)},
        {1, std::string(text(125)) + " - COM 1"},
        {4, std::string(text(125)) + " - COM 4"},
        {5, std::string(text(126)) + " - LPT1"},
        {6, "Trainer Stick"},
        {7, "No controller"},
        {14, "No controller"},
        {-1, "No controller"},
    };
    for (const auto& row : table)
        EXPECT_EQ(MenuScreen::controllerDisplayName(row.controller), row.name) << row.controller;
    input->releaseJoysticks();
}

TEST_F(MenuScreenTest, WrapHelpers)
{
    const struct {
        // At either end the index goes round: 0 of 5 goes down to 4, and 4 of 5 goes up to 0. With
        // one entry it stays 0 both ways.
        int index, n, down, up;
    } table[] = {{0, 5, 4, 1}, {3, 5, 2, 4}, {4, 5, 3, 0}, {0, 1, 0, 0}, {0, 2, 1, 1}};
    for (const auto& row : table) {
        // Two copies, because each helper changes its argument in place.
        int down = row.index, up = row.index;
        MenuScreen::decrementWrap(down, row.n);
        MenuScreen::incrementWrap(up, row.n);
        EXPECT_EQ(down, row.down) << row.index << " of " << row.n;
        EXPECT_EQ(up, row.up) << row.index << " of " << row.n;
    }
}

// The failure page of help ends on Escape in its second frame.
class HelpViewer : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        savedLanguages = languageNames;
        frames.script = [this](int frame) {
            // Escape goes down in odd frames and up in even ones, so a failure page always ends
            // and the key is free again for the next.
            if (frame % 2 == 1)
                press(SDL_SCANCODE_ESCAPE);
            else
                release(SDL_SCANCODE_ESCAPE);
        };
    }
    void TearDown() override
    {
        // Undoes the name that a test adds to the global list, before the base takes the rest
        // down.
        languageNames = savedLanguages;
        PageTest::TearDown();
    }
    FakeViewer viewer;
    std::vector<std::string> savedLanguages;
};

TEST_F(HelpViewer, HelpOpensTheInstalledPageOfTheLanguageWithoutLosingTheFocus)
{
    BasePage page(true);
    ASSERT_EQ(page.load(), 0);
    // The setting is written in small letters, yet the file opened is English_Help.html: the match
    // ignores case and the path has the listed spelling.
    settings.general.language = "english";
    page.launchHelp();
    EXPECT_EQ(frames.presents, 0) << "no failure page";
    EXPECT_EQ(appActive, 1);
    EXPECT_EQ(viewer.opened(), installPath("help") + "/English_Help.html");
}

TEST_F(HelpViewer, AViewerThatEndsInFailureShowsTheFailurePageInALaterFrame)
{
    // Set before the launch, so the viewer starts as usual and its failure is known only once it
    // has ended.
    viewer.exitWith(4);
    BasePage page(true);
    ASSERT_EQ(page.load(), 0);
    settings.general.language = "English";
    page.launchHelp();
    EXPECT_EQ(viewer.opened(), installPath("help") + "/English_Help.html");
    // The frames go on while the opener runs; the first after its end says so.
    for (int i = 0; i < 1000 && frames.presents == 0; ++i) {
        frameInput(page);
        // Gives the viewer time to end. A thousand rounds of 5 ms limit the wait to roughly five
        // seconds, and the loop stops at the first presented frame.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(frames.presents, 2) << "the message page of text 222 until Escape";
    EXPECT_FALSE(page.done);
    ASSERT_NE(page.titleLabel(), nullptr) << "the page loaded itself again";
    // The ended viewer process must have been collected, not left behind as a zombie.
    EXPECT_EQ(zombieChildren(), 0);
    // Further frames must not report the same failure again.
    for (int i = 0; i < 20; ++i)
        frameInput(page);
    EXPECT_EQ(frames.presents, 2) << "said once";
}

TEST_F(HelpViewer, HelpOfAnUnlistedOrUninstalledLanguageShowsTheFailurePage)
{
    languageNames.push_back("Zulu"); // listed, but without a help page
    for (const char* language : {"../../../../etc/passwd", "Zulu", ""}) {
        BasePage page(true);
        ASSERT_EQ(page.load(), 0);
        settings.general.language = language;
        // Each pass counts from 0, so the expected two frames are those of this language's failure
        // page alone.
        frames.presents = 0;
        page.launchHelp();
        EXPECT_EQ(frames.presents, 2) << language;
        EXPECT_FALSE(page.done) << language;
        ASSERT_NE(page.titleLabel(), nullptr) << "the page loaded itself again";
        // The page may end with Escape still down, which would carry over into the next pass.
        release(SDL_SCANCODE_ESCAPE);
        settle();
    }
    EXPECT_FALSE(viewer.started()) << "no viewer was started";
}

} // namespace
} // namespace vx::test
