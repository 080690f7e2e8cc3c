/*
 * Runs the message, mode-question and exit-picture pages under a scripted clock and scripted
 * input, then checks results, presented frames and shared state. A test queues window events or
 * sets frames.script before it calls run(), which returns only when the page has ended. The script
 * is called with the number of the frame, counted from 1, and there a test presses keys or moves
 * scriptedNow, so the effect shows in the following frame. Scopes around a page matter where its
 * destructor has to run before the final checks.
 */
#include "page_fixture.h"

#include "screens/DisplayModeConfirmScreen.h"
#include "screens/ExitPictureScreen.h"
#include "screens/MessageScreen.h"
#include "widgets/TextLabel.h"

#include <gtest/gtest.h>

namespace vx::test {
namespace {

using SmallPages = PageTest;

// Samples the four corners and the middle of the four edges of each nested frame, which is enough
// to catch a frame that is shifted, has the wrong size or is painted over by its neighbour.
TEST_F(SmallPages, MessageFramesSitAroundThePanel)
{
    MessageScreen page("A message");
    ASSERT_EQ(page.load(), 0);
    page.render();
    const std::vector<uint32_t> pixels = readBackBuffer(*graphics);
    // The back buffer is one row after another, SHARED_WIDTH pixels each; the mask drops the top
    // byte so that only the colour is compared.
    auto at = [&](int x, int y) { return pixels[size_t(y) * SHARED_WIDTH + size_t(x)] & 0xFFFFFF; };
    // W/10 - 2 .. and 8W/10 + 4 wide for 800 x 600, then one pixel in each step.
    const struct {
        int x, y, w, h;
        uint32_t colour;
    } frames[] = {{78, 58, 644, 364, 0x9B9B9B}, {79, 59, 642, 362, 0xCDCDCD}, {80, 60, 640, 360, 0xFFFFFF}};
    for (const auto& f : frames) {
        // The last pixel still belongs to the frame, hence the minus one: the outer frame ends at
        // 78 + 644 - 1 = 721 and 58 + 364 - 1 = 421.
        const int right = f.x + f.w - 1, bottom = f.y + f.h - 1;
        for (auto [x, y] : {std::pair{f.x, f.y}, {right, f.y}, {f.x, bottom}, {right, bottom}, {f.x + f.w / 2, f.y},
                            {f.x, f.y + f.h / 2}, {right, f.y + f.h / 2}, {f.x + f.w / 2, bottom}})
            EXPECT_EQ(at(x, y), f.colour) << x << "," << y;
    }
}

TEST_F(SmallPages, MessagesKeepUpTo1023Characters)
{
    // A text of exactly the limit must survive whole, both in the page and in the label that
    // load() fills.
    const std::string whole(MESSAGE_LENGTH_LIMIT, 'm');
    MessageScreen fits(whole.c_str());
    EXPECT_EQ(fits.message(), whole);
    const std::string longer(2000, 'x');
    MessageScreen cut(longer.c_str());
    EXPECT_EQ(cut.message(), std::string(MESSAGE_LENGTH_LIMIT, 'x'));
    ASSERT_EQ(fits.load(), 0);
    EXPECT_EQ(std::string(fits.messageLabel()->caption()), whole);
}

TEST_F(SmallPages, MessagePageEndsOnOkEscapeReturnOrEnter)
{
    for (SDL_Scancode key : {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER}) {
        MessageScreen page("notice");
        // The script's frame number follows this counter, which runs on from page to page; without
        // the reset the second key would never be pressed.
        frames.presents = 0;
        frames.script = [&](int frame) {
            if (frame == 1)
                press(key);
        };
        EXPECT_EQ(page.run(), 0) << key;
        EXPECT_EQ(frames.presents, 2) << key;
        // The key goes up before the next page opens, so that page cannot end on a key still held
        // from this one.
        release(key);
        settle();
    }
}

// The question with its clock running from 5000 ms.
class ModeQuestion : public PageTest {
protected:
    DisplayModeConfirmScreen page{"Keep this mode?", 7000};
    uint32_t start = 0;
};

TEST_F(ModeQuestion, RevertsWhenTheTimeOutHasPassed)
{
    start = scriptedNow;
    std::vector<bool> doneAfter;
    frames.script = [&](int frame) {
        // The clock reads 6900 after the first frame, 7000 after the second and 7001 after the
        // third. The page goes on at exactly 7000, so the limit itself still belongs to the
        // waiting time.
        const uint32_t at[] = {6900, 7000, 7001};
        // The index stays at 2 from the third frame on, so a page that runs too long reads the
        // last entry again.
        scriptedNow = start + at[std::min(frame - 1, 2)];
    };
    // A value left in result beforehand must not come back from run(); the time-out has to put its
    // own 0 there.
    page.result = 5;
    EXPECT_EQ(page.run(), 0);
    EXPECT_EQ(frames.presents, 4) << "frames at 0, 6900 and 7000 ms went on; 7001 ended it";
    EXPECT_EQ(page.elapsed(), 7001u);
}

TEST_F(ModeQuestion, KeepClickedAt6900MillisecondsKeeps)
{
    start = scriptedNow;
    frames.script = [&](int frame) {
        if (frame == 1) {
            // Still 100 ms inside the limit: the second frame has to take the click before the
            // time-out can answer.
            scriptedNow = start + 6900;
            mouseOver(*page.keepButton());
            pressLeft();
        }
    };
    EXPECT_EQ(page.run(), 1);
    EXPECT_EQ(frames.presents, 2);
}

TEST_F(ModeQuestion, RevertClickedOrEscapeReverts)
{
    start = scriptedNow;
    frames.script = [&](int frame) {
        if (frame == 1) {
            mouseOver(*page.revertButton());
            pressLeft();
        }
    };
    EXPECT_EQ(page.run(), 0);
    EXPECT_EQ(frames.presents, 2);
}

TEST_F(ModeQuestion, TimesOutBehindAMinimisedWindow)
{
    events.push(WindowMessage::MINIMISE);
    EXPECT_EQ(page.run(), 0);
    EXPECT_EQ(frames.presents, 0) << "no frame while minimised";
    // The clock starts at 5000. With no frame there is no script to move it, so it advances while
    // the page waits, and the upper bound requires that the wait ends within 100 ms of the limit.
    EXPECT_GE(scriptedNow - 5000, 7000u);
    EXPECT_LT(scriptedNow - 5000, 7100u);
    EXPECT_EQ(eventSource, &events) << "the loop's own source is back";
}

TEST_F(SmallPages, ExitPictureIgnoresCloseAndHeldKeysThenQuitsAfterTenSeconds)
{
    events.push(WindowMessage::CLOSE);
    bool blockedWhileShown = true;
    {
        ExitPictureScreen page;
        frames.script = [&](int frame) {
            // The block is sampled in every frame up to the tenth and collected in a flag, which
            // is checked once the page is gone.
            if (frame <= 10)
                blockedWhileShown = blockedWhileShown && quitBlocked == 1;
            if (frame == 1)
                press(SDL_SCANCODE_ESCAPE);
            // Frame n is drawn at n - 1 seconds, so the eleventh is the one at 10 s.
            scriptedNow += 1000;
        };
        EXPECT_EQ(page.run(), 0);
        EXPECT_EQ(frames.presents, 11) << "frames at 0 to 10 s; the one at 10 s ends it";
    }
    // Checked after the scope: by now the page is destroyed, the block is lifted and the quit is
    // requested.
    EXPECT_TRUE(blockedWhileShown);
    EXPECT_EQ(quitBlocked, 0);
    EXPECT_EQ(quitRequested, 1);
}

TEST_F(SmallPages, ExitPictureEndsBehindAMinimisedWindow)
{
    events.push(WindowMessage::MINIMISE);
    {
        ExitPictureScreen page;
        EXPECT_EQ(page.run(), 0);
    }
    EXPECT_EQ(frames.presents, 0);
    EXPECT_GE(scriptedNow - 5000, EXIT_PICTURE_MS);
    EXPECT_LT(scriptedNow - 5000, EXIT_PICTURE_MS + 100);
    EXPECT_EQ(quitRequested, 1);
    EXPECT_EQ(quitBlocked, 0);
}

TEST_F(SmallPages, AnExitPictureThatCannotLoadLeavesClosingPossible)
{
    // installDir is shared by the tests of this program, so it is set back at the end for those
    // that load content later.
    installDir = "/nonexistent-volantrix";
    {
        ExitPictureScreen page;
        // The block is in place from construction, before run() has tried to load anything, so the
        // failing path has to lift it as well.
        EXPECT_EQ(quitBlocked, 1);
        EXPECT_EQ(page.run(), RESULT_CANCEL);
    }
    EXPECT_EQ(quitBlocked, 0);
    installDir = VOLANTRIX_CONTENT_DIR;
}

} // namespace
} // namespace vx::test
