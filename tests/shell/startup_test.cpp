/*
 * Runs the program's whole start and shut-down through runSimulator and checks the traces it
 * leaves: exit status, message boxes, standard error, screens run and the settings file. The
 * Startup fixture builds a throwaway folder with content, languages and a settings path, points
 * the environment at it, and fills a StartupConfig whose callbacks count or record instead of
 * showing anything. A test typically stores values in the settings file, runs the simulator, then
 * reads the file back through a fresh store. Globals such as settings and graphicsDevice are
 * shared with the code under test, so values that shut-down clears are captured inside the
 * firstScreen callback. The last two tests call formatError and findInstallDir directly.
 */
#include "host/registry/RegistryStore.h"
#include "host/window/InstanceLock.h"
#include "host/window/MessageBox.h"
#include "platform/GraphicsDevice.h"
#include "shell/Globals.h"
#include "shell/Language.h"
#include "shell/RegistryKey.h"
#include "shell/Screen.h"
#include "shell/Settings.h"
#include "shell/Startup.h"

#include "support/file_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <deque>
#include <filesystem>
#include <fstream>

namespace vx {
namespace {

namespace fs = std::filesystem;
using test::readText;
using test::writeText;

// A screen that ends by itself: load() counts the run and the first pollInput() sets done, so
// runSimulator returns without any user input.
class OneFrameScreen : public Screen {
public:
    explicit OneFrameScreen(int& runs) : runs_(runs) {}
    int load() override
    {
        ++runs_;
        return 0;
    }
    void pollInput() override { done = 1; }

private:
    // Refers to a counter owned by the fixture, because the screen itself is handed over to
    // runSimulator and cannot be asked afterwards.
    int& runs_;
};

// Kept apart from RestoringScreen so that the results outlive the screen, which runSimulator
// receives as a unique_ptr.
struct RestoreRecord {
    int loads = 0, frames = 0;
    bool ready = true;
    std::vector<GraphicsDevice*> devices;
};

// Asks for one device restore in its first frame and records the devices it saw.
class RestoringScreen : public Screen {
public:
    explicit RestoringScreen(RestoreRecord& record) : r_(record) {}
    int load() override
    {
        ++r_.loads;
        r_.devices.push_back(graphicsDevice);
        // Accumulates with "and": one load without ready graphics leaves the flag false, even if a
        // later load is fine.
        r_.ready = r_.ready && graphicsReady();
        return 0;
    }
    void render() override
    {
        // Frame 1 asks for the restore and frame 2 ends the screen, so a working restore gives two
        // frames and two loads.
        if (++r_.frames == 1)
            restoreRequested = 1;
        else
            done = 1;
    }

private:
    RestoreRecord& r_;
};

// Gives each test its own content tree, settings path and recorders. Members start fresh for each
// test, but the environment, working folder, message box handler and registry store belong to the
// process and are handled in SetUp and TearDown.
class Startup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run side by side apart; the removal below
        // clears what an aborted run with the same id left behind.
        dir = fs::temp_directory_path() / ("vx_startup_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        content = dir / "content";
        // The start depends on this layout: without models/Trainer it ends early with message page
        // 217, as EarlyFailureSavesNothing shows.
        for (const char* d : {"models/Trainer", "landscapes/3d/Field", "landscapes/photo/Park", "languages", "bin"})
            fs::create_directories(content / d);
        writeLanguage("English", "Volantrix Test");
        writeLanguage("Deutsch", "Volantrix Deutsch");
        // Only the path is set here. No file exists until store() or a run writes one, so a test
        // can check that a refused start created nothing.
        settingsFile = dir / "settings.reg";
        ::setenv("VOLANTRIX_SETTINGS", settingsFile.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        // No sound backend: every start sees the sound set-up fail.
        ::setenv("ALSOFT_DRIVERS", "none-such", 1);
        // TearDown goes back to this folder before it deletes dir, so the process is not left
        // standing in a removed folder.
        before = fs::current_path();
        // Answers boxes without a user: queued answers are used front to back, and an empty queue
        // gives OK. The request is recorded first, so boxes holds them in the order shown.
        setMessageBoxHandler([this](const MessageBoxRequest& r) {
            boxes.push_back(r);
            if (answers.empty())
                return int(ANSWER_OK);
            int a = answers.front();
            answers.pop_front();
            return a;
        });
        // No executable is created; the path alone leads to the content folder, since bin and
        // content lie side by side.
        config.executablePath = (dir / "bin" / "volantrix").string();
        config.firstScreen = [this] { return std::make_unique<OneFrameScreen>(firstRuns); };
        config.exitScreen = [this] { return std::make_unique<OneFrameScreen>(exitRuns); };
        config.messagePage = [this](int n) { pages.push_back(n); };
    }
    void TearDown() override
    {
        // The handler captures this, so it must be gone before the fixture is destroyed.
        setMessageBoxHandler(nullptr);
        fs::current_path(before);
        ::unsetenv("VOLANTRIX_SETTINGS");
        ::unsetenv("ALSOFT_DRIVERS");
        // Drops the process-wide store so that values of this test do not reach the next one.
        resetRegistryStore();
        fs::remove_all(dir);
    }
    // Text 0 is the title and text n reads "text n" up to 364, so a box showing "text 229" proves
    // which index was looked up. The differing titles tell which language was loaded.
    void writeLanguage(const std::string& name, const std::string& title)
    {
        std::string texts = "\"" + title + "\"";
        for (int n = 1; n <= 364; ++n)
            texts += " \"text " + std::to_string(n) + "\"";
        std::ofstream(content / "languages" / (name + ".lng")) << texts;
    }
    // Stores values before the start, as an earlier run or the setup program would.
    void store(const std::function<void(RegistryKey&)>& write, const char* group = "General")
    {
        // Loads the existing file first, so a second call adds to the earlier values instead of
        // replacing the file. The values are on disk when store() returns, as the tests that read
        // the file straight afterwards rely on.
        RegistryStore s;
        s.load(settingsFile.string());
        RegistryKey key(s);
        key.setRoot(REGISTRY_LOCAL_MACHINE);
        // A failed ASSERT returns from store() only, which is why store() returns void; the
        // calling test still goes on, marked as failed.
        ASSERT_TRUE(key.openKey(std::string(SETTINGS_KEY) + group));
        write(key);
    }
    // Reads through a new store and a new Settings object, so the result shows what is in the file
    // and not what the global settings still hold in memory.
    Settings saved()
    {
        RegistryStore s;
        s.load(settingsFile.string());
        Settings loaded;
        loaded.loadSettings(s);
        return loaded;
    }
    // What the run said on standard error.
    std::string runSaying()
    {
        ::testing::internal::CaptureStderr();
        // EXPECT and not ASSERT: the function returns a value, and the capture begun above must be
        // ended even when the status is wrong.
        EXPECT_EQ(runSimulator(config), 0);
        return ::testing::internal::GetCapturedStderr();
    }
    bool boxWithText(const std::string& part) const
    {
        for (const MessageBoxRequest& b : boxes)
            if (b.text.find(part) != std::string::npos)
                return true;
        return false;
    }

    fs::path dir, content, settingsFile, before;
    StartupConfig config;
    int firstRuns = 0, exitRuns = 0;
    std::vector<int> pages;
    std::vector<MessageBoxRequest> boxes;
    // Answers left over stay queued for a later run in the same test.
    std::deque<int> answers;
};

TEST_F(Startup, NormalRunSavesWhatTheNextStartReads)
{
    EXPECT_EQ(runSimulator(config), 0);
    EXPECT_EQ(firstRuns, 1);
    EXPECT_EQ(exitRuns, 1);
    // Both sides are made canonical, so a symbolic link in the temporary path does not make equal
    // folders look different.
    EXPECT_EQ(fs::canonical(installDir), fs::canonical(content));
    Settings first = saved();
    EXPECT_GT(first.general.windowW, 0);
    EXPECT_GT(first.general.windowH, 0);
    EXPECT_TRUE(first.general.windowed);
    EXPECT_EQ(first.general.installDir, ""); // never written
    // Every box is captioned with text 0 of the language file.
    for (const MessageBoxRequest& b : boxes)
        EXPECT_EQ(b.caption, "Volantrix Test");
    // The sound set-up failed: a warning with the code; the stored choice
    // stays for a start that finds the device.
    EXPECT_TRUE(boxWithText("text 229 \n\nError #:"));
    EXPECT_TRUE(first.sound.enabled);

    // Changes the file that the first run saved. This rectangle fits the display, so the second
    // run must keep its size rather than fall back to the default.
    store([](RegistryKey& key) {
        key.writeInt("Window X", 40);
        key.writeInt("Window Y", 30);
        key.writeInt("Window W", 640);
        key.writeInt("Window H", 480);
    });
    EXPECT_EQ(runSimulator(config), 0);
    Settings second = saved();
    EXPECT_EQ(second.general.windowW, 640);
    EXPECT_EQ(second.general.windowH, 480);
}

TEST_F(Startup, FirstScreenRunsOnARealDeviceThatRestores)
{
    RestoreRecord record;
    int maxTexture = 0;
    // Called inside runSimulator while the device exists; the limit is copied out because the
    // device is gone once the run returns.
    config.firstScreen = [&] {
        maxTexture = int(graphicsDevice->deviceCaps()->maxTextureWidth);
        return std::make_unique<RestoringScreen>(record);
    };
    EXPECT_EQ(runSimulator(config), 0);
    EXPECT_EQ(record.loads, 2);
    EXPECT_EQ(record.frames, 2);
    EXPECT_TRUE(record.ready);
    // ASSERT, because the next line indexes the second element. That one is only checked for null,
    // so the restore may reuse the device object or make another.
    ASSERT_EQ(record.devices.size(), 2u);
    EXPECT_NE(record.devices[1], nullptr);
    EXPECT_GE(maxTexture, 1024);
    EXPECT_EQ(graphicsDevice, nullptr); // deleted at shut-down
}

// Holds the lock under the program's own name, so the run must leave with status 0 before it shows
// a screen or box or writes settings. The same start after release() shows that the lock alone
// stopped it.
TEST_F(Startup, SecondInstanceLeavesAtOnce)
{
    InstanceLock other;
    ASSERT_TRUE(other.acquire(INSTANCE_LOCK_NAME));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runSimulator(config), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "volantrix: Volantrix is already running\n");
    EXPECT_EQ(firstRuns, 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(fs::exists(settingsFile));
    other.release();
    EXPECT_EQ(runSimulator(config), 0);
    EXPECT_EQ(firstRuns, 1);
}

// Resolution -1 names no display mode. The start must still reach the first screen, and the window
// it fell back to is what gets saved.
TEST_F(Startup, FullScreenWithoutAModeFallsBackToAWindow)
{
    store([](RegistryKey& key) {
        key.writeBool("Windowed", false);
        key.writeInt("Resolution", -1);
    });
    EXPECT_EQ(runSimulator(config), 0);
    EXPECT_EQ(firstRuns, 1);
    Settings s = saved();
    EXPECT_TRUE(s.general.windowed);
    EXPECT_GT(s.general.windowW, 0);
}

TEST_F(Startup, FullScreenStartShowsTheWindowCursorOnTheDevice)
{
    store([](RegistryKey& key) {
        key.writeBool("Windowed", false);
        key.writeInt("Resolution", 0);
    });
    uint32_t cursorWidth = 0, cursorHeight = 0;
    // Starts as true so that the check below fails if the callback never runs. Mode, device and
    // cursor are read during the run because shut-down deletes the device.
    bool windowed = true;
    config.firstScreen = [&] {
        windowed = settings.general.windowed;
        if (graphicsDevice && graphicsDevice->device())
            graphicsDevice->device()->cursorSize(cursorWidth, cursorHeight);
        return std::make_unique<OneFrameScreen>(firstRuns);
    };
    EXPECT_EQ(runSimulator(config), 0);
    EXPECT_FALSE(windowed) << "the headless display lists a mode 0";
    EXPECT_GT(cursorWidth, 0u);
    EXPECT_GT(cursorHeight, 0u);
}

TEST_F(Startup, EarlyFailureSavesNothing)
{
    fs::remove_all(content / "models" / "Trainer");
    EXPECT_EQ(runSimulator(config), 1);
    // Compares the whole list, so page 217 must be shown exactly once and no other page with it.
    EXPECT_EQ(pages, std::vector<int>{217});
    EXPECT_EQ(firstRuns, 0);
    EXPECT_FALSE(fs::exists(settingsFile));
}

TEST_F(Startup, MissingControllerAsksAbortRetryIgnore)
{
    store([](RegistryKey& key) { key.writeBool("First Use", false); });
    store([](RegistryKey& key) { key.writeInt("Controller", 13); }, "Single Pilot");
    std::string before = [&] {
        std::ifstream in(settingsFile);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // Retry makes the start look again and find the controller still missing, so it asks a second
    // time; Abort then ends it with status 1. Hence two questions.
    answers = {ANSWER_RETRY, ANSWER_ABORT};
    EXPECT_EQ(runSimulator(config), 1);
    EXPECT_EQ(firstRuns, 0);
    int asked = 0;
    // Filters by button set, since other boxes may be recorded in the same run.
    for (const MessageBoxRequest& b : boxes)
        if (b.buttons == BUTTONS_ABORT_RETRY_IGNORE) {
            ++asked;
            EXPECT_EQ(b.text, "text 364");
        }
    EXPECT_EQ(asked, 2);
    std::ifstream in(settingsFile);
    // An aborted start must leave the file byte for byte as it was.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);

    boxes.clear();
    answers = {ANSWER_IGNORE};
    EXPECT_EQ(runSimulator(config), 0);
    EXPECT_EQ(firstRuns, 1);
    // The controller beyond the attached ones is clamped to the keyboard.
    EXPECT_EQ(saved().singlePilot.controller, 0);
}

TEST_F(Startup, StoredLanguageMustBeAListedLanguage)
{
    // Lies where "../../evil" leads from content/languages, so a start that built a path straight
    // from the stored name would find a real file. Only names from the folder's listing may count.
    std::ofstream(dir / "evil.lng") << "\"Stolen\"";
    for (const char* stored : {"../../evil", "Missing"}) {
        store([&](RegistryKey& key) { key.writeString("Language", stored); });
        EXPECT_EQ(runSimulator(config), 0) << stored;
        EXPECT_EQ(saved().general.language, "Deutsch") << stored; // the first in sorted order
    }
    // Differs from the file name in case only. The English title in the caption shows that it
    // matched, as the fallback would have given the Deutsch one.
    store([](RegistryKey& key) { key.writeString("Language", "english"); });
    boxes.clear();
    EXPECT_EQ(runSimulator(config), 0);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].caption, "Volantrix Test");
}

TEST_F(Startup, RectangleTheDisplaysCannotShowGetsTheDefaultGeometry)
{
    const struct {
        int x, y, w, h;
    } stored[] = {
        {100000, 100000, 640, 480}, // off every display
        {40, 30, 100000, 480},      // wider than every display
        {40, 30, 640, 2143289344},  // the bits of a float NaN read as a height
    };
    for (const auto& r : stored) {
        // All four values are written in each round, so nothing saved by the previous round takes
        // part.
        store([&](RegistryKey& key) {
            key.writeInt("Window X", r.x);
            key.writeInt("Window Y", r.y);
            key.writeInt("Window W", r.w);
            key.writeInt("Window H", r.h);
        });
        EXPECT_EQ(runSimulator(config), 0) << r.w << "x" << r.h;
        Settings s = saved();
        EXPECT_GT(s.general.windowW, 0);
        EXPECT_LT(s.general.windowW, 100000);
        EXPECT_LT(s.general.windowH, 100000);
        EXPECT_LT(s.general.windowX, 100000);
        // The next start opens its window too.
        EXPECT_EQ(runSimulator(config), 0);
    }
    // Two runs for each of the three rectangles make six, so no start was refused.
    EXPECT_EQ(firstRuns, 2 * int(std::size(stored)));
}

TEST_F(Startup, LanguageWithoutTextsIsRefusedLikeAMissingOne)
{
    // The file is still listed but holds no quoted text, so the start must pass on to Deutsch,
    // whose title then captions the boxes.
    std::ofstream(content / "languages" / "English.lng", std::ios::trunc) << "no quoted text at all";
    store([](RegistryKey& key) { key.writeString("Language", "English"); });
    EXPECT_EQ(runSimulator(config), 0);
    EXPECT_EQ(saved().general.language, "Deutsch");
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].caption, "Volantrix Deutsch");

    // Truncated and left empty: now neither listed language has texts, and the start must fail
    // without touching the settings saved by the run above.
    std::ofstream(content / "languages" / "Deutsch.lng", std::ios::trunc);
    const std::string before = [&] {
        std::ifstream in(settingsFile);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // Back to zero because the run above already counted one.
    firstRuns = 0;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runSimulator(config), 1);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("no language file"), std::string::npos) << said;
    EXPECT_EQ(firstRuns, 0);
    std::ifstream in(settingsFile);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
}

