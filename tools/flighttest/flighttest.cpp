// Flies a model over flat ground through the scripted runs and prints its
// figures: flighttest <models folder> <model name>...

#include <cstdio>

#include "aircraft/FlightTest.h"
#include "world/PhysicsWorld.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <models folder> <model name>...\n", argv[0]);
        return 2;
    }
    int failures = 0;
    for (int i = 2; i < argc; ++i) {
        vx::FlightTest test;
        const int result = test.load(argv[1], argv[i]);
        if (result != 0) {
            std::fprintf(stderr, "%s: does not load (%d)\n", argv[i], result);
            ++failures;
            continue;
        }
        const vx::FlightFigures f = test.measureAll();
        std::printf("%s\n", argv[i]);
        if (f.helicopter) {
            std::printf("  hover collective   %8.3f\n", f.hoverCollective);
            std::printf("  hover shaft power  %8.1f W\n", f.hoverShaftPower);
            std::printf("  rotor speed        %8.1f rad/s\n", f.rotorSpeed);
            std::printf("  climb rate         %8.2f m/s\n", f.climbRate);
        } else {
            std::printf("  glide ratio        %8.2f\n", f.glideRatio);
            std::printf("  minimum sink       %8.2f m/s\n", f.minimumSink);
            std::printf("  stall speed        %8.2f m/s\n", f.stallSpeed);
            if (f.powered) {
                std::printf("  level top speed    %8.2f m/s\n", f.levelTopSpeed);
                std::printf("  climb rate         %8.2f m/s\n", f.climbRate);
            }
        }
    }
    vx::closePhysicsLibrary();
    return failures == 0 ? 0 : 1;
}
