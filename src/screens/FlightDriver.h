#pragma once
// Runs a flight without the window's message loop, for tests and
// benchmarks: the frame operations in the loop's order, against a clock
// that advances by a fixed frame time, with an optional script that sets the
// controller's sticks before each update.

#include <cstdint>
#include <functional>

namespace vx {

class FlightScreenBase;

class FlightDriver {
public:
    explicit FlightDriver(FlightScreenBase& flight, int frameMs = 20);

    // The flight's load on the scripted clock; its result.
    int load();
    // One frame; nothing once the flight is done.
    void frame();
    void frames(int count);
    // Frames until at least this much more time has been simulated.
    void flyFor(int simulatedMs);

    // Between the key actions and the update: a stand-in for a transmitter.
    std::function<void(FlightScreenBase&)> script;
    // Present each frame, as the window's loop does: the GL driver holds a
    // frame's commands until then, so frames never presented pile up.
    bool presentFrames = true;
    uint32_t now = 1000;
    int frameMs;

private:
    FlightScreenBase& flight_;
};

} // namespace vx
