#include "screens/FlightDriver.h"

#include "platform/GraphicsDevice.h"
#include "screens/FlightScreenBase.h"
#include "shell/Globals.h"

namespace vx {

FlightDriver::FlightDriver(FlightScreenBase& flight, int frameMs_) : frameMs(frameMs_), flight_(flight)
{
    flight_.clock = [this] { return now; };
}

int FlightDriver::load()
{
    flight_.done = 0;
    const int r = flight_.load();
    if (r != 0)
        flight_.done = 1;
    return r;
}

void FlightDriver::frame()
{
    if (flight_.done)
        return;
    now += uint32_t(frameMs);
    flight_.pollInput();
    if (!flight_.done && !quitRequested)
        flight_.handleInput();
    if (flight_.done || quitRequested)
        return;
    if (script)
        script(flight_);
    flight_.update();
    if (flight_.done)
        return;
    flight_.render();
    if (presentFrames && graphicsDevice)
        graphicsDevice->present();
}

void FlightDriver::frames(int count)
{
    for (int i = 0; i < count && !flight_.done; ++i)
        frame();
}

void FlightDriver::flyFor(int simulatedMs)
{
    const int target = flight_.stepCount + simulatedMs / 10;
    // At the slowest speed a frame simulates half its time; a flight without
    // a scene simulates none and must not hold the caller forever.
    const long limit = 4L * simulatedMs / (frameMs > 0 ? frameMs : 1) + 8;
    for (long i = 0; i < limit && flight_.stepCount < target && !flight_.done; ++i)
        frame();
}

} // namespace vx
