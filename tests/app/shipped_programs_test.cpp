// The built programs started as a user starts them, on an X server of their
// own, and driven with synthetic input: the simulator from its main menu into
// a flight, through the pause menu and every option page it opens, and out
// through the exit picture; the setup program's two buttons. Each ends by
// itself with status 0, says nothing, and leaves a whole settings file.
#include "simulator_session.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

namespace vx::test {
namespace {

bool endedNormally(const std::optional<int>& status) { return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0; }

TEST(ShippedSimulator, FliesOpensEveryPauseMenuPageAndQuits)
{
    PrivateXServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb could not be started";
    SimulatorSession run("shipped_simulator");
    run.seedSettings();
    ASSERT_TRUE(run.start(server.display())) << run.said();

    ASSERT_TRUE(run.clickOnePilot()) << run.said();
    ASSERT_TRUE(run.waitForFlight()) << "no frame with sky, ground and the aircraft; it said:\n" << run.said();

    // Thumbs 1 to 8: aircraft, landscape, transmitter wizard, wind, failures,
    // graphics, sound, keys. A page that is built but not registered leaves
    // the pause menu on the screen.
    for (int thumb = 1; thumb <= 8; ++thumb) {
        SCOPED_TRACE(thumb);
        ASSERT_TRUE(run.openPauseMenu()) << run.said();
        ASSERT_TRUE(run.openPage(thumb)) << "the page did not open";
        // Escape leaves the page: back in the pause menu, or out of it too,
        // in the flight (which the aircraft page may load afresh).
        run.client->moveTo(run.window, 0.5f, 0.7f);
        ASSERT_TRUE(run.client->pressKeyUntil(
            XK_Escape,
            [&] {
                const ScreenImage s = run.capture();
                return run.showsPauseMenu(s) || !resembles(s, run.pausePicture, 0.5);
            },
            START_DEADLINE));
    }
    ASSERT_TRUE(run.openPauseMenu());
    ASSERT_TRUE(run.leaveFlight());
    ASSERT_TRUE(run.openExitPicture());
    const std::optional<int> status = run.program->waitForEnd(START_DEADLINE);
    EXPECT_TRUE(endedNormally(status)) << "wait status " << status.value_or(-1);
    EXPECT_EQ(run.said(), "");
    EXPECT_TRUE(run.savedSettingsAreThisRuns());
}

// The help viewer the simulator starts outlives it, but neither keeps it
// running nor keeps its one-copy lock.
TEST(ShippedSimulator, HelpViewerNeitherKeepsItRunningNorHoldsItsLock)
{
    PrivateXServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb could not be started";
    SimulatorSession run("shipped_help");
    const fs::path viewerDir = run.home.dir / "viewer", viewerPid = run.home.dir / "viewer.pid";
    fs::create_directories(viewerDir);
    writeText(viewerDir / "xdg-open",
              "#!/bin/sh\necho $$ > \"" + viewerPid.string() + ".new\"\nmv \"" + viewerPid.string() + ".new\" \"" +
                  viewerPid.string() + "\"\nexec sleep 600\n");
    fs::permissions(viewerDir / "xdg-open", fs::perms::owner_all);
    run.extraEnvironment = {"PATH=" + viewerDir.string() + ":" + std::getenv("PATH")};
    run.seedSettings();
    ASSERT_TRUE(run.start(server.display())) << run.said();
    ASSERT_TRUE(run.openHelp([&] { return fs::exists(viewerPid); })) << run.said();
    const pid_t viewer = std::stoi(readText(viewerPid));

    const fs::path lockFile = run.home.dir / "runtime" / "volantrix.lock";
    std::error_code error;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(viewer) + "/fd", error))
        EXPECT_NE(fs::read_symlink(fd.path(), error), lockFile) << "the viewer holds the lock file open";

    run.program->signal(SIGTERM);
    EXPECT_TRUE(run.program->waitForEnd(2s)) << "the viewer kept it running";
    EXPECT_EQ(::kill(viewer, 0), 0) << "the viewer went with it";
    EXPECT_TRUE(run.savedSettingsAreThisRuns());
    EXPECT_TRUE(run.start(server.display())) << "refused while the viewer runs: " << run.said();
    run.program->signal(SIGTERM);
    EXPECT_TRUE(run.program->waitForEnd(2s));
    run.client.reset();
    ::kill(viewer, SIGKILL);
}

// The setup dialog: focus starts on "Close without saving"; Tab moves it to
// "Save and close".
class ShippedSetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(server.display().empty()) << "Xvfb could not be started";
        RegistryStore store;
        store.load(home.settings().string());
        Settings stored;
        stored.sound.soundFxVolume = MARKER_FX_VOLUME;
        // Beyond every mode of the server: the dialog shows the first.
        stored.general.resolution = 999;
        ASSERT_TRUE(stored.saveSettings(store));
        before = readText(home.settings());
    }

    // Runs the dialog, presses the keys, and returns how it ended.
    std::optional<int> runWithKeys(const std::vector<KeySym>& keys)
    {
        XClient client(server.display());
        ChildProcess setup;
        std::vector<std::string> environment = home.environment(server.display());
        // The toolkit keeps process-wide caches that the leak check would report.
        environment.push_back("ASAN_OPTIONS=detect_leaks=0");
        if (!client.connected() || !setup.start({builtProgram("volantrix-setup").string()}, environment, home.output()))
            return std::nullopt;
        const ::Window window = client.waitForWindow("Volantrix Setup", START_DEADLINE);
        if (!window)
            return std::nullopt;
        client.focus(window);
        for (KeySym key : keys)
            client.pressKeyUntil(key, [] { return true; }, START_DEADLINE);
        return setup.waitForEnd(START_DEADLINE);
    }

    PrivateXServer server;
    ScratchHome home{"shipped_setup"};
    std::string before;
};

TEST_F(ShippedSetup, CloseWithoutSavingLeavesTheFileAlone)
{
    EXPECT_TRUE(endedNormally(runWithKeys({XK_Return})));
    EXPECT_EQ(readText(home.output()), "");
    EXPECT_EQ(readText(home.settings()), before);
}

TEST_F(ShippedSetup, SaveWritesTheModeAndKeepsTheRest)
{
    EXPECT_TRUE(endedNormally(runWithKeys({XK_Tab, XK_Return})));
    EXPECT_EQ(readText(home.output()), "");
    RegistryStore store;
    ASSERT_TRUE(store.load(home.settings().string()));
    Settings saved;
    ASSERT_TRUE(saved.loadSettings(store));
    EXPECT_EQ(saved.general.resolution, 0);
    EXPECT_TRUE(saved.general.windowed);
    EXPECT_EQ(saved.sound.soundFxVolume, MARKER_FX_VOLUME);
}

} // namespace
} // namespace vx::test
