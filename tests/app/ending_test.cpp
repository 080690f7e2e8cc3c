// The shipped simulator ended the ways a desktop ends programs, at the moments
// a user meets: its X server killed (a logout, a crashed display server, a
// remote display that drops), or SIGTERM, SIGHUP or SIGINT. Every time the
// process is gone within two seconds, the settings file is whole and holds
// this run's values, and the next start is not refused by the one-copy lock.
#include "simulator_session.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <sstream>

namespace vx::test {
namespace {

enum class Moment { MAIN_MENU, LOADING_FLIGHT, IN_FLIGHT, OPTION_PAGE, EXIT_PICTURE };
// TERMINATED_TWICE: a second SIGTERM at once, while the first one's save may run.
enum class Ending { DISPLAY_LOST, TERMINATED, TERMINATED_TWICE, HUNG_UP, INTERRUPTED };

const char* momentName(Moment m)
{
    const char* names[] = {"MainMenu", "LoadingFlight", "InFlight", "OptionPage", "ExitPicture"};
    return names[int(m)];
}

const char* endingName(Ending e)
{
    const char* names[] = {"DisplayLost", "Terminated", "TerminatedTwice", "HungUp", "Interrupted"};
    return names[int(e)];
}

// Names in the test list rather than bytes.
void PrintTo(Moment m, std::ostream* out) { *out << momentName(m); }
void PrintTo(Ending e, std::ostream* out) { *out << endingName(e); }

int signalOf(Ending e)
{
    switch (e) {
    case Ending::HUNG_UP:
        return SIGHUP;
    case Ending::INTERRUPTED:
        return SIGINT;
    default:
        return SIGTERM;
    }
}

constexpr auto END_DEADLINE = 2s;
constexpr const char* DISPLAY_LOST_LINE = "volantrix: the connection to the display was lost\n";

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

::testing::AssertionResult reached(SimulatorSession& run, Moment moment)
{
    const char* missed = nullptr;
    auto step = [&](bool ok, const char* what) {
        if (!ok && !missed)
            missed = what;
        return ok && !missed;
    };
    const bool flying = moment != Moment::LOADING_FLIGHT && moment != Moment::IN_FLIGHT && moment != Moment::OPTION_PAGE
                            ? false
                            : step(run.clickOnePilot(), "the loading screen") &&
                                  (moment == Moment::LOADING_FLIGHT || step(run.waitForFlight(), "a flight frame"));
    if (moment == Moment::OPTION_PAGE && flying && step(run.openPauseMenu(), "the pause menu")) {
        step(run.openPage(4), "the wind page");
    }
    if (moment == Moment::EXIT_PICTURE) {
        step(run.openExitPicture(), "the exit picture");
    }
    if (!missed)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << missed << " did not show; the program said:\n" << run.said();
}

class EndingTheSimulator : public ::testing::TestWithParam<std::tuple<Moment, Ending>> {};

TEST_P(EndingTheSimulator, GoneWithTheSettingsSavedAndTheLockFree)
{
    const auto [moment, ending] = GetParam();
    auto server = std::make_unique<PrivateXServer>();
    ASSERT_FALSE(server->display().empty()) << "Xvfb could not be started";
    SimulatorSession run(std::string("ending_") + momentName(moment) + endingName(ending));
    run.seedSettings();
    ASSERT_TRUE(run.start(server->display())) << run.said();
    ASSERT_TRUE(reached(run, moment));

    if (ending == Ending::DISPLAY_LOST) {
        // The test's own connection goes first: Xlib would end the test too.
        run.client.reset();
        server->kill();
    }
    else
        run.program->signal(signalOf(ending));
    if (ending == Ending::TERMINATED_TWICE)
        run.program->signal(SIGTERM);
    const std::optional<int> status = run.program->waitForEnd(END_DEADLINE);
    ASSERT_TRUE(status) << "still running " << END_DEADLINE.count() << " s later; it said:\n" << run.said();

    const std::string said = run.said();
    if (ending == Ending::DISPLAY_LOST) {
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << "wait status " << *status;
        EXPECT_EQ(occurrences(said, DISPLAY_LOST_LINE), 1u) << said;
    } else {
        // Ended as by the signal itself, so whoever started it knows why.
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signalOf(ending)) << "wait status " << *status;
        EXPECT_EQ(said, "");
    }
    EXPECT_TRUE(run.savedSettingsAreThisRuns());

    // The next start opens its main menu: the lock went with the process.
    PrivateXServer next;
    ASSERT_FALSE(next.display().empty());
    ASSERT_TRUE(run.start(next.display())) << run.said();
    run.program->signal(SIGTERM);
    EXPECT_TRUE(run.program->waitForEnd(END_DEADLINE));
    EXPECT_EQ(run.said().find("already running"), std::string::npos) << run.said();
    run.client.reset();
}

// The processes whose parent is `parent`.
std::vector<pid_t> childrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string stat = readText(entry.path() / "stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(stat.substr(close + 2));
        char state;
        pid_t ppid = 0;
        fields >> state >> ppid;
        if (ppid == parent && state != 'Z')
            children.push_back(std::stoi(entry.path().filename().string()));
    }
    return children;
}

bool ended(pid_t pid)
{
    const std::string stat = readText("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close == std::string::npos || stat.substr(close + 2, 1) == "Z";
}

// A game controller chosen but not attached: start-up asks Abort, Retry or
// Ignore in a message box, which the window system's helper process shows
// while the program waits for its answer. A termination request then ends
// both; start-up never finished, so nothing is saved.
TEST(EndingTheSimulatorInAMessageBox, GoneWithItsHelper)
{
    PrivateXServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb could not be started";
    SimulatorSession run("ending_message_box");
    run.seedSettings(6);
    const std::string seeded = readText(run.home.settings());
    ASSERT_TRUE(run.launch(server.display()));
    // The box shows as a window of its own beside the main window.
    std::vector<pid_t> helpers;
    ASSERT_TRUE(waitUntil(
        [&] {
            helpers = childrenOf(run.program->pid());
            return !helpers.empty() && run.client->shownWindows() >= 2;
        },
        START_DEADLINE))
        << "no message box showed (the X server's fonts missing?); it said:\n" << run.said();

    run.program->signal(SIGTERM);
    const std::optional<int> status = run.program->waitForEnd(END_DEADLINE);
    ASSERT_TRUE(status) << "still waiting for the box; it said:\n" << run.said();
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << "wait status " << *status;
    for (pid_t helper : helpers)
        EXPECT_TRUE(waitUntil([&] { return ended(helper); }, END_DEADLINE)) << "the helper outlived it";
    EXPECT_EQ(readText(run.home.settings()), seeded);

    run.seedSettings();
    ASSERT_TRUE(run.start(server.display())) << run.said();
    run.program->signal(SIGTERM);
    EXPECT_TRUE(run.program->waitForEnd(END_DEADLINE));
    run.client.reset();
}

INSTANTIATE_TEST_SUITE_P(Moments, EndingTheSimulator,
                         ::testing::Combine(::testing::Values(Moment::MAIN_MENU, Moment::LOADING_FLIGHT,
                                                              Moment::IN_FLIGHT, Moment::OPTION_PAGE,
                                                              Moment::EXIT_PICTURE),
                                            ::testing::Values(Ending::DISPLAY_LOST, Ending::TERMINATED,
                                                              Ending::TERMINATED_TWICE, Ending::HUNG_UP,
                                                              Ending::INTERRUPTED)),
                         [](const auto& info) {
                             return std::string(momentName(std::get<0>(info.param))) +
                                    endingName(std::get<1>(info.param));
                         });

} // namespace
} // namespace vx::test
