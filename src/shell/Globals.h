#pragma once
// Process-wide state of the simulator; everything runs on the one window thread.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vx {

class Window;
class GraphicsDevice;
class Renderer;
class InputDevices;
class SoundDevice;
class SoundBuffer;
class SerialPortInterface;
class TpPortInterface;

extern Window* mainWindow;
extern GraphicsDevice* graphicsDevice;
extern Renderer* renderer;
extern InputDevices* inputDevices;
extern SoundDevice* soundDevice; // kept even when its set-up failed

extern uint8_t quitRequested;     // a close request: ends every screen loop
extern uint8_t restoreRequested;  // the client size changed: the loop restores the device
extern uint8_t quitBlocked;       // close requests are ignored (the exit picture)
extern uint8_t devicePreserveFlag;
extern uint8_t appActive;         // focused and not minimised
extern uint8_t useHardwareCursor; // full screen shows the window cursor as the device cursor
extern uint8_t highResTimer;
extern float mouseScaleX, mouseScaleY; // back-buffer size / client size
extern int clientWidth, clientHeight;  // last client size seen

// The installation folder, the current directory between operations.
extern std::string installDir;
// A folder below installDir ("languages", "landscapes/3d").
std::string installPath(const std::string& folder);

inline constexpr size_t TEXT_BUFFER_SIZE = 1024;
// Shared formatting target for messages and names.
extern char textBuffer[TEXT_BUFFER_SIZE];
extern const char* const emptyText;

extern SoundBuffer* clickSound;
extern SerialPortInterface* serialPorts[4]; // COM1 to COM4
extern TpPortInterface* tpPort;

} // namespace vx
