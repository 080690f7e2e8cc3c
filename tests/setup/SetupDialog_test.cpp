/*
 * Tests the set-up dialog's logic without any window: stored values into the dialog, choices back
 * into the settings file, and the language texts and mode names it shows. The usual path is a
 * RegistryStore that loads the file, a SetupDialog built on that store, loadDisplaySettings() with
 * a mode list, the on...() handlers as the user's clicks, and saveDisplaySettings(). Results are
 * read from disk through fresh stores, so that what is checked is the file and not the dialog's
 * memory. The fixture's tests share one settings path in a folder that is emptied for each of
 * them.
 */
#include "setup/SetupDialog.h"

#include "host/registry/RegistryStore.h"
#include "host/window/InstanceLock.h"
#include "shell/RegistryKey.h"
#include "shell/Settings.h"
#include "shell/Startup.h"

#include "support/file_text.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace vx {
namespace {

namespace fs = std::filesystem;
using test::readText;

// Splits at line feeds and drops them. A last line without one still counts, and a final line feed
// adds no empty line.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The settings file as the simulator reads it at its start.
bool readAsTheSimulator(const fs::path& file, Settings& read)
{
    // A new store each time, so the values can come only from the file. False covers both a file
    // that does not load and settings that are not accepted.
    RegistryStore store;
    return store.load(file.string()) && read.loadSettings(store);
}

// Two usable modes around one the simulator cannot use.
std::vector<SetupMode> threeModes()
{
    // Index 1 exists but cannot be chosen and index 3 is the first one past the end; the tests
    // below depend on both.
    return {{"640 x 480 x 32, 60 Hz", true}, {"", false}, {"800 x 600 x 16", true}};
}

// Gives each test an empty folder and a settings path in it. The process id in the name keeps test
// programs that run at the same time apart.
class Setup : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("vx_setup_" + std::to_string(::getpid()));
        // A run that ended before TearDown may have left a folder with the same process id.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Only the path is set here; the file does not exist until a test writes it.
        file = dir / "settings.reg";
        ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Values as the simulator stores them.
    void store(const std::function<void(RegistryKey&)>& write)
    {
        // The present file is loaded first, so values already in it are kept and a second call
        // adds to the first. A test that wants only its own values removes the file before.
        RegistryStore s;
        s.load(file.string());
        RegistryKey key(s);
        key.setRoot(REGISTRY_LOCAL_MACHINE);
        // ASSERT returns from the function it stands in, so this helper has to return void.
        ASSERT_TRUE(key.openKey(std::string(SETTINGS_KEY) + "General"));
        write(key);
    }

    fs::path dir, file;
};

// Every row is one settings file and the dialog state it has to lead to. Whatever cannot be used
// falls back to mode 0, a window and no immediate mode.
TEST_F(Setup, StoredValuesOpenTheDialog)
{
    const struct {
        const char* name;
        std::function<void(RegistryKey&)> write;
        int resolution;
        bool fullScreen, immediate;
    } cases[] = {
        {"no values", [](RegistryKey&) {}, 0, false, false},
        {"full screen at mode 2 without waiting",
         [](RegistryKey& k) {
             // The file stores the opposite of the dialog's flag: Windowed false opens with the
             // full-screen box set.
             k.writeInt("Resolution", 2);
             k.writeBool("Windowed", false);
             k.writeBool("Immediate Mode", true);
         },
         2, true, true},
        {"a window", [](RegistryKey& k) { k.writeBool("Windowed", true); }, 0, false, false},
        {"a mode past the list", [](RegistryKey& k) { k.writeInt("Resolution", 3); }, 0, false, false},
        {"the simulator's default -1", [](RegistryKey& k) { k.writeInt("Resolution", -1); }, 0, false, false},
        {"a mode that cannot be chosen", [](RegistryKey& k) { k.writeInt("Resolution", 1); }, 0, false, false},
        {"values of the wrong type",
         [](RegistryKey& k) {
             // The contents would make sense, 2 as a mode and 0 as not windowed, but the types are
             // wrong: a string where a number belongs and a number where a bool belongs. Neither
             // may be converted.
             k.writeString("Resolution", "2");
             k.writeInt("Windowed", 0);
         },
         0, false, false},
    };
    for (const auto& c : cases) {
        // store() merges into what is there, so without this the full-screen row would leak into
        // the rows after it.
        fs::remove(file);
        store(c.write);
        RegistryStore s;
        s.load(file.string());
        SetupDialog dialog(s);
        dialog.loadDisplaySettings(threeModes());
        EXPECT_EQ(dialog.resolutionIndex, c.resolution) << c.name;
        EXPECT_EQ(dialog.fullScreen, c.fullScreen) << c.name;
        EXPECT_EQ(dialog.immediateMode, c.immediate) << c.name;
        // The mode list and the presentation box follow the full-screen box.
        EXPECT_EQ(dialog.fullScreenControlsEnabled(), c.fullScreen) << c.name;
    }
}