TEST_F(Startup, FailedLoadOfTheFirstScreenIsShownAndEndsWithStatusOne)
{
    class FailingScreen : public Screen {
    public:
        // Any non-zero result is a failed load. As a signed 32-bit number 0x8876086C is 2289436780
        // - 4294967296 = -2005530516, the code expected in the box.
        int load() override { return int(0x8876086Cu); }
    };
    config.firstScreen = [] { return std::make_unique<FailingScreen>(); };
    EXPECT_EQ(runSimulator(config), 1);
    EXPECT_TRUE(boxWithText("The main menu cannot be shown"));
    EXPECT_TRUE(boxWithText("Error #:  -2005530516   \"GFXERR_INVALIDCALL\""));
    EXPECT_EQ(exitRuns, 0);
    EXPECT_FALSE(fs::exists(settingsFile));
}

// A foreign version number makes the start set the file aside under ".bad" with unchanged bytes
// and use none of its values, so the stored width of 640 must not come back.
TEST_F(Startup, SettingsOfAnotherVersionAreKeptAndSaid)
{
    store([](RegistryKey& key) {
        key.writeInt("Version", 99);
        key.writeInt("Window W", 640);
    });
    const std::string before = readText(settingsFile);
    const std::string said = runSaying();
    EXPECT_NE(said.find("of another version; they are kept as " + settingsFile.string() + ".bad"), std::string::npos)
        << said;
    EXPECT_EQ(readText(settingsFile.string() + ".bad"), before);
    EXPECT_NE(saved().general.windowW, 640);
}

