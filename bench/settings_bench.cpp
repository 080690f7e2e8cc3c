// Loading the settings file: the store's parse and the settings loader over a
// file that holds the program's own values and many more besides (a file
// other versions and tools kept adding to). The time per key must stay the
// same from 4,000 to 40,000 keys.

#include <benchmark/benchmark.h>

#include "host/registry/RegistryStore.h"
#include "shell/Settings.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace vx {
namespace {

namespace fs = std::filesystem;

// The saved defaults, then `extra` more values spread over the groups.
std::string settingsText(int extra)
{
    RegistryStore store;
    Settings defaults;
    defaults.saveSettings(store);
    std::string text = RegistryStore::format(store.keys());
    for (int group = 0; group < SETTINGS_GROUP_COUNT; ++group) {
        text += "\n[HKEY_LOCAL_MACHINE\\" + std::string(SETTINGS_KEY) + settingsGroupName(group) + "]\n";
        for (int i = group; i < extra; i += SETTINGS_GROUP_COUNT) {
            char line[64];
            std::snprintf(line, sizeof line, "\"Extra %d\"=dword:%08x\n", i, unsigned(i));
            text += line;
        }
    }
    return text;
}

void BM_SettingsLoad(benchmark::State& state)
{
    const fs::path file = fs::temp_directory_path() / ("vx_settings_bench_" + std::to_string(::getpid()) + ".reg");
    std::ofstream(file, std::ios::binary) << settingsText(int(state.range(0)));
    for (auto _ : state) {
        RegistryStore store;
        Settings loaded;
        if (!store.load(file.string()) || !loaded.loadSettings(store)) {
            state.SkipWithError("the settings file did not load");
            break;
        }
        benchmark::DoNotOptimize(loaded.wind.strength);
    }
    state.SetComplexityN(state.range(0));
    state.counters["keys"] = double(state.range(0));
    fs::remove(file);
}
BENCHMARK(BM_SettingsLoad)->Arg(4000)->Arg(40000)->Arg(400000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vx
