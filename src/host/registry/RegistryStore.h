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
// A save replaces the whole file at once (temporary file beside the target,
// fsync, rename, fsync of the folder), so a kill at any moment leaves the old
// or the new file; temporary files of saves whose process no longer runs are
// removed by the next load. A link is written through to its target and the
// file keeps its mode; only a regular file is ever read or replaced, and a
// read-only one (no write permission for anyone) is never replaced.
// A leading UTF-8 byte-order mark is skipped. A malformed line loses only
// itself; a file with such lines, or one that cannot be parsed at all, is
// copied beside as "<name>.bad" (earlier copies move on to "<name>.bad.1" up
// to "<name>.bad.4"); a file that cannot be parsed leaves the store empty. A
// file that exists but cannot be read is never written over.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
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

// What load() found at the store's path.
enum class RegistryFile {
    NONE,       // no load yet
    MISSING,    // no file: the store starts empty and the first save creates it
    READ,       // parsed
    CORRUPT,    // could not be parsed: kept beside as "<name>.bad"
    UNREADABLE, // exists but could not be read, or is no regular file: never replaced
    PARTIAL,    // parsed except for malformed lines (skippedLines()): kept beside as "<name>.bad"
};

class RegistryStore {
public:
    // Parses REGEDIT4 text; false (and `keys` unspecified) on any malformed line.
    static bool parse(const std::string& text, std::vector<RegistryKeyData>& keys);
    // As above, but a malformed line loses only itself (a value under a
    // malformed key line has no key, so it is lost too); their numbers,
    // counted from 1, go to `skipped`. False only for text without the header.
    static bool parse(const std::string& text, std::vector<RegistryKeyData>& keys, std::vector<size_t>& skipped);
    static std::string format(const std::vector<RegistryKeyData>& keys);

    // Reads `path`. A missing file gives an empty store; a corrupt one gives
    // an empty store, a .bad copy and false; one with malformed lines the
    // other values, a .bad copy and false; an unreadable one an empty store
    // that refuses to save, and false. A read-only file is read and never
    // saved over.
    bool load(const std::string& path);
    // Replaces the contents with parsed text (no file is touched); false and
    // an empty store when the text is malformed.
    bool loadText(const std::string& text);
    // Writes the whole store to its file atomically; clears the dirty mark.
    // False (with the reason in lastError) when the file could not be read
    // at load or the write failed; the file on disk is then unchanged.
    bool save();
    // Saves when a value changed since the last save, unless saves are held.
    bool flush();
    // While held, flush() writes nothing, so that many keys reach the file in
    // one save.
    void holdSaves(bool held) { savesHeld_ = held; }
    // Copies the file as it was read to "<name>.bad", for a file whose
    // contents will not all be used; earlier copies move on by one, the
    // oldest of BAD_COPY_COUNT dropping out. Once per load. When that copy
    // fails the store stops saving, so that the file is not lost.
    bool keepAsBad();

    static constexpr int BAD_COPY_COUNT = 5;

    const std::string& filePath() const { return filePath_; }
    std::string badCopyPath() const { return filePath_ + ".bad"; }
    // The copy kept `age` bad files ago (0: the newest, "<name>.bad").
    std::string badCopyPath(int age) const;
    RegistryFile fileState() const { return fileState_; }
    // Line numbers of the malformed lines the last load skipped.
    const std::vector<size_t>& skippedLines() const { return skippedLines_; }
    // False when a save would replace a file that could not be read or kept,
    // or that is read-only.
    bool writable() const { return writable_; }
    // The file read was read-only, so the store does not save over it.
    bool readOnly() const { return readOnly_; }
    // keepAsBad() copied the file read since the last load (or found it kept).
    bool badCopyKept() const { return keptAsBad_; }
    // Why the last load or save failed, as the system says it.
    const std::string& lastError() const { return lastError_; }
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
    using NameIndex = std::unordered_map<std::string, size_t>; // folded name -> position

    const RegistryKeyData* findKey(const std::string& path) const;
    RegistryKeyData* findKey(const std::string& path);
    void rebuildIndex();
    void clear();

    std::string filePath_;
    std::vector<RegistryKeyData> keys_;
    NameIndex keyIndex_;
    std::vector<NameIndex> valueIndex_; // one per key
    std::string loadedText_;            // the file as read, for keepAsBad
    RegistryFile fileState_ = RegistryFile::NONE;
    std::vector<size_t> skippedLines_;
    std::string lastError_;
    bool writable_ = true;
    bool readOnly_ = false;
    bool keptAsBad_ = false;
    bool dirty_ = false;
    bool savesHeld_ = false;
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