TEST_F(Setup, EntriesThatCannotBeChosenKeepTheChoice)
{
    RegistryStore s;
    s.load(file.string());
    SetupDialog dialog(s);
    dialog.loadDisplaySettings(threeModes());
    ASSERT_EQ(dialog.modes().size(), 3u);
    // Mode 2 is chosen first because it differs from the default 0; a refused entry that reset the
    // choice would otherwise go unnoticed.
    dialog.onResolutionChanged(2);
    EXPECT_EQ(dialog.resolutionIndex, 2);
    // One entry that cannot be chosen, one past the end and one before the start, the value a list
    // gives when nothing is selected.
    for (int index : {1, 3, -1}) {
        dialog.onResolutionChanged(index);
        EXPECT_EQ(dialog.resolutionIndex, 2) << index;
    }
    dialog.onFullScreenClicked(true);
    EXPECT_TRUE(dialog.fullScreenControlsEnabled());
    dialog.onFullScreenClicked(false);
    EXPECT_FALSE(dialog.fullScreenControlsEnabled());
}

TEST_F(Setup, SaveChangesTheThreeValuesAndNothingElse)
{
    const std::string golden = readText(fs::path(VOLANTRIX_TEST_DATA) / "settings" / "defaults.reg");
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded. Binary mode keeps the line ends as they are in the test data.
    std::ofstream(file, std::ios::binary) << golden;
    RegistryStore s;
    ASSERT_TRUE(s.load(file.string()));
    SetupDialog dialog(s);
    dialog.loadDisplaySettings(threeModes());
    EXPECT_EQ(dialog.resolutionIndex, 0) << "the stored -1 is no mode";
    dialog.onFullScreenClicked(true);
    dialog.onResolutionChanged(2);
    dialog.onImmediateModeClicked(true);
    ASSERT_EQ(dialog.saveDisplaySettings(), SetupSaveResult::SAVED);

    const std::vector<std::string> before = lines(golden), after = lines(readText(file));
    // Equal line counts are required first, because the loop uses one index for both lists.
    ASSERT_EQ(after.size(), before.size());
    std::vector<std::string> changed;
    for (size_t i = 0; i < after.size(); ++i)
        if (after[i] != before[i])
            changed.push_back(after[i]);
    // The lines appear in file order, not in the order of the clicks. A number is written as eight
    // hex digits and a bool as one byte, so full screen shows up as Windowed 00.
    EXPECT_EQ(changed, (std::vector<std::string>{"\"Resolution\"=dword:00000002", "\"Windowed\"=hex:00",
                                                 "\"Immediate Mode\"=hex:01"}));
    // The simulator reads what was saved.
    Settings read;
    ASSERT_TRUE(readAsTheSimulator(file, read));
    EXPECT_FALSE(read.general.windowed);
    EXPECT_EQ(read.general.resolution, 2);
    EXPECT_TRUE(read.general.immediateMode);
}

