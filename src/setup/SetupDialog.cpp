#include "setup/SetupDialog.h"

#include "host/files/Files.h"
#include "host/registry/RegistryStore.h"
#include "host/window/InstanceLock.h"
#include "shell/Language.h"
#include "shell/RegistryKey.h"
#include "shell/Settings.h"
#include "shell/Startup.h"

#include <cstdio>

namespace vx {

namespace {

// As the simulator reads and writes it.
std::string generalKey() { return std::string(SETTINGS_KEY) + settingsGroupName(GROUP_GENERAL); }

// The registry value's size, its terminating zero included.
constexpr size_t LANGUAGE_NAME_SIZE = 260;

bool plainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

} // namespace

std::string displayModeText(const GfxDisplayMode& mode)
{
    int depth = 0;
    switch (mode.format) {
    case FMT_X1R5G5B5:
    case FMT_R5G6B5:
        depth = 16;
        break;
    case FMT_X8R8G8B8:
    case FMT_A8R8G8B8:
        depth = 32;
        break;
    default:
        return std::string();
    }
    char text[64];
    if (mode.refreshRate == 0)
        std::snprintf(text, sizeof text, "%u x %u x %d", mode.width, mode.height, depth);
    else
        std::snprintf(text, sizeof text, "%u x %u x %d, %u Hz", mode.width, mode.height, depth, mode.refreshRate);
    return text;
}

std::vector<SetupMode> buildDisplayModeList(const GfxSystem& system)
{
    std::vector<SetupMode> list(system.adapterModeCount(0));
    for (uint32_t i = 0; i < list.size(); ++i) {
        GfxDisplayMode mode;
        if (gfxFailed(system.enumAdapterModes(0, i, mode)))
            continue; // a mode that cannot be read keeps its place, empty
        list[i].text = displayModeText(mode);
        list[i].selectable = !list[i].text.empty();
    }
    return list;
}

std::string setupLanguageName(RegistryStore& store)
{
    RegistryKey key(store);
    key.setRoot(REGISTRY_LOCAL_MACHINE);
    std::string name;
    if (!key.openExistingKey(generalKey()) || !key.storedAs("Language", REGISTRY_STRING) ||
        !key.readString("Language", name, LANGUAGE_NAME_SIZE) || !plainName(name))
        return "English";
    return name;
}

std::string setupLanguagePath(const std::string& installDir, const std::string& languageName)
{
    std::string path = installDir;
    if (path.empty() || path.back() != '/')
        path += '/';
    return path + "languages/" + languageName + "_setup.txt";
}

bool readLanguageFile(const std::string& path, std::vector<std::string>& texts, int maxTexts)
{
    const std::optional<std::vector<uint8_t>> bytes = readBoundedFile(path, SETUP_LANGUAGE_FILE_LIMIT);
    if (!bytes)
        return false;
    LanguageTexts parsed;
    parsed.parse(bytes->data(), bytes->size());
    texts.clear();
    for (int n = 0; n < parsed.count() && n < maxTexts; ++n)
        texts.push_back(parsed.text(n));
    return true;
}

SetupDialog::SetupDialog(RegistryStore& store) : store_(store) {}

bool SetupDialog::selectable(int index) const
{
    return index >= 0 && size_t(index) < modes_.size() && modes_[size_t(index)].selectable;
}

void SetupDialog::loadDisplaySettings(std::vector<SetupMode> modes)
{
    immediateMode = false;
    resolutionIndex = 0;
    fullScreen = false;
    {
        RegistryKey key(store_);
        key.setRoot(REGISTRY_LOCAL_MACHINE);
        // A value of another type than the simulator stores keeps the default, as there.
        if (key.openKey(generalKey())) {
            if (key.storedAs("Resolution", REGISTRY_DWORD))
                key.readInt("Resolution", resolutionIndex);
            if (key.storedAs("Immediate Mode", REGISTRY_BINARY))
                key.readBool("Immediate Mode", immediateMode);
            bool windowed = true;
            if (key.storedAs("Windowed", REGISTRY_BINARY) && key.readBool("Windowed", windowed))
                fullScreen = !windowed;
        }
    }
    modes_ = std::move(modes);
    if (!selectable(resolutionIndex)) {
        resolutionIndex = 0;
        for (size_t i = 0; i < modes_.size(); ++i)
            if (modes_[i].selectable) {
                resolutionIndex = int(i);
                break;
            }
    }
}

void SetupDialog::onResolutionChanged(int index)
{
    if (selectable(index))
        resolutionIndex = index;
}

SetupSaveResult SetupDialog::saveDisplaySettings()
{
    saveError_.clear();
    // Held while saving, so that a simulator starting now waits its turn. A
    // lock that cannot be taken at all keeps every simulator from starting.
    InstanceLock lock;
    if (!lock.acquire(INSTANCE_LOCK_NAME) && lock.heldElsewhere())
        return SetupSaveResult::SIMULATOR_RUNNING;
    // What the window read at its start may be stale (the simulator saved
    // since, or created the file): only the file as it is now is changed.
    // The store's rules hold: a file it cannot read is never written over,
    // one it cannot parse is kept beside.
    const std::string path = store_.filePath();
    store_.load(path);
    if (!store_.writable()) {
        saveError_ = store_.lastError();
        return SetupSaveResult::FAILED;
    }
    RegistryKey key(store_);
    key.setRoot(REGISTRY_LOCAL_MACHINE);
    // The simulator keeps a file of another version beside and starts from
    // its defaults; the new file starts from them too.
    if (key.openExistingKey(generalKey()) && storedVersionDiffers(key)) {
        key.closeKey();
        if (!store_.keepAsBad()) {
            saveError_ = store_.lastError();
            return SetupSaveResult::FAILED;
        }
        store_.loadText(RegistryStore::format({}));
    }
    if (!key.openKey(generalKey()))
        return SetupSaveResult::FAILED;
    key.writeInt("Resolution", resolutionIndex);
    key.writeBool("Windowed", !fullScreen);
    key.writeBool("Immediate Mode", immediateMode);
    if (!key.closeKey()) {
        saveError_ = store_.lastError();
        return SetupSaveResult::FAILED;
    }
    return SetupSaveResult::SAVED;
}

} // namespace vx
