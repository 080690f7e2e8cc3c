// Entry of every test binary: headless drivers and the sanitizer options are
// set here rather than through CTest, so a binary run by hand behaves the same.
#include <gtest/gtest.h>

#include <cstdlib>

#include "HeadlessDrivers.h"
#include "SanitizerDefaults.h"

int main(int argc, char** argv)
{
    vx::test::useHeadlessDrivers();
    // The machine's own serial ports and parallel-port driver are never
    // touched: a test that wants an interface brings its own.
    for (const char* port : {"VOLANTRIX_COM1", "VOLANTRIX_COM2", "VOLANTRIX_COM3", "VOLANTRIX_COM4", "VOLANTRIX_TPPORT"})
        setenv(port, "/nonexistent/volantrix-test-device", 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