TEST_F(Setup, NothingIsSavedWhileTheSimulatorRuns)
{
    // Gives the file some contents, so that the comparison after the refused save has something to
    // compare.
    store([](RegistryKey& k) { k.writeInt("Resolution", 0); });
    const std::string before = readText(file);
    // This process stands in for the running simulator by holding the lock of the same name.
    InstanceLock simulator;
    ASSERT_TRUE(simulator.acquire(INSTANCE_LOCK_NAME));
    RegistryStore s;
    s.load(file.string());
    SetupDialog dialog(s);
    dialog.loadDisplaySettings(threeModes());
    dialog.onFullScreenClicked(true);
    EXPECT_EQ(dialog.saveDisplaySettings(), SetupSaveResult::SIMULATOR_RUNNING);
    EXPECT_EQ(readText(file), before);
    simulator.release();
    // The refusal leaves the dialog usable: the same object, with the same choices, saves once the
    // lock is free.
    EXPECT_EQ(dialog.saveDisplaySettings(), SetupSaveResult::SAVED);
    EXPECT_NE(readText(file), before);
}

// Files beside the settings file that the store kept as bad copies.
std::vector<std::string> badCopies(const fs::path& dir)
{
    // The name is matched by its beginning, so copies with a longer ending are found too. The
    // order of a directory listing is unspecified, which matters as soon as a test expects more
    // than one copy.
    std::vector<std::string> texts;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        if (e.path().filename().string().starts_with("settings.reg.bad"))
            texts.push_back(readText(e.path()));
    return texts;
}

// The dialog's store is older than the file by the time Save is pressed. Saving must therefore
// merge the three display values into the file as it is now, not write back what was loaded when
// the window opened.
TEST_F(Setup, SaveKeepsWhatTheSimulatorSavedMeanwhile)
{
    // The window opens on the file (or on none), the simulator runs, changes
    // its settings and saves them at its end, then the user presses Save.
    for (bool fileAtStart : {true, false}) {
        const char* name = fileAtStart ? "a file at the start" : "no file at the start";
        fs::remove(file);
        if (fileAtStart) {
            RegistryStore first;
            first.load(file.string());
            Settings earlier;
            // These values differ from the later ones (640 against 1100, strength 5 against 9), so
            // an old value written back would show.
            earlier.general.windowW = 640;
            earlier.general.windowH = 480;
            earlier.wind.strength = 5;
            ASSERT_TRUE(earlier.saveSettings(first));
        }
        // The dialog's view of the file is fixed here, before the simulator writes.
        RegistryStore opened;
        opened.load(file.string());
        SetupDialog dialog(opened);
        dialog.loadDisplaySettings(threeModes());
        dialog.onFullScreenClicked(true);
        dialog.onResolutionChanged(2);
        dialog.onImmediateModeClicked(true);

        std::string simulatorSaved;
        {
            // The inner scope ends the simulator's store before the dialog saves, as the end of
            // the program would.
            RegistryStore simulatorStore;
            simulatorStore.load(file.string());
            Settings simulator;
            simulator.loadSettings(simulatorStore);
            simulator.general.firstUse = false;
            simulator.general.windowX = 31;
            simulator.general.windowY = 42;
            simulator.general.windowW = 1100;
            simulator.general.windowH = 700;
            simulator.general.language = "Deutsch";
            // Resolution and immediate mode are set against the dialog's choices of 2 and true, so
            // the result shows whose value won.
            simulator.general.resolution = 1;
            simulator.general.immediateMode = false;
            simulator.wind.strength = 9;
            // A channel calibration and a key binding are changed as well, so the merge is tested
            // beyond the General values.
            simulator.liveChannels[5].setCalibration(0, 300, 800, 550);
            simulator.keyBindings[7].code = 42;
            ASSERT_TRUE(simulator.saveSettings(simulatorStore)) << name;
            simulatorSaved = readText(file);
        }
        ASSERT_EQ(dialog.saveDisplaySettings(), SetupSaveResult::SAVED) << name;

        // Every value as the simulator saved it, the three display values as the dialog has them.
        RegistryStore expected;
        // The expected file is the simulator's text with the same three writes applied, formatted
        // by the store itself.
        ASSERT_TRUE(expected.loadText(simulatorSaved));
        {
            RegistryKey key(expected);
            key.setRoot(REGISTRY_LOCAL_MACHINE);
            ASSERT_TRUE(key.openKey(std::string(SETTINGS_KEY) + "General"));
            key.writeInt("Resolution", 2);
            key.writeBool("Windowed", false);
            key.writeBool("Immediate Mode", true);
        }
        // Comparing the whole text catches a lost, added or moved entry that the single checks
        // below would miss.
        EXPECT_EQ(readText(file), RegistryStore::format(expected.keys())) << name;
        Settings read;
        ASSERT_TRUE(readAsTheSimulator(file, read)) << name;
        EXPECT_EQ(read.general.windowW, 1100) << name;
        EXPECT_EQ(read.general.language, "Deutsch") << name;
        EXPECT_EQ(read.keyBindings[7].code, 42) << name;
        EXPECT_FALSE(read.general.windowed) << name;
        EXPECT_EQ(read.general.resolution, 2) << name;
    }
}