TEST_F(Startup, SettingsThatCannotBeReadAreNeitherUsedNorSavedOver)
{
    // A path through a plain file can be neither read nor written, even by root.
    std::ofstream(dir / "plain") << "not a folder";
    const fs::path unreachable = dir / "plain" / "settings.reg";
    ::setenv("VOLANTRIX_SETTINGS", unreachable.c_str(), 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runSimulator(config), 0);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("the settings in " + unreachable.string() + " could not be read"), std::string::npos) << said;
    // The run already reported the file as unreadable, so it must not try to save at exit and
    // complain again.
    EXPECT_EQ(said.find("could not be saved"), std::string::npos) << "said once: " << said;
    // First and last match at the same position means that the message occurs exactly once.
    EXPECT_EQ(said.find("could not be read"), said.rfind("could not be read")) << "said once: " << said;
    EXPECT_EQ(firstRuns, 1);
}

TEST_F(Startup, MalformedLinesAreSaidAndTheOtherValuesUsed)
{
    store([](RegistryKey& key) {
        key.writeInt("Window W", 640);
        key.writeInt("Window H", 480);
        key.writeString("Language", "Deutsch");
    });
    std::string text = readText(settingsFile);
    const size_t at = text.find("\"Window W\"");
    ASSERT_NE(at, std::string::npos);
    text.insert(at, "\"Strength\"=dword:3\nnoise\n");
    const size_t line = size_t(std::count(text.begin(), text.begin() + long(at), '\n')) + 1;
    writeText(settingsFile, text);
    const std::string said = runSaying();
    const std::string lines = std::to_string(line) + " and " + std::to_string(line + 1);
    EXPECT_NE(said.find("the settings in " + settingsFile.string() + " are damaged: lines " + lines +
                        " are skipped, the file is kept as " + settingsFile.string() +
                        ".bad and the other values are used"),
              std::string::npos)
        << said;
    // The kept copy must include the damaged lines, not just the values that could be read.
    EXPECT_EQ(readText(settingsFile.string() + ".bad"), text);
    EXPECT_EQ(saved().general.language, "Deutsch");
}

