/*
 * Checks the window layer: system events turned into window messages, message boxes without a
 * display, the lock that admits one instance, and window geometry. SDL events are pushed into the
 * queue and read back through poll, which yields one message per call and false when nothing is
 * left. The lock tests point XDG_RUNTIME_DIR to a folder of their own before acquiring, because
 * the lock path is built from it, and unset it at the end. One of them needs real processes, since
 * it is about what happens to a lock when its holder dies.
 */
#include "host/window/InstanceLock.h"
#include "host/window/MessageBox.h"
#include "host/window/Window.h"
#include "host/window/WindowEvents.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace vx {
namespace {

void pushWindowEvent(Uint8 kind, int data1 = 0, int data2 = 0)
{
    // SDL copies the event into its queue, so a local variable is enough.
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = kind;
    e.window.data1 = data1;
    e.window.data2 = data2;
    SDL_PushEvent(&e);
}

TEST(WindowEvents, SystemEventsBecomeWindowMessages)
{
    ASSERT_TRUE(Window::videoAvailable());
    SystemEventSource source;
    WindowEvent drained;
    // Empties the queue first; events left from starting up would shift the expected order.
    while (source.poll(drained)) {
    }
    pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    SDL_Event key{};
    key.type = SDL_KEYDOWN; // input reads keys from SDL's state, not as messages
    SDL_PushEvent(&key);
    pushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 300, 200);
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    pushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 12;
    motion.motion.y = 34;
    SDL_PushEvent(&motion);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);

    // Seven events were pushed but six messages are expected: the key press gives none, and poll
    // has to step over it instead of reporting an empty queue.
    const WindowMessage expected[] = {WindowMessage::MINIMISE, WindowMessage::SIZE, WindowMessage::FOCUS_LOST,
                                      WindowMessage::PAINT, WindowMessage::MOUSE_MOVE, WindowMessage::CLOSE};
    for (WindowMessage m : expected) {
        WindowEvent e;
        ASSERT_TRUE(source.poll(e));
        EXPECT_EQ(e.message, m);
        if (m == WindowMessage::SIZE) {
            EXPECT_EQ(e.width, 300);
            EXPECT_EQ(e.height, 200);
        }
        if (m == WindowMessage::MOUSE_MOVE) {
            EXPECT_EQ(e.x, 12);
            EXPECT_EQ(e.y, 34);
        }
    }
    WindowEvent none;
    EXPECT_FALSE(source.poll(none));
}

TEST(WindowEvents, ScriptedSourceEndsAWaitWithClose)
{
    ScriptedEventSource script;
    script.push(WindowMessage::PAINT);
    WindowEvent e;
    ASSERT_TRUE(script.wait(e));
    EXPECT_EQ(e.message, WindowMessage::PAINT);
    // The script has run out here. A wait answers CLOSE so that a message loop ends, whereas poll
    // below just says there is nothing.
    ASSERT_TRUE(script.wait(e));
    EXPECT_EQ(e.message, WindowMessage::CLOSE);
    EXPECT_FALSE(script.poll(e));
}

TEST(MessageBox, FallsBackToStandardErrorWithoutADisplay)
{
    ASSERT_TRUE(Window::videoAvailable()); // the offscreen driver cannot show boxes
    ::testing::internal::CaptureStderr();
    // The caption and text are in code page 1252: the byte e9 must be printed as the UTF-8 pair c3
    // a9.
    int ok = showMessageBox(nullptr, MessageBoxRequest{"Caption", "caf\xe9", MESSAGE_ERROR, BUTTONS_OK});
    int ari = showMessageBox(nullptr, MessageBoxRequest{"Caption", "question", MESSAGE_QUESTION, BUTTONS_ABORT_RETRY_IGNORE});
    std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, ANSWER_OK);
    // Nobody can press a button, so the box with three choices is answered with abort.
    EXPECT_EQ(ari, ANSWER_ABORT);
    EXPECT_EQ(printed, "Caption: caf\xc3\xa9\nCaption: question\n");
}

TEST(InstanceLock, OneHolderAtATime)
{
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vx_lock_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    EXPECT_EQ(InstanceLock::lockPath("app"), (dir / "app.lock").string());
    InstanceLock first, second;
    EXPECT_TRUE(first.acquire("app"));
    EXPECT_FALSE(second.acquire("app"));
    // Locks are separate by name, so the object refused for "app" can still take "other".
    EXPECT_TRUE(second.acquire("other"));
    first.release();
    InstanceLock third;
    EXPECT_TRUE(third.acquire("app"));
    ::unsetenv("XDG_RUNTIME_DIR");
    // Without the runtime folder the path goes to /tmp and carries the user id, which keeps the
    // lock files of different users apart.
    EXPECT_EQ(InstanceLock::lockPath("app"), "/tmp/app-" + std::to_string(::getuid()) + ".lock");
    std::filesystem::remove_all(dir);
}

