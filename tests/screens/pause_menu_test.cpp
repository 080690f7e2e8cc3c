/*
 * Clicks the thumbs and buttons of a pause menu and checks how it acts on the result code of the
 * page it opened. Factories in menuPages hand the menu fake pages, which run inside the menu's own
 * input handling and return an answer at once. That answer lands in the menu's result and either
 * keeps the menu open, leads on to another page, or ends it through a slide-out. Fake pages and
 * the fake flight write to one log, so the order of unloading and running can be compared.
 * Factories have to be in place before a menu is prepared and loaded.
 */
#include "page_fixture.h"

#include "screens/PauseMenuScreen.h"

#include <gtest/gtest.h>

#include <map>

namespace vx::test {
namespace {

// A pause menu past its slide-in, with fake option pages that answer from a
// script and log their runs; every presented frame moves the clock 50 ms on.
class PauseMenuTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        if (HasFatalFailure())
            return;
        // The slide-out presents its frames within a single call to handleInput, where no test
        // code can move the clock. Time therefore has to pass in present(), or the animation would
        // not reach its end.
        frames.script = [](int) { scriptedNow += 50; };
        // The answer is looked up when the menu asks for the page, not here, so a test can set it
        // after SetUp. A page without an entry answers 0.
        auto fake = [this](const char* name) {
            return [this, name] {
                const int32_t answer = answers.count(name) ? answers[name] : 0;
                return std::make_unique<RecordingPage>(log, name, answer);
            };
        };
        // Without a scripted answer the page returns the number it was given, which stands for
        // choosing the same aircraft again.
        menuPages.aircraft = [this](int32_t aircraft) {
            const int32_t answer = answers.count("aircraft") ? answers["aircraft"] : aircraft;
            return std::make_unique<RecordingPage>(log, "aircraft", answer);
        };
        menuPages.wind = fake("wind");
        menuPages.failures = fake("failures");
        menuPages.sound = fake("sound");
        page.setParentFlight(&flight, &flight.reloadAll);
        page.prepare();
        ASSERT_EQ(page.load(), 0);
        finishSlideIn(page);
        ASSERT_FALSE(page.isSlidingIn());
        log.clear();
    }

    // Declared before the flight, which keeps a reference to it from construction on.
    std::vector<std::string> log;
    std::map<std::string, int32_t> answers;
    RecordingFlight flight{log};
    PauseMenuScreen page;
};

TEST_F(PauseMenuTest, APageEndingWithOkOrCancelLeavesThePauseMenuOpen)
{
    // The second round clicks the same menu again, which works only if it reloaded its elements
    // after the first page. The thumb is fetched anew for each click for that reason.
    for (int32_t answer : {0, RESULT_CANCEL}) {
        answers["wind"] = answer;
        clickOn(page, *page.thumb(3));
        EXPECT_FALSE(page.done) << answer;
        EXPECT_EQ(page.result, answer);
        EXPECT_NE(page.thumb(3), nullptr) << "loaded again";
    }
    EXPECT_EQ(log, (std::vector<std::string>{"wind run in flight", "wind run in flight"}));
    // A click handled by clickOn presents nothing itself, so any frame counted here would come
    // from a slide-out.
    EXPECT_EQ(frames.presents, 0) << "no slide-out";
}

TEST_F(PauseMenuTest, EscapeOnAnOptionPageReturnsToTheFlightThroughTheSlideOut)
{
    answers["sound"] = RESULT_RETURN;
    clickOn(page, *page.thumb(6));
    EXPECT_TRUE(page.done);
    EXPECT_EQ(page.result, RESULT_RETURN);
    // Each present adds 50 ms: the 16th is drawn at 750 ms and moves the clock to 800, where the
    // slide-out stops.
    EXPECT_EQ(frames.presents, 16) << "frames at 0 to 750 ms of the 800 ms slide-out";
    EXPECT_GE(page.animationClock(), 800u);
    EXPECT_EQ(page.dimColour(), 0u) << "faded out";
    EXPECT_LT(page.thumb(0)->elementX(), 0.0f) << "the thumbs left to the left";
}

TEST_F(PauseMenuTest, ExitAndReturnButtons)
{
    clickOn(page, *page.exitButton());
    EXPECT_TRUE(page.done);
    EXPECT_EQ(page.result, RESULT_EXIT);
    EXPECT_GT(frames.presents, 0);

    // The first menu has ended, so the other button needs a new one. It gets no parent flight,
    // which these two buttons do without.
    PauseMenuScreen again;
    again.prepare();
    ASSERT_EQ(again.load(), 0);
    finishSlideIn(again);
    clickOn(again, *again.returnButton());
    EXPECT_TRUE(again.done);
    EXPECT_EQ(again.result, RESULT_RETURN);
}

// One pass over the thumbs compares the result with each thumb's code in turn. A code that belongs
// to a thumb already passed stays in the result until the next pass.
TEST_F(PauseMenuTest, APageEndingWithAnotherThumbsCodeLeadsToThatPage)
{
    answers["wind"] = RESULT_TAB_FAILURES; // later in the order: the same frame
    answers["failures"] = RESULT_TAB_AIRCRAFT; // earlier: the next frame
    answers["aircraft"] = 0;
    clickOn(page, *page.thumb(3));
    EXPECT_EQ(log, (std::vector<std::string>{"wind run in flight", "failures run in flight"}));
    EXPECT_EQ(page.result, RESULT_TAB_AIRCRAFT);
    // No click is made here: the code left in the result is enough to open the aircraft page,
    // whose answer of 0 ends the chain.
    frameInput(page);
    EXPECT_EQ(log.back(), "aircraft run in flight");
    EXPECT_EQ(page.result, 0);
    EXPECT_FALSE(page.done);
}

