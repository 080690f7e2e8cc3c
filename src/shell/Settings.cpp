/*
 * Holds the user's choices in memory and carries them to and from the registry store, one key per
 * group. visitGroup lists the plain values of a group once; Loader and Saver walk that list in
 * opposite directions, so a value added there is both read and written. Controller records, key
 * bindings, the version and the install folder are handled separately in loadSettings and
 * saveSettings. The constructor sets the defaults, loading replaces those for which the store has
 * a usable value, and holdToRanges clamps numbers at the end of a completed load.
 */
#include "shell/Settings.h"

#include "host/registry/RegistryStore.h"
#include "shell/RegistryKey.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace vx {

Settings settings;

namespace {

// Indexed by SettingsGroup, so the order must match that enum. Each name is also the last part of
// the group's stored key: changing one cuts the link to values saved under the old name.
constexpr const char* GROUP_NAMES[SETTINGS_GROUP_COUNT] = {
    "General", "Sound", "Graphics", "Single Pilot", "Two Pilot", "Views", "Wind", "Failures", "Controllers", "Keys",
};

// A value of another type than the one its field is stored as (a text where a
// number belongs) keeps the field's default.
class Loader : public SettingsVisitor {
public:
    explicit Loader(RegistryKey& key) : key_(key) {}
    void intValue(const char* name, int32_t& field) override
    {
        if (key_.storedAs(name, REGISTRY_DWORD))
            key_.readInt(name, field);
    }
    void floatValue(const char* name, float& field) override
    {
        if (key_.storedAs(name, REGISTRY_BINARY))
            key_.readInt(name, field);
    }
    void boolValue(const char* name, bool& field) override
    {
        if (key_.storedAs(name, REGISTRY_BINARY))
            key_.readBool(name, field);
    }
    void textValue(const char* name, std::string& field) override
    {
        if (key_.storedAs(name, REGISTRY_STRING))
            key_.readString(name, field, SETTINGS_TEXT_SIZE);
    }

private:
    RegistryKey& key_;
};

class Saver : public SettingsVisitor {
public:
    explicit Saver(RegistryKey& key) : key_(key) {}
    void intValue(const char* name, int32_t& field) override { key_.writeInt(name, field); }
    void floatValue(const char* name, float& field) override { key_.writeFloat(name, field); }
    void boolValue(const char* name, bool& field) override { key_.writeBool(name, field); }
    void textValue(const char* name, std::string& field) override
    {
        // Cut to 255 bytes so that the text fits SETTINGS_TEXT_SIZE with its terminating zero; a
        // text of 300 bytes loses its last 45.
        key_.writeString(name, field.substr(0, SETTINGS_TEXT_SIZE - 1));
    }

private:
    RegistryKey& key_;
};

std::string groupKey(int group) { return std::string(SETTINGS_KEY) + GROUP_NAMES[group]; }

std::string controllerValueName(int n)
{
    char name[32];
    std::snprintf(name, sizeof name, "Controller %d", n);
    return name;
}

// j is 0 for the kind of a binding and 1 for its code. As it is always the single last digit,
// names do not collide: action 1 gives "Key 10" and "Key 11", action 11 gives "Key 110" and "Key
// 111".
std::string keyValueName(int action, int j)
{
    char name[32];
    std::snprintf(name, sizeof name, "Key %d%d", action, j);
    return name;
}

} // namespace

const char* settingsGroupName(int group) { return group >= 0 && group < SETTINGS_GROUP_COUNT ? GROUP_NAMES[group] : ""; }

// Records 1 to 5 share one channel assignment and then get their calibrations; records from 6 up
// get only a symmetric calibration. Record 0 keeps what ControllerChannels itself starts with.
Settings::Settings()
{
    for (int n = 1; n <= 5; ++n) {
        ControllerChannels& r = liveChannels[n];
        r.setChannelOf(1, 2);
        r.setChannelOf(3, 1);
        r.setChannelOf(4, 0);
        r.setChannelOf(2, 3);
        r.reverse[1] = 1;
    }
    // The third number lies between the first two; here it is their midpoint, (75 + 165) / 2 =
    // 120. Record 5 has its own numbers, where the third need not be the midpoint: 390 and 700 go
    // with 530, not 545.
    for (int n = 1; n <= 4; ++n)
        for (int c = 0; c < 4; ++c)
            liveChannels[n].setCalibration(c, 75, 165, 120);
    liveChannels[5].setCalibration(0, 370, 710, 540);
    liveChannels[5].setCalibration(1, 390, 700, 530);
    liveChannels[5].setCalibration(2, 390, 700, 540);
    liveChannels[5].setCalibration(3, 380, 700, 540);
    liveChannels[5].smoothing = 1;
    for (int n = 6; n < CONTROLLER_COUNT; ++n)
        for (int c = 0; c < CHANNEL_COUNT; ++c)
            liveChannels[n].setCalibration(c, -1000, 1000, 0);
    // Copied after all live records are set, so that both sets start out equal.
    for (int n = 0; n < CONTROLLER_COUNT; ++n)
        previousChannels[n] = liveChannels[n];
    setDefaultKeys();
}

