/*
 * Checks the credits page: the text of its version line, the delayed web button and what follows
 * when the opener fails, the typed lines and logo, and the ways to close it. Some tests step the
 * page by hand with tick, so its clock moves only as far as they ask. Others call the page's own
 * run loop and act from a script called for each presented frame, which must move the scripted
 * clock itself. Both kinds use a fake viewer in place of a real browser.
 */
#include "page_fixture.h"

#include "screens/CreditsScreen.h"
#include "screens/ProductPage.h"
#include "support/child_processes.h"
#include "widgets/AnimatedImage.h"
#include "widgets/TypewriterText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace vx::test {
namespace {

// The last two digits are hundredths and keep their leading zero: 1005 gives 10 and 05, so
// "10.05".
TEST(CreditsVersion, VersionLineFromTheSetting)
{
    const struct {
        int32_t version;
        const char* line;
    } table[] = {{100, "Volantrix Demo v 1.00"}, {123, "Volantrix Demo v 1.23"}, {1005, "Volantrix Demo v 10.05"}};
    for (const auto& row : table)
        EXPECT_EQ(CreditsScreen::versionLine(row.version), row.line);
}

class CreditsTest : public PageTest {
protected:
    // The page run as the main menu runs it: the web button clicked once it
    // shows, frames until the opener has ended (a message page over the
    // credits closed with Return), then Escape. The frames of message pages.
    int runWithWebClick(CreditsScreen& page)
    {
        // Stage 0 waits for the button and presses it, 1 releases, 2 waits for the opener, 3
        // presses Escape and 4 idles until run returns.
        int stage = 0, messageFrames = 0, quietFrames = 0;
        frames.script = [&](int n) {
            scriptedNow += 50;
            // Ends a page that is stuck; callers check that quitRequested stayed 0 to tell this
            // from a normal end.
            if (n > 2000)
                quitRequested = 1;
            if (!page.webButton()) {
                // The credits are unloaded while a message page runs over them.
                ++messageFrames;
                // Odd message frames press and even ones release, so a page that misses one press
                // gets a fresh one two frames later.
                messageFrames % 2 ? press(SDL_SCANCODE_RETURN) : release(SDL_SCANCODE_RETURN);
                return;
            }
            switch (stage) {
            case 0:
                if (page.webButtonShown()) {
                    mouseOver(*page.webButton());
                    pressLeft();
                    stage = 1;
                }
                break;
            case 1:
                // Released one frame after the press, so the page sees button down and button up
                // in separate frames.
                releaseLeft();
                stage = 2;
                break;
            case 2:
                // Real time for the opener to end, then frames enough to hear of it.
                if (browser.started() && ++quietFrames > 20)
                    stage = 3;
                // The opener is a real process that the scripted clock cannot hurry. Leaving this
                // stage takes 21 frames after the start, at least 105 ms of real time.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                break;
            case 3:
                // A message page may have closed on a frame that pressed Return, leaving the key
                // down.
                release(SDL_SCANCODE_RETURN);
                press(SDL_SCANCODE_ESCAPE);
                stage = 4;
                break;
            default:
                break;
            }
        };
        page.run();
        // The script holds references to this method's locals, so it must not outlive the call.
        frames.script = nullptr;
        release(SDL_SCANCODE_ESCAPE);
        settle();
        return messageFrames;
    }

