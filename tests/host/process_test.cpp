/*
 * Checks that programs are started without a shell and that page openers are followed by pid.
 * runProgram takes the argument list and returns the exit status, or -1 when nothing could be run.
 * openInViewer returns a pid without waiting for the end; viewerOutcome is then polled with that
 * pid until it stops saying pending. reapViewers collects an ended opener that nobody polls and
 * keeps its outcome for a later question.
 */
#include "host/process/Process.h"
#include "support/child_processes.h"
#include "support/fake_viewer.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace vx {
namespace {

namespace fs = std::filesystem;

TEST(Process, ArgumentsNeverReachAShell)
{
    fs::path dir = fs::temp_directory_path() / ("vx_process_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // With a shell this name would run a second command.
    std::string name = (dir / "a; touch injected").string();
    EXPECT_EQ(runProgram({"touch", name}), 0);
    EXPECT_TRUE(fs::exists(name));
    EXPECT_FALSE(fs::exists(dir / "injected"));
    // A relative name in a shell command would land in the working directory, so that place is
    // checked too.
    EXPECT_FALSE(fs::exists("injected"));
    fs::remove_all(dir);
}

TEST(Process, ExitStatusAndFailures)
{
    EXPECT_EQ(runProgram({"true"}), 0);
    EXPECT_EQ(runProgram({"false"}), 1);
    // -1 lies outside the statuses a program can exit with (0 to 255), so a failed start cannot be
    // mistaken for the 1 of "false".
    EXPECT_EQ(runProgram({"/no/such/program"}), -1);
    EXPECT_EQ(runProgram({}), -1);
    EXPECT_EQ(waitProgram(-1), -1);
}

} // namespace
} // namespace vx

namespace vx {
namespace {

namespace fs = std::filesystem;
using test::FakeViewer;
using test::zombieChildren;

// Asks until the opener has ended, as frames would; VIEWER_PENDING after ten seconds.
ViewerOutcome outcomeWithin10s(int opener)
{
    for (int i = 0; i < 1000; ++i) {
        const ViewerOutcome outcome = viewerOutcome(opener);
        if (outcome != VIEWER_PENDING)
            return outcome;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return VIEWER_PENDING;
}

TEST(Viewer, TheOpenersExitDecidesAndNoneIsLeftAZombie)
{
    const struct {
        int status;
        ViewerOutcome outcome;
    } openers[] = {{0, VIEWER_OPENED}, {1, VIEWER_FAILED}, {3, VIEWER_FAILED}, {4, VIEWER_FAILED}};
    for (const auto& o : openers) {
        SCOPED_TRACE(o.status);
        FakeViewer opener;
        opener.exitWith(o.status);
        const int pid = openInViewer("https://example.invalid/page");
        ASSERT_GT(pid, 0);
        EXPECT_EQ(outcomeWithin10s(pid), o.outcome);
        // The final answer drops the record, so asking again gives VIEWER_FAILED even after status
        // 0.
        EXPECT_EQ(viewerOutcome(pid), VIEWER_FAILED) << "told once, then forgotten";
        EXPECT_EQ(zombieChildren(), 0);
    }
}

TEST(Viewer, AnOpenerNobodyAsksAboutIsReapedByTheFrameLoopsCall)
{
    FakeViewer opener;
    const int pid = openInViewer("/some/help.html");
    ASSERT_GT(pid, 0);
    // Ended: reaped by the next call, and no zombie in between calls.
    for (int i = 0; i < 1000 && ::kill(pid, 0) == 0 && zombieChildren() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Signal 0 still reaches a zombie, so the loop above also watches the zombie count; this call
    // then has to collect it.
    reapViewers();
    EXPECT_EQ(zombieChildren(), 0);
    EXPECT_EQ(viewerOutcome(pid), VIEWER_OPENED) << "the outcome was kept";
}

TEST(Viewer, NoOpenerOnThePathFailsAtOnce)
{
    const char* path = std::getenv("PATH");
    // Copied, because setenv may invalidate the pointer getenv returned.
    const std::string saved = path ? path : "";
    ::setenv("PATH", "/nonexistent-folder", 1);
    EXPECT_EQ(openInViewer("/some/help.html"), -1);
    ::setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(openInViewer(""), -1);
    EXPECT_EQ(openInViewer("--help"), -1);
    EXPECT_EQ(viewerOutcome(-1), VIEWER_FAILED);
}

} // namespace
} // namespace vx