void Settings::setDefaultKeys() { vx::setDefaultKeys(keyBindings); }

// Fields go to the visitor by reference: Loader overwrites them, Saver only reads them. The texts
// are the stored value names, so renaming one here loses the value saved under the old name. A
// group without a case, such as GROUP_CONTROLLERS or GROUP_KEYS, visits nothing.
void Settings::visitGroup(int group, SettingsVisitor& v)
{
    switch (group) {
    case GROUP_GENERAL:
        v.boolValue("First Use", general.firstUse);
        v.intValue("Graphics Card", general.graphicsCard);
        v.intValue("Resolution", general.resolution);
        v.boolValue("Windowed", general.windowed);
        v.boolValue("Immediate Mode", general.immediateMode);
        v.textValue("Language", general.language);
        v.intValue("Window X", general.windowX);
        v.intValue("Window Y", general.windowY);
        v.intValue("Window W", general.windowW);
        v.intValue("Window H", general.windowH);
        break;
    case GROUP_SOUND:
        v.boolValue("Sound", sound.enabled);
        v.intValue("Sound FX Volume", sound.soundFxVolume);
        v.intValue("Engine FX Volume", sound.engineFxVolume);
        break;
    case GROUP_GRAPHICS:
        v.intValue("Env Mapping", graphics.envMapping);
        v.intValue("Reflections", graphics.reflections);
        v.intValue("Wavy Reflections", graphics.wavyReflections);
        v.intValue("Terrain Bumpmapping", graphics.terrainBumpmapping);
        v.intValue("Terrain Detail", graphics.terrainDetail);
        v.intValue("Shadow Detail", graphics.shadowDetail);
        v.intValue("Terrain Objects", graphics.terrainObjects);
        v.intValue("Particle FX", graphics.particleFx);
        v.intValue("Terrain Extent", graphics.terrainExtent);
        v.intValue("Object Visibility", graphics.objectVisibility);
        v.intValue("Photo Res", graphics.photoRes);
        break;
    case GROUP_SINGLE_PILOT:
        v.intValue("Controller", singlePilot.controller);
        v.intValue("Aircraft", singlePilot.aircraft);
        v.intValue("Landscape", singlePilot.landscape);
        v.boolValue("Photo", singlePilot.photo);
        v.intValue("View", singlePilot.view);
        v.intValue("Start Position", singlePilot.startPosition);
        v.floatValue("Custom Pos X", singlePilot.customPosX);
        v.floatValue("Custom Pos Z", singlePilot.customPosZ);
        v.floatValue("Custom Orient X", singlePilot.customOrientX);
        v.floatValue("Custom Orient Y", singlePilot.customOrientY);
        v.floatValue("Custom Orient Z", singlePilot.customOrientZ);
        v.intValue("Multicam Size", singlePilot.multicamSize);
        v.intValue("Multicam Pos", singlePilot.multicamPos);
        v.intValue("Multicam View", singlePilot.multicamView);
        v.boolValue("Dials", singlePilot.dials);
        v.boolValue("Toggle Gear", singlePilot.toggleGear);
        v.boolValue("Toggle Flaps", singlePilot.toggleFlaps);
        break;
    // "Landscape" and "Photo" are also names in the single-pilot group; they do not clash because
    // each group has its own key.
    case GROUP_TWO_PILOT:
        v.intValue("Aircraft 1", twoPilot.aircraft1);
        v.intValue("Aircraft 2", twoPilot.aircraft2);
        v.intValue("Controller 1", twoPilot.controller1);
        v.intValue("Controller 2", twoPilot.controller2);
        v.intValue("Landscape", twoPilot.landscape);
        v.boolValue("Photo", twoPilot.photo);
        v.intValue("View 1", twoPilot.view1);
        v.intValue("View 2", twoPilot.view2);
        v.boolValue("Dogfighting", twoPilot.dogfighting);
        v.boolValue("Visual Help", twoPilot.visualHelp);
        break;
    case GROUP_VIEWS:
        v.intValue("FOV", views.fov);
        v.floatValue("Stand Zoom", views.standZoom);
        v.floatValue("Chase View", views.chaseView);
        break;
    case GROUP_WIND:
        v.intValue("Strength", wind.strength);
        v.intValue("Direction", wind.direction);
        v.intValue("Variability", wind.variability);
        v.intValue("Turbulence", wind.turbulence);
        v.intValue("Gradient", wind.gradient);
        v.intValue("Falloff", wind.falloff);
        v.intValue("Pressure", wind.pressure);
        v.floatValue("Wind X", wind.windX);
        v.floatValue("Wind Z", wind.windZ);
        v.floatValue("Thermal Strength", wind.thermalStrength);
        v.boolValue("Show Icon", wind.showIcon);
        break;
    case GROUP_FAILURES:
        v.boolValue("Unlimited Fuel", failures.unlimitedFuel);
        v.intValue("Fuel Tank", failures.fuelTank);
        v.intValue("Engine", failures.engine);
        v.intValue("Airframe", failures.airframe);
        v.intValue("Servo", failures.servo);
        v.intValue("Gear", failures.gear);
        v.intValue("Transmitter", failures.transmitter);
        v.boolValue("Indestructable", failures.indestructable);
        v.boolValue("Auto Restarts", failures.autoRestarts);
        break;
    default:
        break;
    }
}