TEST_F(Setup, SaveOverAnotherVersionKeepsItBeside)
{
    store([](RegistryKey& k) {
        // A file with this version is set aside when the dialog saves; the width is there to show
        // whether old values are carried over.
        k.writeInt("Version", 99);
        k.writeInt("Window W", 800);
    });
    const std::string other = readText(file);
    RegistryStore s;
    s.load(file.string());
    SetupDialog dialog(s);
    dialog.loadDisplaySettings(threeModes());
    dialog.onFullScreenClicked(true);
    ASSERT_EQ(dialog.saveDisplaySettings(), SetupSaveResult::SAVED);
    // Exactly one copy, holding the old file unchanged.
    EXPECT_EQ(badCopies(dir), std::vector<std::string>{other});
    // The simulator reads the three values and starts from its defaults, as it
    // would with the other version's file.
    Settings read;
    ASSERT_TRUE(readAsTheSimulator(file, read));
    EXPECT_FALSE(read.general.windowed);
    // The width is 0 and not the stored 800: only the display values went into the new file.
    EXPECT_EQ(read.general.windowW, 0);
}

TEST_F(Setup, SaveNeverReplacesAFileThatCannotBeReadNow)
{
    RegistryStore s;
    // No file exists yet, and the dialog opens all the same.
    s.load(file.string());
    SetupDialog dialog(s);
    dialog.loadDisplaySettings(threeModes());
    // Something that is no readable file took the name after the window opened.
    fs::create_directories(file / "inside");
    // A folder now has the settings file's name. The save has to fail with a reason, and the
    // folder's contents must still be there afterwards.
    EXPECT_EQ(dialog.saveDisplaySettings(), SetupSaveResult::FAILED);
    EXPECT_FALSE(dialog.saveError().empty());
    EXPECT_TRUE(fs::is_directory(file / "inside"));
}

TEST_F(Setup, FailedSaveSaysWhy)
{
    // The settings file's folder is a plain file: nothing can be written there.
    std::ofstream(dir / "plain") << "x";
    // The path leads through a plain file, so nothing can be loaded or written. Opening the dialog
    // still works; the error is reported by the save.
    RegistryStore s;
    s.load((dir / "plain" / "settings.reg").string());
    SetupDialog dialog(s);
    dialog.loadDisplaySettings(threeModes());
    EXPECT_EQ(dialog.saveDisplaySettings(), SetupSaveResult::FAILED);
    EXPECT_FALSE(dialog.saveError().empty());
}

