#pragma once
// Process-wide state of the simulator; everything runs on the one window thread.

namespace vx {

class Window;
class GraphicsDevice;
class Renderer;
class InputDevices;
class SoundDevice;

extern Window* mainWindow;
extern GraphicsDevice* graphicsDevice;
extern Renderer* renderer;
extern InputDevices* inputDevices;
extern SoundDevice* soundDevice;

} // namespace vx
