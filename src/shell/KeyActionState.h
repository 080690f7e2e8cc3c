#pragma once
// Whether a key action's binding fired, is active, and its channel value,
// read from the bindings of `settings`, the input devices and the live and
// previous controller records. An action or binding that addresses nothing
// that exists is unbound: never fires, reads 0.

namespace vx {

// Went active this frame.
bool keyActionPressed(int action);
// Active now.
bool keyActionHeld(int action);
// The channel value of a channel binding, truncated; 0 for every other kind.
int keyActionAnalog(int action);

} // namespace vx
