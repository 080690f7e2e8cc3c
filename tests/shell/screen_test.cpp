/*
 * Runs the screen loop without a real display by scripting its two partners: a frame target that
 * answers present() and an event source that supplies window messages. The recording screen logs
 * each step, so a test can compare the exact order or count the steps. The loop and windowProc()
 * communicate through global flags for quitting, restoring and activity, which the fixture resets
 * around each test. The last test calls windowProc() directly and sets those flags itself.
 */
#include "host/window/Window.h"
#include "host/window/WindowEvents.h"
#include "shell/Globals.h"
#include "shell/Screen.h"
#include "shell/Settings.h"
#include "shell/Startup.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace vx {
namespace {

// Answers present() from a script (0 once the script is used up).
class ScriptedTarget : public FrameTarget {
public:
    int32_t present() override
    {
        // Counts failed presents as well, so the count is the number of attempts.
        ++presents;
        return next(presentResults);
    }
    // Has a queue of its own, so its answers advance only when the loop asks for the device level.
    int32_t testCooperativeLevel() override { return next(levelResults); }
    bool usable() override { return deviceUsable; }
    std::deque<int32_t> presentResults, levelResults;
    int presents = 0;
    bool deviceUsable = true;

private:
    // Takes the oldest answer, and gives 0 once the queue is empty. A test therefore scripts just
    // the leading results and lets the rest succeed.
    static int32_t next(std::deque<int32_t>& q)
    {
        if (q.empty())
            return 0;
        int32_t r = q.front();
        q.pop_front();
        return r;
    }
};

// Logs every operation; ends itself after `frames` renders.
class RecordingScreen : public Screen {
public:
    int load() override
    {
        // Logged before the result is chosen, so a failing load appears in the log too.
        log.push_back("load");
        return loadResults.empty() ? 0 : takeLoad();
    }
    void unload() override { log.push_back("unload"); }
    void recreateDevice() override { log.push_back("recreate"); }
    void prepare() override { log.push_back("prepare"); }
    void pollInput() override
    {
        log.push_back("poll");
        // Lets a test end the screen in the middle of a frame, before the other steps have run.
        if (doneInPoll)
            done = 1;
    }
    void handleInput() override { log.push_back("handle"); }
    void update() override { log.push_back("update"); }
    void render() override
    {
        log.push_back("render");
        // Runs before the counter goes up, so the callback sees rendered == 0 during the first
        // frame.
        if (onRender)
            onRender();
        // Ends the loop even if the behaviour under test never does, which makes a large frames
        // value a backstop against endless runs.
        if (++rendered >= frames)
            done = 1;
    }
    int count(const std::string& what) const
    {
        int n = 0;
        for (const std::string& s : log)
            n += s == what;
        return n;
    }
    std::vector<std::string> log;
    std::deque<int> loadResults;
    int frames = 1, rendered = 0;
    bool doneInPoll = false;
    std::function<void()> onRender;

private:
    // The queue must not be empty; load() checks that first.
    int takeLoad()
    {
        int r = loadResults.front();
        loadResults.pop_front();
        return r;
    }
};

class FrameLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        frameTarget = &target;
        eventSource = &events;
        // The flags are shared by the whole process. A quit left over from another test would end
        // the next loop before its first frame.
        quitRequested = restoreRequested = quitBlocked = 0;
        appActive = 1;
        settings = Settings();
    }
    void TearDown() override
    {
        // The target and event source are members of the fixture, so the globals must not keep
        // their addresses after the test. mainWindow may point at a window that is already gone.
        frameTarget = nullptr;
        eventSource = nullptr;
        mainWindow = nullptr;
        quitRequested = restoreRequested = 0;
        appActive = 1;
    }
    ScriptedTarget target;
    ScriptedEventSource events;
    RecordingScreen screen;
};

TEST_F(FrameLoop, FailingLoadGivesCancelWithoutAFrame)
{
    screen.loadResults = {5};
    EXPECT_EQ(screen.run(), RESULT_CANCEL);
    EXPECT_EQ(screen.log, (std::vector<std::string>{"prepare", "load"}));
    // Any load result other than 0 stops the run before the loop begins, so nothing is presented.
    EXPECT_EQ(target.presents, 0);
}