    // Frames of 50 ms until the page's clock reaches `ms`.
    void runTo(CreditsScreen& page, uint32_t ms)
    {
        // A time already reached runs no frames.
        while (page.animationClock() < ms)
            tick(page, 50);
    }
    FakeViewer browser;
};

TEST_F(CreditsTest, TheWebButtonActsOnlyAfterItsDelay)
{
    settings.general.version = 123;
    CreditsScreen page;
    page.prepare();
    ASSERT_EQ(page.load(), 0);
    EXPECT_EQ(page.line(0)->visibleText(), "");
    runTo(page, 2400);
    EXPECT_FALSE(page.webButtonShown());
    // The button object exists before it is shown, so this click lands on its place and must have
    // no effect.
    clickOn(page, *page.webButton());
    EXPECT_FALSE(page.done);
    tick(page, 50);
    EXPECT_TRUE(page.webButtonShown());
    clickOn(page, *page.webButton());
    EXPECT_EQ(browser.opened(), PRODUCT_PAGE_URL);
    EXPECT_EQ(appActive, 1) << "the page keeps running until a real focus loss";
    EXPECT_EQ(frames.presents, 0) << "no failure page";
    EXPECT_EQ(page.line(0)->visibleText(), "Volantrix Demo v 1.23");
}

TEST_F(CreditsTest, ABrowserThatCannotStartIsReported)
{
    browser.removeViewer();
    // The failure page runs its own loop inside clickOn, and this Escape is what closes it.
    frames.script = [this](int frame) {
        if (frame == 1)
            press(SDL_SCANCODE_ESCAPE);
    };
    CreditsScreen page;
    page.prepare();
    ASSERT_EQ(page.load(), 0);
    runTo(page, 2500);
    clickOn(page, *page.webButton());
    EXPECT_EQ(frames.presents, 2) << "the failure page ran";
    // The Escape that closed the failure page must not close the credits as well.
    EXPECT_FALSE(page.done);
    EXPECT_NE(page.webButton(), nullptr) << "loaded again";
}

TEST_F(CreditsTest, AViewerThatEndsInFailureIsSaidAndNoneIsLeftAZombie)
{
    const struct {
        int status;
        bool said;
    } openers[] = {{0, false}, {3, true}};
    for (const auto& o : openers) {
        SCOPED_TRACE(o.status);
        browser.forget();
        browser.exitWith(o.status);
        CreditsScreen page;
        const int messageFrames = runWithWebClick(page);
        EXPECT_EQ(quitRequested, 0) << "the page ended by its own Escape";
        // A failed EXPECT does not stop the loop, so the next row needs the flag cleared.
        quitRequested = 0;
        EXPECT_EQ(browser.opened(), PRODUCT_PAGE_URL);
        if (o.said)
            EXPECT_GE(messageFrames, 1) << "the failure page of text 362 ran";
        else
            EXPECT_EQ(messageFrames, 0) << "no failure page";
        // An opener that has ended stays a zombie until its parent collects its status.
        EXPECT_EQ(zombieChildren(), 0);
    }
}

TEST_F(CreditsTest, LinesTypeOutAndTheLogoCycles)
{
    CreditsScreen page;
    page.prepare();
    ASSERT_EQ(page.load(), 0);
    runTo(page, 1000);
    EXPECT_GT(page.line(1)->visibleCount(), 0);
    EXPECT_EQ(page.line(2)->visibleCount(), 0) << "line 3 starts at 1000 ms";
    EXPECT_EQ(page.logo()->cycleMs(), 2920);
    runTo(page, 4000);
    EXPECT_GT(page.line(4)->visibleCount(), 0);
}

// What the page draws: the version line types out in green, the web
// address appears as a button after its delay and the logo plays bottom left.
TEST_F(CreditsTest, DrawsTheTypedLinesTheWebButtonAndTheLogo)
{
    CreditsScreen page;
    page.prepare();
    ASSERT_EQ(page.load(), 0);
    // Corners are fractions of the back buffer, which is read anew on each call, so the result
    // reflects the latest render.
    auto count = [&](float x0, float y0, float x1, float y1, auto test) {
        const std::vector<uint32_t> pixels = readBackBuffer(*graphics);
        int n = 0;
        for (int y = int(y0 * SHARED_HEIGHT); y < int(y1 * SHARED_HEIGHT); ++y)
            for (int x = int(x0 * SHARED_WIDTH); x < int(x1 * SHARED_WIDTH); ++x)
                n += test(pixels[size_t(y) * SHARED_WIDTH + size_t(x)]) ? 1 : 0;
        return n;
    };
    // Green must exceed 0xC0 with red and blue below 0x60: 0x00FF00 passes, while white, 0xFFFFFF,
    // does not.
    auto green = [](uint32_t p) { return ((p >> 8) & 0xFF) > 0xC0 && ((p >> 16) & 0xFF) < 0x60 && (p & 0xFF) < 0x60; };
    // The version line's box, the web button's box and the logo's box.
    auto versionGreen = [&] { return count(0.4f, 0.25f, 0.6f, 0.3f, green); };
    tick(page, 0);
    page.render();
    EXPECT_EQ(versionGreen(), 0) << "nothing typed yet";
    // Baseline taken before anything is typed; pixels that stay the same count for nothing in
    // changed. The masks there leave out the top byte, which is not colour.
    const std::vector<uint32_t> before = readBackBuffer(*graphics);
    auto changed = [&](float x0, float y0, float x1, float y1) {
        const std::vector<uint32_t> now = readBackBuffer(*graphics);
        int n = 0;
        for (int y = int(y0 * SHARED_HEIGHT); y < int(y1 * SHARED_HEIGHT); ++y)
            for (int x = int(x0 * SHARED_WIDTH); x < int(x1 * SHARED_WIDTH); ++x)
                n += (now[size_t(y) * SHARED_WIDTH + size_t(x)] & 0xFFFFFF) !=
                             (before[size_t(y) * SHARED_WIDTH + size_t(x)] & 0xFFFFFF)
                         ? 1
                         : 0;
        return n;
    };
    runTo(page, 4000);
    page.render();
    EXPECT_GT(versionGreen(), 40) << "the version line in green";
    EXPECT_GT(changed(0.4f, 0.55f, 0.6f, 0.6f), 100) << "the web button";
    EXPECT_GT(changed(0.25f, 0.5f, 0.75f, 0.55f), 40) << "the fourth line";
    EXPECT_GT(count(0.01f, 0.91f, 0.31f, 0.97f, [](uint32_t p) { return (p & 0xFFFFFF) != 0; }), 100) << "the logo";
}

TEST_F(CreditsTest, OkEscapeAndReturnEndThePage)
{
    {
        // The first page is closed and destroyed in its own scope, so the Return check below
        // starts with a page whose done is not yet set.
        CreditsScreen page;
        page.prepare();
        ASSERT_EQ(page.load(), 0);
        clickOn(page, *page.okButton());
        EXPECT_TRUE(page.done);
        EXPECT_FLOAT_EQ(page.okButton()->elementX(), 0.4f);
        EXPECT_FLOAT_EQ(page.okButton()->elementY(), 0.75f);
    }
    CreditsScreen page;
    page.prepare();
    ASSERT_EQ(page.load(), 0);
    press(SDL_SCANCODE_RETURN);
    frameInput(page);
    release(SDL_SCANCODE_RETURN);
    EXPECT_TRUE(page.done);
}

} // namespace
} // namespace vx::test
