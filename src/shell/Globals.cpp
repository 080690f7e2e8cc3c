/*
 * Defines the process-wide state with its values before start-up: no devices, no quit request,
 * application active, mouse scale 1. The pointers start null, and users such as the controller
 * code test them before use.
 */
#include "shell/Globals.h"

namespace vx {

Window* mainWindow = nullptr;
GraphicsDevice* graphicsDevice = nullptr;
Renderer* renderer = nullptr;
InputDevices* inputDevices = nullptr;
SoundDevice* soundDevice = nullptr;

uint8_t quitRequested = 0;
uint8_t restoreRequested = 0;
uint8_t quitBlocked = 0;
uint8_t devicePreserveFlag = 0;
uint8_t appActive = 1;
uint8_t useHardwareCursor = 1;
uint8_t highResTimer = 1;
float mouseScaleX = 1.0f, mouseScaleY = 1.0f;
int clientWidth = 0, clientHeight = 0;

std::string installDir;

// With no installDir set the folder stays relative to the current directory; a leading "/" would
// make it an absolute path.
std::string installPath(const std::string& folder) { return installDir.empty() ? folder : installDir + "/" + folder; }
char textBuffer[TEXT_BUFFER_SIZE] = {};
const char* const emptyText = "";

SoundBuffer* clickSound = nullptr;
SerialPortInterface* serialPorts[4] = {};
TpPortInterface* tpPort = nullptr;

} // namespace vx
