#pragma once
// Losing the connection to the window system (the X server ended, a remote
// display dropped) ends the program at once: nothing can be drawn or asked of
// the display any more, and any later call into it would wait for ever. The
// handler given here runs first, for what needs no display (saving the
// settings); then the process ends with status 1, running no exit handlers
// and no static destructors, which could call the window system again.

namespace vx {

class Window;

using DisplayLostHandler = void (*)();

// Installs the handler for this process.
void onDisplayLost(DisplayLostHandler handler);

// Takes the path above when the window system has closed the connection that
// `window` lives on; returns otherwise. Asks the connection only, never the
// window system, so it serves long stretches without window calls (loading).
void checkDisplayConnection(const Window* window);

} // namespace vx
