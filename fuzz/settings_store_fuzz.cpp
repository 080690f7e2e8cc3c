// The settings file as the program meets it at start and exit: loaded from
// disk (a damaged file kept beside as ".bad", byte for byte, and never written
// over by the load; the values of its good lines kept), read into the
// settings, saved, and read back the same.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/registry/RegistryStore.h"
#include "shell/Settings.h"
#include "support/FuzzSupport.h"

namespace {

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string folder = vx::fuzz::scratchFolder("settings");
    const std::string file = folder + "/settings.reg", bad = file + ".bad";
    vx::RegistryStore store;
    for (int age = 0; age < vx::RegistryStore::BAD_COPY_COUNT; ++age)
        std::filesystem::remove(bad + (age ? "." + std::to_string(age) : std::string()));
    const std::string input(reinterpret_cast<const char*>(data), size);
    vx::fuzz::writeFile(file, input);

    const bool parsed = store.load(file);
    if (readAll(file) != input)
        __builtin_trap();
    if (!parsed && (!std::filesystem::exists(bad) || readAll(bad) != input))
        __builtin_trap();
    std::vector<vx::RegistryKeyData> keys;
    std::vector<size_t> skipped;
    if (vx::RegistryStore::parse(input, keys, skipped) &&
        vx::RegistryStore::format(keys) != vx::RegistryStore::format(store.keys()))
        __builtin_trap();
    vx::Settings settings;
    settings.loadSettings(store);
    if (!settings.saveSettings(store))
        __builtin_trap();

    vx::RegistryStore again;
    if (!again.load(file))
        __builtin_trap();
    vx::Settings reread;
    if (!reread.loadSettings(again) || !reread.saveSettings(again) ||
        vx::RegistryStore::format(again.keys()) != vx::RegistryStore::format(store.keys()))
        __builtin_trap();
    return 0;
}