TEST_F(FrameLoop, OneFrameRunsTheStepsInOrderAndPresents)
{
    screen.frames = 2;
    // Preset to show that run() clears it; a leftover 7 would otherwise be returned.
    screen.result = 7;
    EXPECT_EQ(screen.run(), 0); // result starts at 0
    EXPECT_EQ(screen.log, (std::vector<std::string>{"prepare", "load", "poll", "handle", "update", "render", "poll",
                                                    "handle", "update", "render"}));
    EXPECT_EQ(target.presents, 2);
}

TEST_F(FrameLoop, DoneInPollSkipsTheOtherStepsButPresents)
{
    screen.doneInPoll = true;
    screen.run();
    EXPECT_EQ(screen.log, (std::vector<std::string>{"prepare", "load", "poll"}));
    // Ending the screen cuts the frame's steps short but not its present.
    EXPECT_EQ(target.presents, 1);
}

TEST_F(FrameLoop, QuitBeforeTheLoopStillPreparesAndLoads)
{
    quitRequested = 1;
    screen.result = 3;
    EXPECT_EQ(screen.run(), 0);
    EXPECT_EQ(screen.log, (std::vector<std::string>{"prepare", "load"}));
}

TEST_F(FrameLoop, CloseEndsTheLoopUnlessBlocked)
{
    // Far more frames than needed, so a count of 0 can only mean that the close message ended the
    // loop.
    screen.frames = 1000;
    events.push(WindowMessage::CLOSE);
    screen.run();
    EXPECT_EQ(screen.count("render"), 0);
    EXPECT_TRUE(quitRequested);

    // An accepted close also marks the program inactive, so both flags must be reset before the
    // second run.
    quitRequested = 0;
    appActive = 1;
    quitBlocked = 1;
    // A new screen starts with an empty log and frame count.
    RecordingScreen blocked;
    blocked.frames = 2;
    events.push(WindowMessage::CLOSE);
    blocked.run();
    EXPECT_FALSE(quitRequested);
    EXPECT_EQ(blocked.count("render"), 2);
    quitBlocked = 0;
}

TEST_F(FrameLoop, InactiveWindowWaitsForMessagesAndDrawsNothing)
{
    screen.frames = 1;
    events.push(WindowMessage::MINIMISE);
    events.push(WindowMessage::PAINT);
    events.push(WindowMessage::MOUSE_MOVE);
    events.push(WindowMessage::RESTORE);
    screen.run();
    // The minimise message is taken while the window is still active, so it is not among the
    // waits.
    EXPECT_EQ(events.waits, 3); // PAINT, MOUSE_MOVE and RESTORE were waited for
    EXPECT_EQ(screen.count("render"), 1);
    EXPECT_EQ(target.presents, 1);
    // Nothing was drawn before the restore.
    EXPECT_EQ(screen.log[2], "poll");
}

TEST_F(FrameLoop, LostDeviceRestoresExactlyOnceWhenResettable)
{
    screen.frames = 3;
    // Frame 1 finds the device lost and still lost; the loop sleeps until focus
    // returns; frame 2 finds it resettable and restores.
    target.presentResults = {DEVICE_LOST, DEVICE_LOST};
    target.levelResults = {DEVICE_LOST, DEVICE_NOT_RESET};
    // The message is queued during the first render, so it is there when the loop goes to sleep.
    // Queued before run(), it would be consumed before the device is lost.
    screen.onRender = [&] {
        if (screen.rendered == 0)
            events.push(WindowMessage::FOCUS_GAINED);
    };
    screen.run();
    EXPECT_EQ(screen.count("recreate"), 1);
    // One load at the start and one after the device was rebuilt; the single unload belongs to
    // that restore. By the third frame both scripts are used up and presenting succeeds.
    EXPECT_EQ(screen.count("load"), 2);
    EXPECT_EQ(screen.count("unload"), 1);
    EXPECT_EQ(screen.count("render"), 3);
    EXPECT_EQ(events.waits, 1);
}