TEST_F(Startup, ReadOnlySettingsAreUsedNotSavedOverAndSaidOnce)
{
    store([](RegistryKey& key) { key.writeString("Language", "Deutsch"); });
    fs::permissions(settingsFile, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string before = readText(settingsFile);
    const std::string said = runSaying();
    const std::string readOnly = "the settings in " + settingsFile.string() + " are read-only";
    EXPECT_NE(said.find(readOnly), std::string::npos) << said;
    EXPECT_EQ(said.find(readOnly), said.rfind(readOnly)) << "said once: " << said;
    EXPECT_EQ(said.find("could not be saved"), std::string::npos) << said;
    // Looks at the global settings, because this run saves nothing that could show which language
    // it used.
    EXPECT_EQ(settings.general.language, "Deutsch");
    EXPECT_EQ(readText(settingsFile), before);
}

TEST_F(Startup, FailedSaveAtExitIsSaid)
{
    const fs::path folder = dir / "config", file = folder / "settings.reg";
    ::setenv("VOLANTRIX_SETTINGS", file.c_str(), 1);
    // While the program runs, its settings folder turns into a plain file.
    config.firstScreen = [&] {
        // Runs after the settings were read and before they are saved at exit, so only the save
        // meets the plain file. The failure is reported, yet the status stays 0.
        fs::remove_all(folder);
        std::ofstream(folder) << "in the way";
        return std::make_unique<OneFrameScreen>(firstRuns);
    };
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runSimulator(config), 0);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("volantrix: the settings could not be saved to " + file.string() + ": Not a directory"),
              std::string::npos)
        << said;
}

