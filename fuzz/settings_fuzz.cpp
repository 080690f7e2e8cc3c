// The settings file parser and the settings loader on damaged files: the
// tolerant parse skips malformed lines (numbered in order, inside the text)
// and keeps a store that writes out as a file the strict parse accepts, and
// the strict parse fails exactly when a line was skipped; the values load
// without reading past any record or binding, and every number loaded lies in
// its range.
#include "host/registry/RegistryStore.h"
#include "shell/Settings.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<vx::RegistryKeyData> keys, strict;
    std::vector<size_t> skipped;
    const bool parsed = vx::RegistryStore::parse(text, keys, skipped);
    if (vx::RegistryStore::parse(text, strict) != (parsed && skipped.empty()))
        __builtin_trap();
    const size_t lineCount = size_t(std::count(text.begin(), text.end(), '\n')) + 1;
    for (size_t i = 0; i < skipped.size(); ++i)
        if (skipped[i] < 2 || skipped[i] > lineCount || (i > 0 && skipped[i] <= skipped[i - 1]))
            __builtin_trap();
    if (!parsed)
        return 0;
    vx::RegistryStore store;
    if (!store.loadText(vx::RegistryStore::format(keys)))
        __builtin_trap();
    vx::Settings s;
    s.loadSettings(store);
    for (const vx::KeyBinding& b : s.keyBindings)
        if (!vx::isValidBinding(b))
            __builtin_trap();
    for (float f : {s.views.standZoom, s.views.chaseView, s.wind.windX, s.wind.windZ, s.wind.thermalStrength,
                    s.singlePilot.customPosX, s.singlePilot.customOrientZ})
        if (!std::isfinite(f))
            __builtin_trap();
    if (s.wind.strength < 0 || s.wind.strength > 30 || s.sound.soundFxVolume < 0 || s.sound.soundFxVolume > 100)
        __builtin_trap();
    for (const vx::ControllerChannels& r : s.liveChannels)
        for (int f = 0; f < vx::CHANNEL_COUNT; ++f)
            if (r.channelOf(f) < 0 || r.channelOf(f) >= vx::CHANNEL_COUNT)
                __builtin_trap();
    std::string again = vx::RegistryStore::format(store.keys());
    vx::RegistryStore reparsed;
    if (!reparsed.loadText(again) || vx::RegistryStore::format(reparsed.keys()) != again)
        __builtin_trap();
    return 0;
}
