#pragma once
// One open key of the settings store. Reads copy the stored bytes as they
// are: a missing value leaves the target unchanged, a value longer than the
// target fails and leaves it unchanged, a shorter one overwrites its start.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vx {

class RegistryStore;

enum RegistryRoot {
    REGISTRY_CURRENT_USER = 0,
    REGISTRY_LOCAL_MACHINE = 1,
};

class RegistryKey {
public:
    // The process-wide store unless another is given (tests, tools).
    RegistryKey();
    explicit RegistryKey(RegistryStore& store);
    virtual ~RegistryKey();
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    bool setRoot(RegistryRoot root);
    // Opens `subKey` below the root, creating it when missing.
    bool openKey(const std::string& subKey);
    // Opens `subKey` only when it exists.
    bool openExistingKey(const std::string& subKey);
    // Closes the key; changed values reach the file here unless the store
    // holds its saves.
    bool closeKey();

    bool writeString(const std::string& name, const std::string& text);
    bool writeInt(const std::string& name, int32_t value);
    bool writeFloat(const std::string& name, float value);
    bool writeBool(const std::string& name, bool value);
    bool writeBinary(const std::string& name, const uint8_t* bytes, size_t n);

    bool readBinary(const std::string& name, uint8_t* buffer, size_t n);
    bool readInt(const std::string& name, int32_t& target);
    bool readInt(const std::string& name, float& target);
    bool readBool(const std::string& name, bool& target);
    // A text of at most `capacity` bytes with its terminating zero.
    bool readString(const std::string& name, std::string& target, size_t capacity);
    // The stored type of a value; false when it does not exist.
    bool storedType(const std::string& name, uint32_t& type) const;
    // True when the value exists with this stored type.
    bool storedAs(const std::string& name, uint32_t type) const;

    // The full path of the open key ("HKEY_...\sub\key"), empty when closed.
    const std::string& path() const { return path_; }

private:
    // "HKEY_...\sub\key" of a subkey below the root; empty for an empty name.
    std::string fullPath(const std::string& subKey) const;

    RegistryStore* store_;
    RegistryRoot root_ = REGISTRY_CURRENT_USER;
    std::string path_;
};

} // namespace vx
