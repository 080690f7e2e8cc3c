#pragma once
// The sanitizer options and leak suppressions of the test and fuzz binaries.
// Defines the sanitizer runtime's hooks: include it in one file per binary.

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
