// Entry of every test binary: headless drivers and the sanitizer options are
// set here rather than through CTest, so a binary run by hand behaves the same.
#include <gtest/gtest.h>

#include <cstdlib>

#include "SanitizerDefaults.h"

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    // llvmpipe's rasteriser and shader-cache threads can be exiting while the
    // leak checker stops the process at exit, which crashes its tracer; one
    // thread renders the same pixels.
    setenv("LP_NUM_THREADS", "0", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    // The machine's own serial ports and parallel-port driver are never
    // touched: a test that wants an interface brings its own.
    for (const char* port : {"VOLANTRIX_COM1", "VOLANTRIX_COM2", "VOLANTRIX_COM3", "VOLANTRIX_COM4", "VOLANTRIX_TPPORT"})
        setenv(port, "/nonexistent/volantrix-test-device", 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
