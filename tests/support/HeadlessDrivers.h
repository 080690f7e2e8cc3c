#pragma once
// What the test and fuzz binaries set before anything opens a device.

#include <cstdlib>

namespace vx::test {

// The headless drivers, unless the environment names others: offscreen video,
// no audio output, llvmpipe on one thread (its rasteriser and shader-cache
// threads can be exiting while the leak checker stops the process at exit,
// which crashes its tracer; one thread renders the same pixels).
inline void useHeadlessDrivers()
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("LP_NUM_THREADS", "0", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
}

} // namespace vx::test
