/*
 * Checks that settings survive the way into the registry store, out to settings.reg and back, and
 * that stored values which do not fit leave the defaults in place. Most cases open a store on a
 * path in a folder of their own, put values in through saveSettings or straight through
 * RegistryKey, and load them into a fresh Settings. Whole objects are compared as text, by saving
 * each into a store that has no file. A case that must prove something reached the disk opens a
 * second store on the same path.
 */
#include "host/registry/RegistryStore.h"
#include "shell/RegistryKey.h"
#include "shell/Settings.h"

#include "support/file_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vx {
namespace {

namespace fs = std::filesystem;
using test::readText;
using test::writeText;

// Builds the full path that the store's own calls take. RegistryKey gets the root separately
// through setRoot, so the tests pass it only SETTINGS_KEY and the name.
std::string group(const char* name) { return std::string("HKEY_LOCAL_MACHINE\\") + SETTINGS_KEY + name; }

class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process number and test name together keep tests apart, also when several run at the
        // same time.
        dir = fs::temp_directory_path() / ("vx_settings_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "settings.reg";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Ignores the result of load, since in several tests the file does not exist yet. Each call
    // gives an independent store, so a second one sees only what the first has written to disk.
    RegistryStore open()
    {
        RegistryStore store;
        store.load(file.string());
        return store;
    }

    fs::path dir, file;
};

// Every stored field differs from its default, so a field that is not
// written or not read shows up.
Settings changedSettings()
{
    Settings s;
    s.general.firstUse = false;
    s.general.graphicsCard = 1;
    s.general.resolution = 7;
    s.general.windowed = false;
    s.general.immediateMode = true;
    s.general.windowX = 11;
    s.general.windowY = -12;
    s.general.windowW = 1013;
    s.general.windowH = 714;
    s.general.language = "Deutsch";
    s.sound.enabled = false;
    s.sound.soundFxVolume = 33;
    s.sound.engineFxVolume = 44;
    GraphicsSettings& g = s.graphics;
    g.envMapping = 2, g.reflections = 4, g.wavyReflections = 0, g.terrainBumpmapping = 0, g.terrainDetail = 1;
    g.shadowDetail = 1, g.terrainObjects = 0, g.particleFx = 0, g.terrainExtent = 1, g.objectVisibility = 2, g.photoRes = 0;
    SinglePilotSettings& p = s.singlePilot;
    p.controller = 9, p.aircraft = 3, p.landscape = 2, p.photo = true, p.view = 3, p.startPosition = -1;
    p.customPosX = 1.5f, p.customPosZ = -2.25f, p.customOrientX = 0.5f, p.customOrientY = 0.25f, p.customOrientZ = -1.0f;
    p.multicamSize = 4, p.multicamPos = 3, p.multicamView = 2, p.dials = false, p.toggleGear = false, p.toggleFlaps = false;
    TwoPilotSettings& t = s.twoPilot;
    t.aircraft1 = 1, t.aircraft2 = 2, t.controller1 = 6, t.controller2 = 7, t.landscape = 1, t.photo = true;
    t.view1 = 2, t.view2 = 3, t.dogfighting = false, t.visualHelp = false;
    s.views.fov = 80, s.views.standZoom = 12.5f, s.views.chaseView = 7.75f;
    WindSettings& w = s.wind;
    w.strength = 9, w.direction = 270, w.variability = 10, w.turbulence = 20, w.gradient = 30, w.falloff = 40;
    w.pressure = 1013, w.windX = -0.5f, w.windZ = 0.5f, w.thermalStrength = 1.25f, w.showIcon = false;
    FailureSettings& f = s.failures;
    f.unlimitedFuel = true, f.fuelTank = 50, f.engine = 1, f.airframe = 2, f.servo = 3, f.gear = 4, f.transmitter = 5;
    f.indestructable = true, f.autoRestarts = false;
    // Controller 0 keeps its defaults. The remainder by 8 keeps the channel index in range while
    // the values differ between controllers: controller 9 gets channel 1 with minimum -90 and
    // maximum 180.
    for (int n = 1; n < CONTROLLER_COUNT; ++n) {
        s.liveChannels[n].setCalibration(n % 8, -n * 10, n * 20, n);
        s.liveChannels[n].reverse[(n + 3) % 8] = 1;
        s.liveChannels[n].setChannelOf(0, n % 8);
    }
    // A code packs two numbers, one in the low byte and one in the next: 6 + 256 * 4 is 1030. Both
    // parts are non-zero here, so losing either one shows.
    s.keyBindings[KEY_FIRE] = KeyBinding{BINDING_BUTTON, 6 + 256 * 4};
    s.keyBindings[KEY_GEAR] = KeyBinding{BINDING_CHANNEL, 2 + 256 * 5};
    s.keyBindings[KEY_NEXT_VIEW] = KeyBinding{BINDING_POV, 7 + 256 * 1};
    return s;
}

// Gives the text that a save would produce, without a file. It works on a copy because s is const,
// and it shows only stored fields, so a field that saveSettings leaves out cannot make two texts
// differ.
std::string storeText(const Settings& s)
{
    RegistryStore store;
    Settings copy = s;
    copy.saveSettings(store);
    return RegistryStore::format(store.keys());
}

TEST_F(SettingsStore, EmptyStoreGivesDefaultsAndCreatesEveryGroupKey)
{
    RegistryStore store = open();
    Settings s;
    // Taken before the load, so the comparison shows whether loading from an empty store changed
    // any stored field.
    std::string before = storeText(s);
    EXPECT_TRUE(s.loadSettings(store));
    EXPECT_EQ(storeText(s), before);
    for (int g = 0; g < SETTINGS_GROUP_COUNT; ++g)
        EXPECT_TRUE(store.hasKey(group(settingsGroupName(g)))) << settingsGroupName(g);
    // Loading writes nothing to the file.
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(SettingsStore, SavedDefaultsMatchTheGoldenFile)
{
    RegistryStore store = open();
    Settings s;
    ASSERT_TRUE(s.saveSettings(store));
    // Compares byte for byte, so a change to a value name, a default or the order of writing also
    // needs a new defaults.reg.
    EXPECT_EQ(readText(file), readText(fs::path(VOLANTRIX_TEST_DATA) / "settings" / "defaults.reg"));
}

TEST_F(SettingsStore, EveryFieldRoundTrips)
{
    Settings saved = changedSettings();
    {
        RegistryStore store = open();
        ASSERT_TRUE(saved.saveSettings(store));
    }
    RegistryStore store = open();
    Settings loaded;
    ASSERT_TRUE(loaded.loadSettings(store));
    // A field that the save skips would be missing from both texts and go unnoticed, which is why
    // some values are also checked against literals below.
    EXPECT_EQ(storeText(loaded), storeText(saved));
    EXPECT_EQ(loaded.general.language, "Deutsch");
    EXPECT_EQ(loaded.singlePilot.customPosZ, -2.25f);
    EXPECT_EQ(loaded.keyBindings[KEY_NEXT_VIEW], (KeyBinding{BINDING_POV, 7 + 256}));
    // From the loop in changedSettings with n = 9: channel 9 % 8 = 1 and minimum -9 * 10 = -90.
    EXPECT_EQ(loaded.liveChannels[9].minimum[1], -90);
    // Install Dir is read but never written.
    EXPECT_EQ(store.findValue(group("General"), "Install Dir"), nullptr);
}

TEST_F(SettingsStore, OtherVersionKeepsEveryDefault)
{
    {
        RegistryStore store = open();
        Settings changed = changedSettings();
        changed.saveSettings(store);
        RegistryKey key(store);
        key.setRoot(REGISTRY_LOCAL_MACHINE);
        ASSERT_TRUE(key.openKey(std::string(SETTINGS_KEY) + "General"));
        // No save follows, yet the store opened below reads from disk, so this write must have
        // reached the file by the end of the block.
        key.writeInt("Version", 99);
    }
    RegistryStore store = open();
    Settings s;
    std::string defaults = storeText(s);
    // The rest of the file holds changed values, so a load that applies some of them before it
    // checks the version would show in the text.
    EXPECT_FALSE(s.loadSettings(store));
    EXPECT_EQ(storeText(s), defaults);
    EXPECT_EQ(s.general.language, "English");
    EXPECT_EQ(s.general.windowW, 0);
}

TEST_F(SettingsStore, CorruptFileGivesDefaultsAndIsKeptUntilTheNextSave)
{
    // The header is right but the only value is not valid hex, so nothing usable is left. load
    // reports false, while loadSettings treats the store like an empty one and succeeds.
    const std::string corrupt = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\x]\n\"Windowed\"=hex:zz\n";
    writeText(file, corrupt);
    RegistryStore store;
    EXPECT_FALSE(store.load(file.string()));
    Settings s;
    std::string defaults = storeText(s);
    EXPECT_TRUE(s.loadSettings(store));
    EXPECT_EQ(storeText(s), defaults);
    // The copy is made by the load, before any save, and the original stays in place until a save
    // replaces it.
    EXPECT_EQ(readText(file.string() + ".bad"), corrupt);
    EXPECT_EQ(readText(file), corrupt);
    ASSERT_TRUE(s.saveSettings(store));
    EXPECT_NE(readText(file), corrupt);
    EXPECT_EQ(readText(file.string() + ".bad"), corrupt);
}

TEST_F(SettingsStore, ValuesThatDoNotFitKeepTheirDefaults)
{
    RegistryStore store = open();
    {
        RegistryKey key(store);
        key.setRoot(REGISTRY_LOCAL_MACHINE);
        ASSERT_TRUE(key.openKey(std::string(SETTINGS_KEY) + "General"));
        key.writeString("Language", std::string(300, 'x'));
        // The 0 would switch windowed off if its first byte were used, so the default of true
        // shows that the size was checked.
        key.writeInt("Windowed", 0); // 4 bytes where 1 is expected
        key.writeBinary("Window W", reinterpret_cast<const uint8_t*>("\x01\x02\x03\x04\x05"), 5);
        // Counterpart to the 300 characters above: 255 still fit and must load in full.
        key.writeString("Install Dir", std::string(255, 'd'));
        ASSERT_TRUE(key.openKey(std::string(SETTINGS_KEY) + "Controllers"));
        // A short value overwrites only the start of the target, as the store reads.
        uint8_t two[2] = {0x34, 0x12};
        key.writeBinary("Controller 1", two, 2);
        ASSERT_TRUE(key.openKey(std::string(SETTINGS_KEY) + "Single Pilot"));
        key.writeInt("Photo", 1);
        key.writeBinary("Aircraft", two, 2); // a number stored as bytes is of the wrong type
    }
    Settings s;
    ASSERT_TRUE(s.loadSettings(store));
    EXPECT_EQ(s.general.language, "English");
    EXPECT_TRUE(s.general.windowed);
    EXPECT_EQ(s.general.windowW, 0);
    EXPECT_EQ(s.general.installDir, std::string(255, 'd'));
    EXPECT_FALSE(s.singlePilot.photo);
    EXPECT_EQ(s.singlePilot.aircraft, 47);
    // Controller 1 was given two bytes instead of a whole record, and its first minimum must still
    // be 75.
    EXPECT_EQ(s.liveChannels[1].minimum[0], 75);
}

TEST_F(SettingsStore, DamagedRecordsAndBindingsKeepTheirDefaults)
{
    RegistryStore store = open();
    Settings defaults;
    {
        RegistryKey key(store);
        key.setRoot(REGISTRY_LOCAL_MACHINE);
        ASSERT_TRUE(key.openKey(std::string(SETTINGS_KEY) + "Controllers"));
        ControllerChannels r;
        r.setCalibration(0, -5, 5, 0);
        uint8_t image[CHANNEL_IMAGE_SIZE];
        r.toImage(image);
        // One bad byte must discard the whole record, so controller 7 also loses the valid minimum
        // of -5 and stays at -1000.
        image[12] = 9; // channel map entry past the channels
        key.writeBinary("Controller 7", image, sizeof image);
        // Writes the image afresh without the bad byte. Controller 8 gets it as the valid
        // counterpart, which shows that the rest of the record is acceptable.
        r.toImage(image);
        key.writeBinary("Controller 8", image, sizeof image);
        r.smoothing = 0;
        r.toImage(image);
        key.writeBinary("Controller 5", image, sizeof image);
        ASSERT_TRUE(key.openKey(std::string(SETTINGS_KEY) + "Keys"));
        // The last digit of a name is the part, 0 for the kind and 1 for the code, and the digits
        // before it are the action. Action 12 thus gets a good kind with a bad code, action 9 a
        // bad kind, and action 1 a valid pair.
        key.writeInt("Key 120", BINDING_BUTTON);
        key.writeInt("Key 121", 6 + 256 * 40); // button 40 does not exist
        key.writeInt("Key 90", 7);             // unknown kind
        key.writeInt("Key 10", BINDING_POV);
        key.writeInt("Key 11", 6 + 256 * 2);
    }
    Settings s;
    ASSERT_TRUE(s.loadSettings(store));
    EXPECT_EQ(s.liveChannels[7].minimum[0], -1000);
    EXPECT_EQ(s.liveChannels[8].minimum[0], -5);
    EXPECT_EQ(s.liveChannels[5].minimum[0], -5);
    EXPECT_EQ(s.liveChannels[5].smoothing, 1); // always on for the parallel interface
    EXPECT_EQ(s.keyBindings[KEY_FIRE], defaults.keyBindings[KEY_FIRE]);
    EXPECT_EQ(s.keyBindings[KEY_GEAR], defaults.keyBindings[KEY_GEAR]);
    EXPECT_EQ(s.keyBindings[KEY_THROTTLE_DOWN], (KeyBinding{BINDING_POV, 6 + 512}));
}

TEST_F(SettingsStore, KeyValueNamesJoinActionAndPart)
{
    RegistryStore store = open();
    Settings s;
    // The names run close together: action 11 gives "Key 110" and "Key 111", while action 1 gives
    // "Key 10" and "Key 11". They stay distinct because the part is a single digit.
    s.keyBindings[11] = KeyBinding{BINDING_CHANNEL, 0x305};
    s.keyBindings[1] = KeyBinding{BINDING_KEY, 99};
    ASSERT_TRUE(s.saveSettings(store));
    uint8_t v[4];
    ASSERT_EQ(store.readValue(group("Keys"), "Key 110", v, 4), RegistryRead::OK);
    EXPECT_EQ(v[0], BINDING_CHANNEL);
    ASSERT_EQ(store.readValue(group("Keys"), "Key 111", v, 4), RegistryRead::OK);
    // The code is stored low byte first, so 0x305 arrives as 05 03 and is put together again here.
    EXPECT_EQ(v[0] | v[1] << 8, 0x305);
    ASSERT_EQ(store.readValue(group("Keys"), "Key 11", v, 4), RegistryRead::OK);
    EXPECT_EQ(v[0], 99);
    EXPECT_EQ(store.readValue(group("Keys"), "Key 421", v, 4), RegistryRead::OK);
}

TEST(Settings, ControllerRecordDefaults)
{
    Settings s;
    EXPECT_EQ(s.liveChannels[0].channelOf(1), 1);
    for (int n = 1; n <= 5; ++n) {
        EXPECT_EQ(s.liveChannels[n].channelOf(1), 2);
        EXPECT_EQ(s.liveChannels[n].channelOf(2), 3);
        EXPECT_EQ(s.liveChannels[n].channelOf(3), 1);
        EXPECT_EQ(s.liveChannels[n].channelOf(4), 0);
        EXPECT_EQ(s.liveChannels[n].reverse[1], 1);
    }
    EXPECT_EQ(s.liveChannels[2].centre[3], 120);
    EXPECT_EQ(s.liveChannels[5].minimum[1], 390);
    EXPECT_EQ(s.liveChannels[5].centre[0], 540);
    EXPECT_EQ(s.liveChannels[5].smoothing, 1);
    EXPECT_EQ(s.liveChannels[6].scaleHigh[7], 1.0f);
    uint8_t a[CHANNEL_IMAGE_SIZE], b[CHANNEL_IMAGE_SIZE];
    for (int n = 0; n < CONTROLLER_COUNT; ++n) {
        // Compares the stored images rather than the objects, so padding between fields cannot
        // cause a difference. Both sets of records must start out equal for each controller.
        s.liveChannels[n].toImage(a);
        s.previousChannels[n].toImage(b);
        EXPECT_EQ(std::memcmp(a, b, sizeof a), 0) << n;
    }
}

} // namespace
} // namespace vx
