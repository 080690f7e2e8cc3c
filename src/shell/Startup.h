#pragma once
// The simulator's entry, its devices and its main window's message handling.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vx {

class Screen;
class SoundBuffer;
struct WindowEvent;

using ScreenFactory = std::function<std::unique_ptr<Screen>()>;

struct StartupConfig {
    ScreenFactory firstScreen; // the main menu
    ScreenFactory exitScreen;  // the exit picture; may be empty
    // Shows a failure page with a language text; empty: a message box.
    std::function<void(int textNumber)> messagePage;
    // The running executable (its folder locates the content); empty: this process's.
    std::string executablePath;
};

// Start-up, the first screen, the exit screen and shut-down. 0 after a normal
// run and when another copy is already running; 1 when start-up failed.
int runSimulator(const StartupConfig& config);

// The name of the one-instance lock.
inline constexpr const char* INSTANCE_LOCK_NAME = "volantrix";

// The installation folder: "Install Dir" when it names a folder holding
// languages/, else the first of <exe>/../content, <exe>/../share/volantrix and
// <exe> that does; empty when none does.
std::string findInstallDir(const std::string& storedInstallDir, const std::string& executablePath);

// ---- Devices ---------------------------------------------------------------

int createDevices();
void deleteDevices();
void clampSettingsToDevice();
// The adapter full-screen modes are listed and created on: the "Graphics
// Card" when it names one, else the first (where a window always goes).
uint32_t fullScreenAdapter();
// The window's own cursor becomes the device cursor and is shown.
void showWindowCursorOnDevice();
// True when start-up is to stop: the chosen game controller is missing and
// the user chose Abort.
bool confirmControllerPresent();

// The graphics side of the frame loop.
bool graphicsReady();
int32_t presentGraphics();
int32_t testGraphicsCooperativeLevel();
void recreateGraphicsDevices();

// ---- Main window -----------------------------------------------------------

void windowProc(const WindowEvent& event);
// Minimum window size, restore request and mouse scale after a size change.
void onWindowResized();

// ---- Shared helpers --------------------------------------------------------

uint32_t currentMillis();
// 1: the parallel-port driver may be probed (every supported system).
int windowsVersionClass();
// "<text> \n\nError #:  <code>   \"<name>\"" into textBuffer, cut to fit; a
// missing text is empty.
void formatError(const char* text, int32_t code);
// Loads sounds/<fileName> into an empty slot (when a sound device exists) at
// the "Sound FX Volume".
void loadSoundFile(SoundBuffer*& slot, const char* fileName);
void playClickSound(SoundBuffer* buffer);
void releaseStartupResources();

} // namespace vx
