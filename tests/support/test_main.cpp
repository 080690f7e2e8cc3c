// Entry of every test binary: headless drivers and the sanitizer options are
// set here rather than through CTest, so a binary run by hand behaves the same.
#include <gtest/gtest.h>

#include <cstdlib>

extern "C" {

// The leak check's thread scan still faults on dynamic thread-local blocks at
// exit (the menu page thumbs test, run alone), so those blocks are not tracked.
const char* __asan_default_options() { return "abort_on_error=1:detect_leaks=1:intercept_tls_get_addr=0"; }
const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

// Allocations the system libraries keep for the life of the process.
const char* __lsan_default_suppressions()
{
    return "leak:libGLX_mesa\n"
           "leak:libGL.so\n"
           "leak:libGLX.so\n"
           "leak:swrast_dri\n"
           "leak:libgallium\n"
           "leak:libLLVM\n"
           "leak:libEGL\n"
           "leak:libdbus\n"
           "leak:libX11\n"
           "leak:libfontconfig\n"
           "leak:libSDL2\n"
           "leak:libopenal\n"
           "leak:libpulse\n"
           "leak:libasound\n";
}

} // extern "C"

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