// The name becomes part of a file path in setupLanguagePath(), so one with a separator or made of
// dots must not get through. The other refused rows are empty, too long at 300 characters, or
// binary with no terminating zero.
TEST_F(Setup, LanguageNameIsAPlainNameOrEnglish)
{
    const struct {
        const char* name;
        std::function<void(RegistryKey&)> write;
        const char* expected;
    } cases[] = {
        {"stored", [](RegistryKey& k) { k.writeString("Language", "Deutsch"); }, "Deutsch"},
        {"none", [](RegistryKey&) {}, "English"},
        {"a path up", [](RegistryKey& k) { k.writeString("Language", "../../etc/passwd"); }, "English"},
        {"a folder", [](RegistryKey& k) { k.writeString("Language", "sub/Deutsch"); }, "English"},
        {"a backslash", [](RegistryKey& k) { k.writeString("Language", "..\\x"); }, "English"},
        {"dot dot", [](RegistryKey& k) { k.writeString("Language", ".."); }, "English"},
        {"empty", [](RegistryKey& k) { k.writeString("Language", ""); }, "English"},
        {"longer than the value may be", [](RegistryKey& k) { k.writeString("Language", std::string(300, 'a')); },
         "English"},
        {"bytes without an end", [](RegistryKey& k) { k.writeBinary("Language", reinterpret_cast<const uint8_t*>("abc"), 3); },
         "English"},
    };
    for (const auto& c : cases) {
        // Each row starts without a file, since store() would keep the previous row's Language and
        // the row that writes nothing would find it.
        fs::remove(file);
        store(c.write);
        RegistryStore s;
        s.load(file.string());
        EXPECT_EQ(setupLanguageName(s), c.expected) << c.name;
    }
    // No General key at all.
    RegistryStore empty;
    // A lookup in a store without the key gives the default and must leave the store as it was.
    EXPECT_EQ(setupLanguageName(empty), "English");
    EXPECT_FALSE(empty.hasKey(std::string("HKEY_LOCAL_MACHINE\\") + SETTINGS_KEY + "General")) << "not created";
}

// The folder may come with or without its last slash, or be the root alone; in each case exactly
// one separator stands before languages.
TEST(SetupLanguage, PathFromTheInstallFolder)
{
    EXPECT_EQ(setupLanguagePath("/opt/volantrix", "English"), "/opt/volantrix/languages/English_setup.txt");
    EXPECT_EQ(setupLanguagePath("/opt/volantrix/", "Deutsch"), "/opt/volantrix/languages/Deutsch_setup.txt");
    EXPECT_EQ(setupLanguagePath("/", "English"), "/languages/English_setup.txt") << "no doubled separator at the root";
}

TEST(SetupLanguage, ReadsAtMostTwentyTexts)
{
    std::vector<std::string> texts;
    ASSERT_TRUE(readLanguageFile(std::string(VOLANTRIX_CONTENT_DIR) + "/languages/English_setup.txt", texts,
                                 SETUP_TEXT_COUNT));
    // The caller's texts are indexed by position, so the shipped file has to hold at least nine.
    ASSERT_GE(texts.size(), 9u);
    EXPECT_EQ(texts[SETUP_TEXT_TITLE], "Volantrix Setup");

    const fs::path many = fs::temp_directory_path() / ("vx_setup_texts_" + std::to_string(::getpid()) + ".txt");
    // Words outside quotes are not texts. The file holds 25 quoted ones, t0 to t24, and an
    // unclosed one, so with a limit of 20 the last text kept is t19.
    std::string file = "comment ";
    for (int n = 0; n < 25; ++n)
        file += "\"t" + std::to_string(n) + "\" ";
    file += "\"unclosed";
    std::ofstream(many, std::ios::binary) << file;
    // The vector still holds the texts of the first read; a size of exactly 20 shows that they are
    // replaced and not added to.
    ASSERT_TRUE(readLanguageFile(many.string(), texts, SETUP_TEXT_COUNT));
    ASSERT_EQ(texts.size(), 20u);
    EXPECT_EQ(texts[19], "t19");
    fs::remove(many);
    // The file is gone by now, so this is the case of a missing file.
    EXPECT_FALSE(readLanguageFile(many.string(), texts, SETUP_TEXT_COUNT));
}