TEST_F(FrameLoop, RestoreRequestGivesOneRestoreAfterTheFrame)
{
    screen.frames = 3;
    // Set before the loop starts, yet served only after the first frame has been rendered.
    restoreRequested = 1;
    screen.run();
    EXPECT_EQ(screen.count("recreate"), 1);
    EXPECT_FALSE(restoreRequested);
    std::vector<std::string> expected{"prepare", "load", "poll", "handle", "update", "render", "unload", "recreate", "load"};
    // Compares just the first nine steps, since two more frames follow. That only one restore
    // happened is checked by the count above.
    EXPECT_EQ(std::vector<std::string>(screen.log.begin(), screen.log.begin() + 9), expected);
}

TEST_F(FrameLoop, FailedRestoreEndsTheScreen)
{
    screen.frames = 100;
    // The first load succeeds and the reload during the restore fails with 9, which gives the same
    // result as a failed first load.
    screen.loadResults = {0, 9};
    restoreRequested = 1;
    EXPECT_EQ(screen.run(), RESULT_CANCEL);
    EXPECT_EQ(screen.count("render"), 1);

    RecordingScreen second;
    second.frames = 100;
    // Covers the other way a restore can fail: the device is recreated but not usable, so the
    // reload must be skipped.
    target.deviceUsable = false;
    target.presentResults = {DEVICE_LOST};
    target.levelResults = {DEVICE_NOT_RESET};
    EXPECT_EQ(second.run(), RESULT_CANCEL);
    EXPECT_EQ(second.count("load"), 1); // never loaded onto the half-built device
    EXPECT_EQ(second.count("render"), 1);
}

TEST_F(FrameLoop, ResizingTheWindowRequestsOneRestoreAndKeepsTheMinimumSize)
{
    WindowConfig config;
    config.title = "resize";
    std::unique_ptr<Window> window = Window::create(config);
    ASSERT_NE(window, nullptr);
    mainWindow = window.get();
    // Records the present client size in the globals, so that the size messages below are judged
    // against the window's real starting size.
    mainWindow->clientSize(clientWidth, clientHeight);
    mainWindow->setClientSize(300, 200);
    // Two size messages arrive before the first frame. They only raise the restore flag, so they
    // lead to a single restore, and the second frame shows that no other follows.
    events.push(WindowEvent{WindowMessage::SIZE, 0, 0, 300, 200});
    events.push(WindowEvent{WindowMessage::SIZE, 0, 0, 480, 360});
    screen.frames = 2;
    screen.run();
    int w = 0, h = 0;
    mainWindow->clientSize(w, h);
    // The window was set to 300 x 200, below the minimum, so it must have been enlarged again.
    EXPECT_GE(w, 480);
    EXPECT_GE(h, 360);
    EXPECT_EQ(screen.count("recreate"), 1);
}

// Runs without the fixture, so it sets the flags itself at the start and puts them back at the
// end.
TEST(WindowProc, MessagesSetTheFlags)
{
    settings = Settings();
    quitBlocked = 0;
    quitRequested = 0;
    appActive = 1;
    windowProc(WindowEvent{WindowMessage::FOCUS_LOST});
    EXPECT_FALSE(appActive);
    windowProc(WindowEvent{WindowMessage::FOCUS_GAINED});
    EXPECT_TRUE(appActive);
    windowProc(WindowEvent{WindowMessage::MINIMISE});
    EXPECT_FALSE(appActive);
    // The size message also wakes the program after the minimise, even with an empty area.
    windowProc(WindowEvent{WindowMessage::SIZE, 0, 0, 0, 0}); // a 0 x 0 size divides nothing
    EXPECT_TRUE(appActive);
    quitBlocked = 1;
    windowProc(WindowEvent{WindowMessage::CLOSE});
    EXPECT_FALSE(quitRequested);
    quitBlocked = 0;
    // With the block lifted the same message is accepted, and it clears the active flag as well as
    // requesting the quit.
    windowProc(WindowEvent{WindowMessage::CLOSE});
    EXPECT_TRUE(quitRequested);
    EXPECT_FALSE(appActive);
    quitRequested = 0;
    appActive = 1;
}

} // namespace
} // namespace vx
