// The settings file parser and the settings loader on damaged files: a parse
// either fails cleanly or gives a store whose values load without reading past
// any record or binding, and every number loaded lies in its range.
#include "host/registry/RegistryStore.h"
#include "shell/Settings.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    vx::RegistryStore store;
    if (!store.loadText(text))
        return 0;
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