TEST(FormatError, BoundedAndSafeWithoutAText)
{
    formatError("Oops", int32_t(0x8876086Cu));
    EXPECT_STREQ(textBuffer, "Oops \n\nError #:  -2005530516   \"GFXERR_INVALIDCALL\"");
    // A null text counts as empty, which leaves the separator at the start of the result.
    formatError(nullptr, 0);
    EXPECT_STREQ(textBuffer, " \n\nError #:  0   \"RESULT_OK\"");
    std::string huge(5000, 'x');
    formatError(huge.c_str(), 1);
    // 5000 characters overfill the buffer; the result is cut to leave one byte for the terminating
    // zero.
    EXPECT_EQ(std::string(textBuffer).size(), TEXT_BUFFER_SIZE - 1);
}

// The second argument is the executable's path and the first an explicit folder. A bin folder
// leads to content beside it or to share/volantrix beside it; with neither there, the explicit
// folder is returned as given if it exists, else an empty string.
TEST(InstallDir, FoundBesideTheExecutable)
{
    fs::path root = fs::temp_directory_path() / ("vx_install_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "build" / "content" / "languages");
    fs::create_directories(root / "usr" / "share" / "volantrix" / "languages");
    fs::create_directories(root / "elsewhere" / "languages");
    EXPECT_EQ(fs::path(findInstallDir("", (root / "build" / "bin" / "volantrix").string())), fs::canonical(root / "build" / "content"));
    EXPECT_EQ(fs::path(findInstallDir("", (root / "usr" / "bin" / "volantrix").string())),
              fs::canonical(root / "usr" / "share" / "volantrix"));
    EXPECT_EQ(findInstallDir((root / "elsewhere").string(), "/nowhere/bin/volantrix"), (root / "elsewhere").string());
    EXPECT_EQ(findInstallDir((root / "none").string(), "/nowhere/bin/volantrix"), "");
    fs::remove_all(root);
}

} // namespace
} // namespace vx
