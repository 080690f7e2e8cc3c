#include "shell/Globals.h"

namespace vx {

Window* mainWindow = nullptr;
GraphicsDevice* graphicsDevice = nullptr;
Renderer* renderer = nullptr;
InputDevices* inputDevices = nullptr;
SoundDevice* soundDevice = nullptr;

} // namespace vx
