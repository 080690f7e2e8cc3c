#pragma once
// Raw readings of any controller number: the keyboard (0), the serial
// interfaces (1 to 4), the parallel-port interface (5) and the game
// controllers (6 to 13), through `inputDevices`, `serialPorts` and `tpPort`.

namespace vx {

// Reads every serial interface that exists and the parallel-port interface
// when it exists (once per frame, before their channels are used).
void readInterfaces();
// Polls every attached game controller, then reads the interfaces.
void pollControllers();
// Whether the controller has something to read from right now: an interface
// object or an attached game controller; the keyboard has no raw channels.
bool controllerReadable(int controller);
// Whether the controller is there to fly with: the keyboard always, an
// interface when its port or driver opened, a game controller when attached.
bool controllerConnected(int controller);
// Raw channel c (0 to 7) of the controller as its interface reports it: the
// packet byte, the pulse width, or the axis; 0 when it is not readable.
int rawChannelValue(int controller, int c);

} // namespace vx