// A version differs when it is not a DWORD, cannot be read, or is another number: with
// SETTINGS_VERSION at 100, a stored 99 gives true and 100 gives false. Without a "Version" value
// the result is false, so a store that has none yet is loaded as ours.
bool storedVersionDiffers(RegistryKey& general)
{
    uint32_t type = 0;
    int32_t version = SETTINGS_VERSION;
    return general.storedType("Version", type) &&
           (type != REGISTRY_DWORD || !general.readInt("Version", version) || version != SETTINGS_VERSION);
}

bool Settings::loadSettings() { return loadSettings(registryStore()); }

bool Settings::loadSettings(RegistryStore& store)
{
    RegistryKey key(store);
    key.setRoot(REGISTRY_LOCAL_MACHINE);
    // General is group 0, so the version is checked before any field is touched; when it differs,
    // the members stay as they were.
    for (int group = 0; group < SETTINGS_GROUP_COUNT; ++group) {
        if (!key.openKey(groupKey(group)))
            return false;
        switch (group) {
        case GROUP_GENERAL: {
            // Another version's file is kept beside before anything can replace it.
            if (storedVersionDiffers(key)) {
                key.closeKey();
                store.keepAsBad();
                return false;
            }
            // Read here and not through visitGroup, because Saver would then write it back.
            if (key.storedAs("Install Dir", REGISTRY_STRING))
                key.readString("Install Dir", general.installDir, SETTINGS_TEXT_SIZE);
            break;
        }
        case GROUP_CONTROLLERS: {
            for (int n = 1; n < CONTROLLER_COUNT; ++n) {
                uint8_t image[CHANNEL_IMAGE_SIZE];
                // The buffer starts as the record's present contents, and is applied only after a
                // successful read of the right type. Record 0 is not stored: the loops here and in
                // saveSettings start at 1.
                liveChannels[n].toImage(image);
                // A damaged image (map outside 0-7, non-finite numbers) keeps the record's defaults.
                if (key.storedAs(controllerValueName(n), REGISTRY_BINARY) &&
                    key.readBinary(controllerValueName(n), image, sizeof image))
                    liveChannels[n].fromImage(image);
            }
            // Set again after the images are applied, so record 5 is smoothed whatever its stored
            // image says.
            liveChannels[5].smoothing = 1;
            break;
        }
        case GROUP_KEYS:
            for (int a = 0; a < KEY_ACTION_COUNT; ++a) {
                // A copy is filled so that kind and code are accepted or refused together. If only
                // the code is stored, it is paired with the kind already held and that pair is
                // tested; a refused pair leaves the whole binding as it was.
                KeyBinding b = keyBindings[a];
                for (auto [j, field] : {std::pair{0, &b.kind}, {1, &b.code}})
                    if (key.storedAs(keyValueName(a, j), REGISTRY_DWORD))
                        key.readInt(keyValueName(a, j), *field);
                if (isValidBinding(b))
                    keyBindings[a] = b;
            }
            break;
        default:
            break;
        }
        Loader loader(key);
        visitGroup(group, loader);
        key.closeKey();
    }
    holdToRanges();
    return true;
}

bool Settings::saveSettings() { return saveSettings(registryStore()); }

