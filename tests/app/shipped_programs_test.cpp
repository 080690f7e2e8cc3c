// The built programs started as a user starts them, on an X server of their
// own, and driven with synthetic input: the simulator from its main menu into
// a flight, through the pause menu and every option page it opens, and out
// through the exit picture; the setup program's two buttons. Each ends by
// itself with status 0, says nothing, and leaves a whole settings file.
#include "simulator_session.h"

#include <gtest/gtest.h>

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
        // Escape leaves the page and the pause menu: back in the flight (the
        // aircraft page loads it afresh).
        ASSERT_TRUE(run.client->pressKeyUntil(
            XK_Escape, [&] { return !resembles(run.capture(), run.pausePicture, 0.5); }, START_DEADLINE));
        ASSERT_TRUE(run.waitForFlight()) << run.said();
    }

    ASSERT_TRUE(run.openPauseMenu());
    ASSERT_TRUE(run.leaveFlight());
    ASSERT_TRUE(run.openExitPicture());
    const std::optional<int> status = run.program->waitForEnd(START_DEADLINE);
    EXPECT_TRUE(endedNormally(status)) << "wait status " << status.value_or(-1);
    EXPECT_EQ(run.said(), "");
    EXPECT_TRUE(run.savedSettingsAreThisRuns());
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