// A process that takes the lock and forks a helper (as a message box does),
// then dies: the helper lives on, and the lock must be free all the same.
TEST(InstanceLock, ForkedHelperDoesNotKeepTheLock)
{
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vx_lock_fork_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    // Three one-way signals: the helper tells the holder that it runs, the holder tells the test
    // that it has the lock, and the test tells the helper to end.
    int helperGo[2], helperStarted[2], holderDone[2];
    ASSERT_EQ(::pipe(helperGo), 0);
    ASSERT_EQ(::pipe(helperStarted), 0);
    ASSERT_EQ(::pipe(holderDone), 0);
    pid_t holder = ::fork();
    if (holder == 0) {
        InstanceLock lock;
        if (!lock.acquire("app"))
            ::_exit(2);
        // Forked after the lock was taken, so the helper starts out with copies of the holder's
        // open descriptors.
        if (::fork() == 0) {
            // The helper: waits until the test lets it go.
            char byte;
            const bool talked = ::write(helperStarted[1], "h", 1) == 1 && ::read(helperGo[0], &byte, 1) >= 0;
            ::_exit(talked ? 0 : 1);
        }
        char byte;
        // Reports to the test only after hearing from the helper, so the helper surely exists when
        // the holder is killed.
        if (::read(helperStarted[0], &byte, 1) != 1 || ::write(holderDone[1], "d", 1) != 1)
            ::_exit(3);
        // Pauses until killed, the lock still held.
        for (;;)
            ::pause();
    }
    ::close(helperStarted[1]);
    ::close(holderDone[1]);
    char byte;
    // The test has closed its own write ends, so if the holder exits without the lock this read
    // returns 0 instead of blocking.
    ASSERT_EQ(::read(holderDone[0], &byte, 1), 1);
    InstanceLock second;
    EXPECT_FALSE(second.acquire("app")) << "the holder is alive";
    EXPECT_TRUE(second.heldElsewhere());
    ::kill(holder, SIGKILL);
    // Waiting for the holder makes sure it has ended, and its descriptors are closed, before the
    // lock is tried again.
    int status = 0;
    ::waitpid(holder, &status, 0);
    EXPECT_TRUE(second.acquire("app")) << "only the dead holder's helper is left";
    // Sent after the check above, so the helper was still waiting while the lock was taken.
    EXPECT_EQ(::write(helperGo[1], "g", 1), 1);
    ::close(helperGo[1]);
    ::unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(dir);
}

TEST(InstanceLock, MissingFolderIsMadeAndOtherFailuresSayWhy)
{
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("vx_lock_dir_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    ::setenv("XDG_RUNTIME_DIR", (dir / "run" / "user").c_str(), 1);
    {
        InstanceLock lock;
        EXPECT_TRUE(lock.acquire("app")) << lock.failure();
        EXPECT_TRUE(fs::is_directory(dir / "run" / "user"));
    }
    // A lock file that is no plain file cannot be opened: the reason is given.
    fs::remove(dir / "run" / "user" / "app.lock");
    // A folder under the lock file's name makes the open fail for a reason other than a second
    // holder, so heldElsewhere must stay false.
    fs::create_directory(dir / "run" / "user" / "app.lock");
    InstanceLock lock;
    EXPECT_FALSE(lock.acquire("app"));
    EXPECT_FALSE(lock.heldElsewhere());
    EXPECT_NE(lock.failure().find((dir / "run" / "user" / "app.lock").string() + ": "), std::string::npos) << lock.failure();
    ::unsetenv("XDG_RUNTIME_DIR");
    fs::remove_all(dir);
}

TEST(Window, GeometryAndCodePageTitles)
{
    // Byte 80 is the euro sign, e2 82 ac in UTF-8; e9 becomes c3 a9; 81 has no character in the
    // code page and becomes the replacement character, ef bf bd.
    EXPECT_EQ(cp1252ToUtf8("\x80 \xe9 \x81"), "\xe2\x82\xac \xc3\xa9 \xef\xbf\xbd");
    WindowConfig config;
    config.title = "geometry";
    config.x = 20;
    config.y = 30;
    config.width = 320;
    config.height = 240;
    std::unique_ptr<Window> w = Window::create(config);
    ASSERT_NE(w, nullptr);
    int x, y, width, height;
    w->geometry(x, y, width, height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    EXPECT_FALSE(w->isMinimised());
    int sw = 0, sh = 0;
    ASSERT_TRUE(Window::desktopSize(sw, sh));
    // A rectangle fits if it has an area, is no larger than a display and shows at least in part.
    // The sum 2147483000 + 2000 is 2147485000, which is 1353 above the largest int and would wrap
    // to a negative right edge. The last x is the smallest int, written as a subtraction because
    // 2147483648 itself does not fit.
    const struct {
        int x, y, w, h;
        bool fits;
    } rectangles[] = {
        {0, 0, 10, 10, true},
        {-5, -5, 10, 10, true},   // partly off the display still shows
        {0, 0, sw, sh, true},
        {sw + 5000, sh + 5000, 10, 10, false},
        {0, 0, 0, 10, false},
        {0, 0, 100000, 100000, false}, // larger than every display
        {0, 0, sw + 1, 10, false},
        {2147483000, 0, 2000, 10, false}, // the right edge would wrap in 32 bits
        {-2147483647 - 1, 0, 640, 480, false},
    };
    for (const auto& r : rectangles)
        EXPECT_EQ(Window::rectangleFitsDisplays(r.x, r.y, r.w, r.h), r.fits) << r.x << "," << r.y << " " << r.w << "x" << r.h;
}

} // namespace
} // namespace vx
