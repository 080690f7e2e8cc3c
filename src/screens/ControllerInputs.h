#pragma once
// The raw readings of every controller, as the pages that calibrate and bind
// controllers read them: game controller axes, serial packet channels and
// parallel-port pulse widths, in each interface's own units.

namespace vx {

// Raw channel c (0 to 7) of a controller number; 0 for the keyboard, for an
// interface that does not exist and for anything out of range.
int rawChannelValue(int controller, int channel);

// Polls every game controller and reads every transmitter interface that exists.
void pollControllerInterfaces();

} // namespace vx
