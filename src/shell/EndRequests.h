#pragma once
// Ends that do not wait for the screens to finish: a termination signal
// (logout, a closed terminal, Ctrl+C) or the lost display. Start-up and
// shut-down (Startup.cpp) own what such an end saves and releases.

namespace vx {

// Ends the program at once, with the settings saved, when a termination
// signal arrived or the display was lost; returns otherwise. The frame loop
// calls it every pass; long work without frames (loading) calls it too.
void endIfAsked();

} // namespace vx