bool Settings::saveSettings(RegistryStore& store)
{
    // Every group reaches the file in one replace of the whole file.
    struct HeldSaves {
        RegistryStore& store;
        explicit HeldSaves(RegistryStore& s) : store(s) { store.holdSaves(true); }
        // Runs on every way out, including the early return when a key cannot be opened, so the
        // store is not left holding saves.
        ~HeldSaves() { store.holdSaves(false); }
    } held(store);
    RegistryKey key(store);
    key.setRoot(REGISTRY_LOCAL_MACHINE);
    for (int group = 0; group < SETTINGS_GROUP_COUNT; ++group) {
        if (!key.openKey(groupKey(group)))
            return false;
        switch (group) {
        case GROUP_GENERAL:
            // Written from the constant, not from general.version, so that storedVersionDiffers
            // accepts this store at the next load.
            key.writeInt("Version", SETTINGS_VERSION);
            break;
        case GROUP_CONTROLLERS:
            for (int n = 1; n < CONTROLLER_COUNT; ++n) {
                uint8_t image[CHANNEL_IMAGE_SIZE];
                liveChannels[n].toImage(image);
                key.writeBinary(controllerValueName(n), image, sizeof image);
            }
            break;
        case GROUP_KEYS:
            for (int a = 0; a < KEY_ACTION_COUNT; ++a) {
                key.writeInt(keyValueName(a, 0), keyBindings[a].kind);
                key.writeInt(keyValueName(a, 1), keyBindings[a].code);
            }
            break;
        default:
            break;
        }
        Saver saver(key);
        visitGroup(group, saver);
    }
    key.closeKey();
    return store.save();
}

void Settings::holdToRanges()
{
    // A number outside goes to the nearer end, not to its default: a volume of 250 becomes 100 and
    // -5 becomes 0.
    auto hold = [](int32_t& value, int32_t low, int32_t high) { value = std::clamp(value, low, high); };
    // Not a number keeps the default, which lies inside every range.
    auto holdFloat = [](float& value, float low, float high, float fallback) {
        // The test comes first because std::clamp works by comparing, and a NaN fails both
        // comparisons and would pass through unchanged. An infinity does compare and ends at a
        // bound.
        value = std::isnan(value) ? fallback : std::clamp(value, low, high);
    };
    const Settings defaults;

    GraphicsSettings& g = graphics;
    hold(g.envMapping, 0, 2);
    hold(g.reflections, 0, 4);
    for (int32_t* level : {&g.wavyReflections, &g.terrainBumpmapping, &g.terrainDetail, &g.shadowDetail,
                           &g.terrainObjects, &g.particleFx, &g.terrainExtent, &g.photoRes})
        hold(*level, 0, 1);
    hold(g.objectVisibility, 0, 2);

    hold(sound.soundFxVolume, 0, 100);
    hold(sound.engineFxVolume, 0, 100);

    SinglePilotSettings& p = singlePilot;
    hold(p.multicamSize, 0, 4);
    hold(p.multicamPos, 0, 3);
    hold(p.multicamView, 0, 3);
    // The flight checks the custom start against its ground; only what no
    // ground holds is refused here.
    constexpr float FAR = 1.0e6f;
    holdFloat(p.customPosX, -FAR, FAR, defaults.singlePilot.customPosX);
    holdFloat(p.customPosZ, -FAR, FAR, defaults.singlePilot.customPosZ);
    // Each component is held on its own, so the vector is not brought to length 1: (3, 0, 1)
    // becomes (1, 0, 1).
    holdFloat(p.customOrientX, -1.0f, 1.0f, defaults.singlePilot.customOrientX);
    holdFloat(p.customOrientY, -1.0f, 1.0f, defaults.singlePilot.customOrientY);
    holdFloat(p.customOrientZ, -1.0f, 1.0f, defaults.singlePilot.customOrientZ);

    hold(views.fov, 20, 150);
    holdFloat(views.standZoom, 5.0f, 100.0f, defaults.views.standZoom);
    holdFloat(views.chaseView, 5.0f, 100.0f, defaults.views.chaseView);

    WindSettings& w = wind;
    hold(w.strength, 0, 30);
    // Clamped, not wrapped: 360 becomes 359, not 0.
    hold(w.direction, 0, 359);
    hold(w.variability, 0, 99);
    hold(w.turbulence, 0, 99);
    hold(w.gradient, 0, 100);
    hold(w.falloff, 20, 300);
    hold(w.pressure, 800, 1200);
    holdFloat(w.windX, -1.0f, 1.0f, defaults.wind.windX);
    holdFloat(w.windZ, -1.0f, 1.0f, defaults.wind.windZ);
    holdFloat(w.thermalStrength, 0.5f, 1.5f, defaults.wind.thermalStrength);

    FailureSettings& f = failures;
    // The tank's lowest value is 1, so a stored 0 becomes 1, while the failure levels below may be
    // 0.
    hold(f.fuelTank, 1, 100);
    for (int32_t* level : {&f.engine, &f.airframe, &f.servo, &f.gear, &f.transmitter})
        hold(*level, 0, 100);
}

} // namespace vx
