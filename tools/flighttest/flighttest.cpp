// Flies a model over flat ground through the scripted runs and prints its
// figures, the same runs the shipped aircraft's tests assert: flighttest
// <models folder> <model name>... A run that did not settle prints how it
// ended instead of a figure.

#include <cstdio>

#include "aircraft/FlightTest.h"
#include "world/PhysicsWorld.h"

namespace {

void print(const char* name, const vx::Figure& f, const char* unit)
{
    if (f.steady())
        std::printf("  %-24s %8.2f %s\n", name, f.value, unit);
    else
        std::printf("  %-24s %8s (%s)\n", name, "-", vx::runEndName(f.end));
}

} // namespace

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
            print("hover collective", f.hoverCollective, "");
            print("hover shaft power", f.hoverShaftPower, "W");
            print("rotor speed", f.rotorSpeed, "rad/s");
            print("climb rate", f.climbRate, "m/s");
        } else {
            print(f.powered ? "dead-stick glide ratio" : "glide ratio", f.glideRatio, "");
            print(f.powered ? "dead-stick minimum sink" : "minimum sink", f.minimumSink, "m/s");
            print("stall speed", f.stallSpeed, "m/s");
            if (f.powered) {
                print("level top speed", f.levelTopSpeed, "m/s");
                print("climb rate", f.climbRate, "m/s");
            }
        }
    }
    vx::closePhysicsLibrary();
    return failures == 0 ? 0 : 1;
}
