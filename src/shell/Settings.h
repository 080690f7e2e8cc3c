#pragma once
// Every persistent user choice, in the groups of the settings store, plus the
// device limits of the graphics details, the controller records (live and
// previous frame) and the key bindings. Loaded once at start, saved once at
// the end of a normal run.

#include "shell/ControllerChannels.h"
#include "shell/KeyAction.h"

#include <cstdint>
#include <string>

namespace vx {

class RegistryKey;
class RegistryStore;

inline constexpr int SETTINGS_VERSION = 100;
inline constexpr size_t SETTINGS_TEXT_SIZE = 256; // stored texts with their terminating zero
inline constexpr const char* SETTINGS_KEY = "Software\\Hollowbright\\Volantrix Demo\\1.00\\";

struct GeneralSettings {
    bool firstUse = true;
    int32_t version = SETTINGS_VERSION;
    int32_t graphicsCard = 0;
    int32_t resolution = -1;
    bool windowed = true;
    bool immediateMode = false;
    int32_t windowX = 0, windowY = 0, windowW = 0, windowH = 0;
    std::string installDir;         // read, never written
    std::string language = "English";
    int32_t languageIndex = -1;     // not stored
};

struct GraphicsSettings {
    int32_t envMapping = 1;
    int32_t reflections = 2;
    int32_t wavyReflections = 1;
    int32_t terrainBumpmapping = 1;
    int32_t terrainDetail = 0;
    int32_t shadowDetail = 0;
    int32_t terrainObjects = 1;
    int32_t particleFx = 1;
    int32_t terrainExtent = 0;
    int32_t objectVisibility = 1;
    int32_t photoRes = 1;
    // Device limits (not stored): no level above them is offered.
    int32_t envMappingLimit = 2;
    int32_t reflectionsLimit = 4;
    int32_t wavyReflectionsLimit = 1;
    int32_t terrainDetailLimit = 1;
    int32_t terrainBumpmappingLimit = 1;
    int32_t photoResLimit = 1;
};

struct SoundSettings {
    bool enabled = true;
    int32_t soundFxVolume = 100;
    int32_t engineFxVolume = 100;
};

struct SinglePilotSettings {
    int32_t controller = 0;
    int32_t aircraft = 47;
    int32_t landscape = 0;
    bool photo = false;
    int32_t view = 0;
    int32_t startPosition = 0;
    float customPosX = 0.0f, customPosZ = 0.0f;
    float customOrientX = 0.0f, customOrientY = 0.0f, customOrientZ = 1.0f;
    int32_t multicamSize = 0, multicamPos = 0, multicamView = 0;
    bool dials = true;
    bool toggleGear = true, toggleFlaps = true;
};

struct TwoPilotSettings {
    int32_t aircraft1 = 47, aircraft2 = 47;
    int32_t controller1 = 0, controller2 = 5;
    int32_t landscape = 0;
    bool photo = false;
    int32_t view1 = 0, view2 = 0;
    bool dogfighting = true, visualHelp = true;
};

struct ViewSettings {
    int32_t fov = 100;
    float standZoom = 50.0f;
    float chaseView = 30.0f;
};

struct WindSettings {
    int32_t strength = 3;
    int32_t direction = 0;
    int32_t variability = 50, turbulence = 50;
    int32_t gradient = 20;
    int32_t falloff = 200;
    int32_t pressure = 997;
    float windX = 0.0f, windZ = 1.0f;
    float thermalStrength = 1.0f;
    bool showIcon = true;
};

struct FailureSettings {
    bool unlimitedFuel = false;
    int32_t fuelTank = 100;
    int32_t engine = 0, airframe = 0, servo = 0, gear = 0, transmitter = 0;
    bool indestructable = false;
    bool autoRestarts = true;
};

// Binds the stored values of a group to their fields, in stored order, so
// that loading and saving walk one list.
class SettingsVisitor {
public:
    virtual ~SettingsVisitor() = default;
    virtual void intValue(const char* name, int32_t& field) = 0;
    virtual void floatValue(const char* name, float& field) = 0;
    virtual void boolValue(const char* name, bool& field) = 0;
    // A text of at most SETTINGS_TEXT_SIZE bytes with its terminating zero.
    virtual void textValue(const char* name, std::string& field) = 0;
};

class Settings {
public:
    Settings();
    virtual ~Settings() = default;
    Settings(const Settings&) = default;
    Settings& operator=(const Settings&) = default;

    // From the process-wide store unless one is given. False when a group key
    // could not be opened or the stored version is not ours (the rest keeps
    // its defaults; the file of another version is kept beside as ".bad").
    // A value of the wrong type keeps its default and every number is held
    // to the range its page offers.
    bool loadSettings();
    bool loadSettings(RegistryStore& store);
    // Every group in one atomic replace of the file; false when it failed
    // (the file on disk is then unchanged).
    bool saveSettings();
    bool saveSettings(RegistryStore& store);

    // Numbers outside the range their page offers are held to it; a float
    // that is not a number takes its default.
    void holdToRanges();

    void setDefaultKeys();

    // The plain stored values of a group, in stored order. The General
    // group's version and install folder, the controller records and the key
    // bindings have their own rules.
    void visitGroup(int group, SettingsVisitor& visitor);

    GeneralSettings general;
    GraphicsSettings graphics;
    SoundSettings sound;
    SinglePilotSettings singlePilot;
    TwoPilotSettings twoPilot;
    ViewSettings views;
    WindSettings wind;
    FailureSettings failures;
    ControllerChannels liveChannels[CONTROLLER_COUNT];
    ControllerChannels previousChannels[CONTROLLER_COUNT];
    KeyBinding keyBindings[KEY_ACTION_COUNT];
};

// The groups in stored order.
enum SettingsGroup {
    GROUP_GENERAL,
    GROUP_SOUND,
    GROUP_GRAPHICS,
    GROUP_SINGLE_PILOT,
    GROUP_TWO_PILOT,
    GROUP_VIEWS,
    GROUP_WIND,
    GROUP_FAILURES,
    GROUP_CONTROLLERS,
    GROUP_KEYS,
    SETTINGS_GROUP_COUNT,
};

const char* settingsGroupName(int group);

// True when the open General key holds a "Version" other than ours (or one
// that is no number): such a file is not read, only kept beside.
bool storedVersionDiffers(RegistryKey& general);

// The process-wide settings, constructed before the program starts.
extern Settings settings;

} // namespace vx
