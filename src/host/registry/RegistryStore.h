#pragma once
// The settings store: keys holding named values, kept in a REGEDIT4-style
// text file. Key and value names compare without regard to case and keep the
// case they were first written with.
//
//   REGEDIT4
//
//   [HKEY_LOCAL_MACHINE\Software\...\General]
//   "Version"=dword:00000064
//   "Language"="English"
//   "Controller 1"=hex:00,01,...
//
// Writes replace the file atomically (temporary file, fsync, rename). A file
// that cannot be parsed is copied beside as "<name>.bad" and the store starts
// empty, so the user's file survives until the next save replaces it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vx {

enum RegistryType : uint32_t {
    REGISTRY_STRING = 1, // text with its terminating zero
    REGISTRY_BINARY = 3,
    REGISTRY_DWORD = 4,  // 4 bytes, little-endian
};

struct RegistryValue {
    std::string name;
    uint32_t type = REGISTRY_BINARY;
    std::vector<uint8_t> data;
};

struct RegistryKeyData {
    std::string path;
    std::vector<RegistryValue> values;
};

enum class RegistryRead {
    OK,        // the stored bytes were copied (possibly fewer than asked)
    NOT_FOUND, // no such key or value: the target is unchanged
    MORE_DATA, // stored value longer than the target: the target is unchanged
};

class RegistryStore {
public:
    // Parses REGEDIT4 text; false (and `keys` unspecified) on any malformed line.
    static bool parse(const std::string& text, std::vector<RegistryKeyData>& keys);
    static std::string format(const std::vector<RegistryKeyData>& keys);

    // Reads `path`. A missing file gives an empty store; a corrupt one gives
    // an empty store, a .bad copy and false.
    bool load(const std::string& path);
    // Replaces the contents with parsed text (no file is touched); false and
    // an empty store when the text is malformed.
    bool loadText(const std::string& text);
    // Writes the whole store to its file atomically; clears the dirty mark.
    bool save();
    // Saves when a value changed since the last save.
    bool flush();

    const std::string& filePath() const { return filePath_; }
    bool dirty() const { return dirty_; }
    const std::vector<RegistryKeyData>& keys() const { return keys_; }

    bool hasKey(const std::string& path) const { return findKey(path) != nullptr; }
    // Creates the key when missing (in memory; it reaches the file with the
    // next save).
    void createKey(const std::string& path);
    bool setValue(const std::string& keyPath, const std::string& name, uint32_t type, const uint8_t* data, size_t size);
    const RegistryValue* findValue(const std::string& keyPath, const std::string& name) const;
    // Copies the stored bytes of a value into `target` of `size` bytes.
    RegistryRead readValue(const std::string& keyPath, const std::string& name, uint8_t* target, size_t size) const;

private:
    const RegistryKeyData* findKey(const std::string& path) const;
    RegistryKeyData* findKey(const std::string& path);

    std::string filePath_;
    std::vector<RegistryKeyData> keys_;
    bool dirty_ = false;
};

// $VOLANTRIX_SETTINGS, else $XDG_CONFIG_HOME/volantrix/settings.reg, else
// ~/.config/volantrix/settings.reg.
std::string settingsFilePath();

// The process-wide store, loaded from settingsFilePath() at first use.
RegistryStore& registryStore();
// Drops the process-wide store so that the next use reads the file again
// (after the settings path changed).
void resetRegistryStore();

} // namespace vx
