/*
 * Reads and writes typed values under one open key, whose full path in `path_` also serves as the
 * open flag: while it is empty, every read and write fails without reaching the store. Integers
 * and floats travel as four little-endian bytes, and the typed readers all go through
 * readBinary(), which does not check the stored type. Opening a key first closes the previous one,
 * and closing is what flushes the store.
 */
#include "shell/RegistryKey.h"

#include "host/files/ByteOrder.h"
#include "host/registry/RegistryStore.h"

#include <bit>
#include <vector>

namespace vx {

RegistryKey::RegistryKey() : store_(&registryStore()) {}

RegistryKey::RegistryKey(RegistryStore& store) : store_(&store) {}

RegistryKey::~RegistryKey() { closeKey(); }

// Takes effect at the next open, since the path of a key already open was built with the earlier
// root.
bool RegistryKey::setRoot(RegistryRoot root)
{
    root_ = root;
    return true;
}

std::string RegistryKey::fullPath(const std::string& subKey) const
{
    // Backslashes at either end are dropped, so "\Software\App\" and "Software\App" name the same
    // key, and a name of backslashes alone counts as empty.
    std::string sub = subKey;
    while (!sub.empty() && sub.back() == '\\')
        sub.pop_back();
    while (!sub.empty() && sub.front() == '\\')
        sub.erase(sub.begin());
    if (sub.empty())
        return std::string();
    return std::string(root_ == REGISTRY_LOCAL_MACHINE ? "HKEY_LOCAL_MACHINE\\" : "HKEY_CURRENT_USER\\") + sub;
}

bool RegistryKey::openKey(const std::string& subKey)
{
    closeKey();
    path_ = fullPath(subKey);
    if (path_.empty())
        return false;
    store_->createKey(path_);
    return true;
}

bool RegistryKey::openExistingKey(const std::string& subKey)
{
    closeKey();
    // `path_` is set only once the key is found, so a failed open leaves this object closed.
    const std::string path = fullPath(subKey);
    if (path.empty() || !store_->hasKey(path))
        return false;
    path_ = path;
    return true;
}

bool RegistryKey::closeKey()
{
    if (path_.empty())
        return false;
    // Cleared before the flush, so the key counts as closed even when saving fails.
    path_.clear();
    return store_->flush();
}

bool RegistryKey::writeString(const std::string& name, const std::string& text)
{
    std::vector<uint8_t> bytes(text.begin(), text.end());
    // The terminating zero is stored too; readString() counts it against its capacity.
    bytes.push_back(0);
    return !path_.empty() && store_->setValue(path_, name, REGISTRY_STRING, bytes.data(), bytes.size());
}

bool RegistryKey::writeInt(const std::string& name, int32_t value)
{
    uint8_t bytes[4];
    writeLe32(bytes, uint32_t(value));
    return !path_.empty() && store_->setValue(path_, name, REGISTRY_DWORD, bytes, 4);
}

bool RegistryKey::writeFloat(const std::string& name, float value)
{
    uint8_t bytes[4];
    writeLe32(bytes, std::bit_cast<uint32_t>(value));
    return writeBinary(name, bytes, 4);
}

bool RegistryKey::writeBool(const std::string& name, bool value)
{
    uint8_t byte = value ? 1 : 0;
    return writeBinary(name, &byte, 1);
}

bool RegistryKey::writeBinary(const std::string& name, const uint8_t* bytes, size_t n)
{
    return !path_.empty() && store_->setValue(path_, name, REGISTRY_BINARY, bytes, n);
}

bool RegistryKey::readBinary(const std::string& name, uint8_t* buffer, size_t n)
{
    return !path_.empty() && store_->readValue(path_, name, buffer, n) == RegistryRead::OK;
}

bool RegistryKey::readInt(const std::string& name, int32_t& target)
{
    uint8_t bytes[4];
    // Seeded with the current value because a shorter stored value replaces only the first, low
    // bytes: 0x01020304 with a stored single byte FF becomes 0x010203FF.
    writeLe32(bytes, uint32_t(target));
    if (!readBinary(name, bytes, 4))
        return false;
    target = int32_t(readLe32(bytes));
    return true;
}

bool RegistryKey::readInt(const std::string& name, float& target)
{
    // Carries the bit pattern, not a converted number, which matches the bytes writeFloat()
    // stores.
    int32_t bits = std::bit_cast<int32_t>(target);
    if (!readInt(name, bits))
        return false;
    target = std::bit_cast<float>(bits);
    return true;
}

bool RegistryKey::readBool(const std::string& name, bool& target)
{
    uint8_t byte = target ? 1 : 0;
    if (!readBinary(name, &byte, 1))
        return false;
    target = byte != 0;
    return true;
}

bool RegistryKey::storedType(const std::string& name, uint32_t& type) const
{
    const RegistryValue* value = path_.empty() ? nullptr : store_->findValue(path_, name);
    if (!value)
        return false;
    type = value->type;
    return true;
}

bool RegistryKey::storedAs(const std::string& name, uint32_t type) const
{
    uint32_t found = 0;
    return storedType(name, found) && found == type;
}

bool RegistryKey::readString(const std::string& name, std::string& target, size_t capacity)
{
    // Zero-filled, so a shorter value stored without a terminator still ends. With capacity 4,
    // "abc" fits and "abcd" fails.
    std::vector<uint8_t> buffer(capacity, 0);
    if (!readBinary(name, buffer.data(), capacity))
        return false;
    size_t length = 0;
    while (length < capacity && buffer[length] != 0)
        ++length;
    if (length == capacity)
        return false; // no room for the terminating zero
    target.assign(buffer.begin(), buffer.begin() + long(length));
    return true;
}

} // namespace vx