// Each refused file would block a plain read, never end it or exceed the limit. The reader has to
// turn it down and leave the caller's texts alone.
TEST_F(Setup, LanguageFilesThatNeverEndAreRefused)
{
    const fs::path fifo = dir / "fifo_setup.txt";
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so a
    // reader that did so would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path huge = dir / "huge_setup.txt"; // sparse: costs no disk
    test::writeText(huge, "\"a\"");
    // 1 << 32 is 4 GiB, a size that would become 0 if it were kept in 32 bits.
    fs::resize_file(huge, uintmax_t(1) << 32);
    const fs::path over = dir / "over_setup.txt", at = dir / "at_setup.txt";
    // The quoted x takes three characters, so this file has 3 + limit - 2, one more than allowed,
    // and the next has 3 + limit - 3, exactly the limit.
    test::writeText(over, "\"x\"" + std::string(SETUP_LANGUAGE_FILE_LIMIT - 2, ' '));
    test::writeText(at, "\"x\"" + std::string(SETUP_LANGUAGE_FILE_LIMIT - 3, ' '));

    for (const fs::path& refused : {fifo, fs::path("/dev/zero"), huge, over}) {
        // The entry put in beforehand shows whether a refused file touched the vector.
        std::vector<std::string> texts = {"kept"};
        EXPECT_FALSE(readLanguageFile(refused.string(), texts, SETUP_TEXT_COUNT)) << refused;
        EXPECT_EQ(texts, std::vector<std::string>{"kept"}) << refused;
    }
    std::vector<std::string> texts;
    ASSERT_TRUE(readLanguageFile(at.string(), texts, SETUP_TEXT_COUNT)) << "a file of just the limit";
    EXPECT_EQ(texts, std::vector<std::string>{"x"});
}

TEST(SetupModes, TextsOfTheModeList)
{
    // The depth comes from the pixel format: 32 for the two 8-bit-per-channel formats, 16 for
    // R5G6B5 and X1R5G5B5. A refresh rate of 0 leaves out the Hz part, and any other format here
    // gives an empty text.
    const struct {
        GfxDisplayMode mode;
        const char* text;
    } cases[] = {
        {{1024, 768, 60, FMT_X8R8G8B8}, "1024 x 768 x 32, 60 Hz"},
        {{1024, 768, 0, FMT_A8R8G8B8}, "1024 x 768 x 32"},
        {{640, 480, 75, FMT_R5G6B5}, "640 x 480 x 16, 75 Hz"},
        {{640, 480, 0, FMT_X1R5G5B5}, "640 x 480 x 16"},
        {{640, 480, 60, FMT_A4R4G4B4}, ""},
        {{640, 480, 60, FMT_UNKNOWN}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(displayModeText(c.mode), c.text);
}

TEST(SetupModes, ListHoldsTheSimulatorsModesInItsOrder)
{
    std::unique_ptr<GfxSystem> system = GfxSystem::create();
    ASSERT_NE(system, nullptr);
    const std::vector<SetupMode> list = buildDisplayModeList(*system);
    // The dialog saves an index into this list as Resolution, so the list needs one entry for each
    // adapter mode, in the adapter's order; a skipped mode would shift the later ones.
    ASSERT_EQ(list.size(), system->adapterModeCount(0));
    ASSERT_FALSE(list.empty());
    for (uint32_t i = 0; i < list.size(); ++i) {
        GfxDisplayMode mode;
        ASSERT_EQ(system->enumAdapterModes(0, i, mode), GFX_OK);
        EXPECT_EQ(list[i].text, displayModeText(mode)) << i;
        EXPECT_TRUE(list[i].selectable) << i;
    }
}

} // namespace
} // namespace vx