TEST_F(PauseMenuTest, TheAircraftPageAlwaysReloadsTheFlight)
{
    settings.singlePilot.aircraft = 12;
    clickOn(page, *page.thumb(0)); // the fake page chooses the same aircraft
    // The flight is unloaded before the page runs, so before the choice is known. The fake answers
    // 12, equal to the setting, and the reload flag is set all the same.
    EXPECT_EQ(log, (std::vector<std::string>{"flight unload", "aircraft run in flight"}));
    EXPECT_EQ(flight.reloadAll, 1);
    EXPECT_EQ(settings.singlePilot.aircraft, 12);
}

TEST_F(PauseMenuTest, ThumbsOfMissingPagesStayDisabled)
{
    // Thumbs 1, 2 and 5 are off because SetUp leaves the landscape, controller and graphics
    // factories empty; the next test fills them and finds the thumbs enabled.
    const bool enabled[THUMB_COUNT] = {true, false, false, true, true, false, true, false, true};
    for (int i = 0; i < THUMB_COUNT; ++i)
        EXPECT_EQ(page.thumb(i)->isEnabled(), enabled[i]) << i;
    clickOn(page, *page.thumb(1));
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(page.done);
}

// The landscape, controller and graphics thumbs open their pages inside the
// flight with the flight's choices, and store what the page chose.
TEST_F(PauseMenuTest, LandscapeControllerAndGraphicsThumbsOpenTheirPages)
{
    // `photo` carries the flight's choice in and the page's choice out. The log entry is made
    // before it is set, so it shows the value passed in. The page's result, 4, is the chosen
    // landscape.
    menuPages.landscape = [this](int32_t landscape, bool& photo, bool photoAllowed) {
        log.push_back("landscape " + std::to_string(landscape) + (photo ? " photo" : "") +
                      (photoAllowed ? " photos allowed" : ""));
        photo = true;
        return std::make_unique<RecordingPage>(log, "landscape", 4);
    };
    menuPages.controllerWizard = [this](int32_t controller, bool autoStart) {
        log.push_back("controller " + std::to_string(controller) + (autoStart ? " auto" : ""));
        return std::make_unique<RecordingPage>(log, "controller", 7);
    };
    menuPages.graphics = [this](bool withThumbs) {
        log.push_back(withThumbs ? "graphics with thumbs" : "graphics");
        return std::make_unique<RecordingPage>(log, "graphics", 0);
    };
    settings.singlePilot.landscape = 2;
    settings.singlePilot.photo = false;
    settings.singlePilot.controller = 3;
    // The fixture's menu was loaded before these factories existed, so the test builds its own.
    PauseMenuScreen menu;
    menu.setParentFlight(&flight, &flight.reloadAll);
    menu.prepare();
    ASSERT_EQ(menu.load(), 0);
    finishSlideIn(menu);
    for (int thumb : {1, 2, 5})
        EXPECT_TRUE(menu.thumb(thumb)->isEnabled()) << thumb;

    struct Click {
        int thumb;
        std::vector<std::string> log;
    };
    // The landscape page unloads the flight after it has run, since the choice changed from 2 to
    // 4; the aircraft page unloads first. Controller and graphics leave the flight loaded.
    const Click clicks[] = {
        {1, {"landscape 2 photos allowed", "landscape run in flight", "flight unload"}},
        {2, {"controller 3", "controller run in flight"}},
        {5, {"graphics with thumbs", "graphics run in flight"}},
    };
    for (const Click& c : clicks) {
        log.clear();
        clickOn(menu, *menu.thumb(c.thumb));
        EXPECT_EQ(log, c.log) << c.thumb;
        EXPECT_FALSE(menu.done) << c.thumb;
        ASSERT_NE(menu.thumb(c.thumb), nullptr) << "loaded again";
    }
    EXPECT_EQ(settings.singlePilot.landscape, 4);
    EXPECT_TRUE(settings.singlePilot.photo);
    EXPECT_EQ(flight.reloadAll, 1) << "another landscape needs a new scene";
    EXPECT_EQ(settings.singlePilot.controller, 7);
}

using PauseMenuSlideIn = PageTest;

// Uses the plain page fixture because PauseMenuTest would already have moved its menu past the
// slide-in.
TEST_F(PauseMenuSlideIn, EscapeDuringTheSlideInEndsAtOnceWithoutSlideOut)
{
    // No frame is expected, but if a slide-out did start, the moving clock would let it finish and
    // the count below would show it.
    frames.script = [](int) { scriptedNow += 50; };
    PauseMenuScreen page;
    page.prepare();
    ASSERT_EQ(page.load(), 0);
    // An update with no time passing leaves the menu at the start of its slide-in when Escape
    // arrives.
    tick(page, 0);
    press(SDL_SCANCODE_ESCAPE);
    frameInput(page);
    EXPECT_TRUE(page.done);
    EXPECT_EQ(page.result, 0);
    EXPECT_EQ(frames.presents, 0);
}

} // namespace
} // namespace vx::test
