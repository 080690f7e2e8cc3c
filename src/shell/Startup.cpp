/*
 * Brings the simulator up, runs its first and exit screens, and takes everything down again.
 * runSimulator leads: it resets the shared globals, reads the settings, finds the content folder
 * and a language, takes the one-instance lock, opens the window, creates the devices and loads the
 * content lists before a screen runs. The order matters, because messages need loaded texts, the
 * devices are built on the window, and later steps read settings that earlier steps may have
 * corrected. Window events act on the same globals through windowProc, which records quitting,
 * activity and size changes as flags. On the way out the settings are saved after the devices are
 * gone but before the window is closed.
 */
#include "shell/Startup.h"

#include "host/clock/Clock.h"
#include "host/errors/ErrorNames.h"
#include "host/files/Files.h"
#include "host/random/Random.h"
#include "host/registry/RegistryStore.h"
#include "host/window/InstanceLock.h"
#include "host/window/MessageBox.h"
#include "host/window/Window.h"
#include "host/window/WindowEvents.h"
#include "platform/GraphicsDevice.h"
#include "platform/Renderer.h"
#include "platform/SoundBuffer.h"
#include "platform/SoundDevice.h"
#include "shell/ContentLists.h"
#include "shell/Globals.h"
#include "shell/InputDevices.h"
#include "shell/Language.h"
#include "shell/Screen.h"
#include "shell/Settings.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace vx {

namespace {

// The smallest client area, in pixels, that onWindowResized lets a window keep; full screen is not
// held to it.
constexpr int MINIMUM_WIDTH = 480, MINIMUM_HEIGHT = 360;

// Owns the window, while mainWindow is the plain pointer the rest of the code uses. The two are
// set and cleared together, so mainWindow does not outlive its object.
std::unique_ptr<Window> ownedWindow;

// The stored "Sound" while a missing sound device holds it off for this run.
bool soundSetupFailed = false;
bool storedSound = true;

// Needs a loaded language for the caption, which is the same text(0) that openMainWindow gives the
// window. Failures before that point go to stderr instead.
void showText(const char* message, MessageBoxIcon icon)
{
    showMessageBox(mainWindow, MessageBoxRequest{text(0), message, icon, BUTTONS_OK});
}

// A failure that carries a result code: the text with the code and its name.
void showError(int textNumber, int32_t code, MessageBoxIcon icon)
{
    // The message is built in the shared textBuffer, so whatever that buffer held before is
    // overwritten.
    formatError(text(textNumber), code);
    showText(textBuffer, icon);
}

// Gives an empty string when the link cannot be read; findInstallDir then has only the stored
// folder to go by.
std::string ownExecutable()
{
    std::error_code error;
    std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : p.string();
}

// The empty path is refused first, because "" / "languages" would be looked up in the current
// directory. The error_code form makes an unreadable path count as "no" instead of throwing.
bool holdsLanguages(const std::filesystem::path& dir)
{
    std::error_code error;
    return !dir.empty() && std::filesystem::is_directory(dir / "languages", error);
}

// 1/12 of the screen from the top-left corner, 10/12 of its size, with the
// single-precision factors of the original geometry.
void defaultGeometry(int& x, int& y, int& w, int& h)
{
    // These values stand if desktopSize leaves them alone. They would give x = 85 and w = 853,
    // since the casts drop the fractions of 85.33 and 853.33.
    int sw = 1024, sh = 768;
    Window::desktopSize(sw, sh);
    x = int(float(sw) * 0.083333336f);
    y = int(float(sh) * 0.083333336f);
    w = int(float(sw) * 0.8333333f);
    h = int(float(sh) * 0.8333333f);
}

// Needs a graphicsDevice whose adapters can be listed, so createDevices asks only after
// initDirect3D has succeeded.
bool fullScreenChoiceValid()
{
    const GeneralSettings& g = settings.general;
    // Negative values are turned away before the casts to unsigned, and the card is proved to
    // exist before its modes are counted below.
    if (g.graphicsCard < 0 || g.resolution < 0 || uint32_t(g.graphicsCard) >= graphicsDevice->adapterCount())
        return false;
    return uint32_t(g.resolution) < graphicsDevice->adapterModeCount(uint32_t(g.graphicsCard));
}

bool usableDesktopFormat(GfxFormat format)
{
    // The desktop formats a windowed start accepts. FMT_UNKNOWN, the value createDevices starts
    // with, is not among them, so an unanswered query counts as unusable.
    return format == FMT_X1R5G5B5 || format == FMT_R5G6B5 || format == FMT_X8R8G8B8 || format == FMT_A8R8G8B8;
}

// Asked of the adapter the device is on, so the limits fit the device in use.
bool formatSupported(GfxFormat adapterFormat, uint32_t usage, GfxResourceType type, GfxFormat format)
{
    // Without a system object each format counts as unsupported, which drives the limits that
    // depend on it to 0.
    GfxSystem* system = graphicsDevice->system();
    return system && system->checkDeviceFormat(graphicsDevice->adapter(), DEVTYPE_HAL, adapterFormat, usage, type,
                                               format) == GFX_OK;
}

// Changes the settings as well as the window, so the rest of createDevices takes the windowed path
// and the choice is saved at a normal exit. The frame is put on before the rectangle is set.
void fallBackToWindow()
{
    settings.general.windowed = true;
    int x, y, w, h;
    defaultGeometry(x, y, w, h);
    mainWindow->setFramed(true);
    mainWindow->setGeometry(x, y, w, h);
}

// The code of the failure that ended the screen's run (its load or a
// device restore), 0 when it ran to its end.
int32_t runScreen(const ScreenFactory& factory)
{
    // An empty factory, or one that yields no screen, counts as success, which is what lets the
    // exit screen be left out.
    if (!factory)
        return 0;
    std::unique_ptr<Screen> screen = factory();
    if (!screen)
        return 0;
    screen->run();
    // The code is read while the screen still exists; the screen is destroyed as this function
    // returns.
    return screen->failureCode();
}

// "3, 7 and 12", the first few of many and how many more.
std::string lineList(const std::vector<size_t>& lines)
{
    // With 12 lines, ten numbers are joined by commas and " and 2 more" follows. " and " goes
    // before the last number only when the whole list is shown.
    constexpr size_t SHOWN = 10;
    std::string out;
    const size_t shown = std::min(lines.size(), SHOWN);
    for (size_t i = 0; i < shown; ++i) {
        if (i > 0)
            out += i + 1 == shown && shown == lines.size() ? " and " : ", ";
        out += std::to_string(lines[i]);
    }
    if (shown < lines.size())
        out += " and " + std::to_string(lines.size() - shown) + " more";
    return out;
}

// Says once what the store found when the file it read is not all of use or
// will not be saved over, and whether the file is kept.
void reportSettingsFile(const RegistryStore& store, bool otherVersion)
{
    const char* path = store.filePath().c_str();
    // Returns at once, since a file that could not be read has no skipped lines or kept copy to
    // report.
    if (store.fileState() == RegistryFile::UNREADABLE) {
        std::fprintf(stderr, "volantrix: the settings in %s could not be read (%s); the defaults are used and "
                     "the file will not be saved over\n", path, store.lastError().c_str());
        return;
    }
    const std::vector<size_t>& lines = store.skippedLines();
    const std::string list = lineList(lines);
    const char* noun = lines.size() == 1 ? "line" : "lines";
    // The version test comes first, so a partly damaged file of another version is reported as
    // another version, without its skipped lines.
    if (otherVersion || store.fileState() == RegistryFile::CORRUPT) {
        const char* what = otherVersion ? "of another version" : "damaged";
        if (store.badCopyKept())
            std::fprintf(stderr, "volantrix: the settings in %s are %s; they are kept as %s and the defaults are used\n",
                         path, what, store.badCopyPath().c_str());
        else
            std::fprintf(stderr, "volantrix: the settings in %s are %s and could not be copied aside (%s); the "
                         "defaults are used and the file will not be saved over\n", path, what, store.lastError().c_str());
    } else if (store.fileState() == RegistryFile::PARTIAL) {
        if (store.badCopyKept())
            std::fprintf(stderr, "volantrix: the settings in %s are damaged: %s %s %s skipped, the file is kept as %s "
                         "and the other values are used\n", path, noun, list.c_str(), lines.size() == 1 ? "is" : "are",
                         store.badCopyPath().c_str());
        else
            std::fprintf(stderr, "volantrix: the settings in %s are damaged (%s %s skipped) and could not be copied "
                         "aside (%s); the other values are used and the file will not be saved over\n", path, noun,
                         list.c_str(), store.lastError().c_str());
    }
    // Stands apart from the chain above, so a read-only file is reported even when its content was
    // fine, and in addition to damage.
    if (store.readOnly())
        std::fprintf(stderr, "volantrix: the settings in %s are read-only; changes will not be saved to it\n", path);
}

// The stored language, else the next listed one that yields texts.
bool loadAnyLanguage()
{
    GeneralSettings& g = settings.general;
    // The usual case: the stored language loads, and neither the settings nor stderr are touched.
    if (loadLanguage(g.language))
        return true;
    const size_t count = languageNames.size();
    // A negative index means no listed position, so the search counts from entry 0.
    const size_t first = g.languageIndex >= 0 ? size_t(g.languageIndex) : 0;
    // Starts after the stored language and wraps round. With three languages and index 1 the order
    // is 2, 0, 1, so each entry comes up once, and the name test below skips the one already
    // tried. An empty list never enters the loop, so the modulo cannot divide by zero.
    for (size_t step = 1; step <= count; ++step) {
        const size_t i = (first + step) % count;
        if (languageNames[i] != g.language && loadLanguage(languageNames[i])) {
            std::fprintf(stderr, "volantrix: the language file %s.lng is missing, empty or unreadable; %s is used\n",
                         g.language.c_str(), languageNames[i].c_str());
            // Changed only after the message, which still has to name the language that failed.
            // Name and index move together so the settings stay consistent.
            g.language = languageNames[i];
            g.languageIndex = int32_t(i);
            return true;
        }
    }
    return false;
}

// May be called again after a failure: each call replaces ownedWindow and mainWindow, and both are
// null when creation fails. The title comes from the language texts, so a language must be loaded
// first.
bool openMainWindow(int x, int y, int w, int h)
{
    WindowConfig window;
    window.title = text(0);
    window.x = x;
    window.y = y;
    window.width = w;
    window.height = h;
    // Only a windowed run may be resized by the user.
    window.resizable = settings.general.windowed;
    ownedWindow = Window::create(window);
    mainWindow = ownedWindow.get();
    return mainWindow != nullptr;
}

// These globals outlive a call of runSimulator, so they are put back to their start values for
// each run. It has to come before the settings are loaded, as it replaces them and resets the
// store they come from.
void resetProcessState()
{
    settings = Settings();
    quitRequested = restoreRequested = quitBlocked = devicePreserveFlag = 0;
    appActive = useHardwareCursor = highResTimer = 1;
    mouseScaleX = mouseScaleY = 1.0f;
    clientWidth = clientHeight = 0;
    std::fill(std::begin(textBuffer), std::end(textBuffer), '\0');
    resetRegistryStore();
}

// The renderer goes first: it draws through the graphics device.
void deleteGraphics()
{
    // Deleting null does nothing, so this also serves a start that stopped before either object
    // was made. The pointers are cleared because windowProc and the frame-loop functions test
    // them.
    delete renderer;
    renderer = nullptr;
    delete graphicsDevice;
    graphicsDevice = nullptr;
}

// What a failed start leaves: nothing held, nothing saved.
int failStart()
{
    releaseStartupResources();
    deleteDevices();
    ownedWindow.reset();
    mainWindow = nullptr;
    return 1;
}

} // namespace

std::string findInstallDir(const std::string& storedInstallDir, const std::string& executablePath)
{
    namespace fs = std::filesystem;
    // The stored folder wins and is returned as it is written, without being made canonical.
    if (holdsLanguages(storedInstallDir))
        return storedInstallDir;
    if (executablePath.empty())
        return std::string();
    // For /opt/sim/bin/app the candidates are /opt/sim/content, /opt/sim/share/volantrix and
    // /opt/sim/bin, in that order.
    fs::path bin = fs::path(executablePath).parent_path();
    for (const fs::path& candidate : {bin.parent_path() / "content", bin.parent_path() / "share" / "volantrix", bin}) {
        std::error_code error;
        if (holdsLanguages(candidate))
            return fs::weakly_canonical(candidate, error).string();
    }
    return std::string();
}

int runSimulator(const StartupConfig& config)
{
    // Has to be first: what follows fills the state that this clears.
    resetProcessState();
    const bool sameVersion = settings.loadSettings();
    const RegistryFile found = registryStore().fileState();
    // A version mismatch is only passed on when the file gave usable content; in the other states
    // a false result from loadSettings does not mean an older or newer file.
    reportSettingsFile(registryStore(), !sameVersion && (found == RegistryFile::READ || found == RegistryFile::PARTIAL));

    installDir = findInstallDir(settings.general.installDir,
                                config.executablePath.empty() ? ownExecutable() : config.executablePath);
    // The process moves into the content folder here. Nothing has been created yet, so a plain
    // return is enough.
    if (installDir.empty() || !changeDirectory(installDir)) {
        std::fprintf(stderr, "volantrix: no content folder (one holding languages/) was found beside the program\n");
        return 1;
    }
    // The stored language names a file: only a listed language is used.
    if (!listLanguages()) {
        std::fprintf(stderr, "volantrix: no language files in %s/languages\n", installDir.c_str());
        return failStart();
    }
    chooseLanguage(settings);
    // This is the step that makes text() useful, so it precedes the window title and the message
    // boxes.
    if (!loadAnyLanguage()) {
        std::fprintf(stderr, "volantrix: no language file in %s/languages holds any text (each is empty or unreadable)\n",
                     installDir.c_str());
        return failStart();
    }

    seedRandom(currentMillis());

    // A local object, so it exists until runSimulator returns, past the saving of the settings. A
    // second copy therefore meets it during the whole run.
    InstanceLock lock;
    if (!lock.acquire(INSTANCE_LOCK_NAME)) {
        if (lock.heldElsewhere())
            std::fprintf(stderr, "volantrix: Volantrix is already running\n");
        else
            std::fprintf(stderr, "volantrix: the lock that keeps a second copy from starting cannot be taken: %s\n",
                         lock.failure().c_str());
        // Only the language texts can be held at this point; no window or device exists yet. A
        // copy already running is not an error, hence the 0.
        releaseStartupResources();
        return lock.heldElsewhere() ? 0 : 1;
    }

    // Asked before any window is attempted, and answered on stderr because a message box would
    // need the missing display too.
    if (!Window::videoAvailable()) {
        std::fprintf(stderr, "volantrix: no display found; the simulator needs a graphical desktop session\n");
        return failStart();
    }

    // A reference, so a corrected rectangle goes straight into the settings that are saved at the
    // end.
    GeneralSettings& g = settings.general;
    // Catches a size that was never stored as well as a rectangle that no longer fits the
    // displays, for example after a monitor was removed.
    if (g.windowW <= 0 || g.windowH <= 0 || !Window::rectangleFitsDisplays(g.windowX, g.windowY, g.windowW, g.windowH)) {
        defaultGeometry(g.windowX, g.windowY, g.windowW, g.windowH);
    }
    // A stored rectangle the window system still refuses gives way to the default one.
    if (!openMainWindow(g.windowX, g.windowY, g.windowW, g.windowH)) {
        defaultGeometry(g.windowX, g.windowY, g.windowW, g.windowH);
        if (!openMainWindow(g.windowX, g.windowY, g.windowW, g.windowH)) {
            std::fprintf(stderr, "volantrix: the main window cannot be opened\n");
            return failStart();
        }
    }

    // Remembered before createDevices, which switches the setting off when the sound device fails.
    storedSound = settings.sound.enabled;
    soundSetupFailed = false;
    if (createDevices() != 0)
        return failStart();
    // The size is recorded first so that onWindowResized sees no change and raises no restore
    // request; its use here is the mouse scale, which needs the graphics device just created.
    mainWindow->clientSize(clientWidth, clientHeight);
    onWindowResized();

    // Without a page supplied by the caller, a failure while loading the content is shown in a
    // message box.
    auto failurePage = config.messagePage ? config.messagePage : [](int n) { showText(text(n), MESSAGE_ERROR); };
    // The click is optional: if it cannot be loaded, clickSound stays null and playClickSound does
    // nothing.
    loadSoundFile(clickSound, "button.wav");
    if (loadContentLists(settings, failurePage) != 0)
        return failStart();

    std::fill(std::begin(textBuffer), std::end(textBuffer), '\0');
    std::fill(std::begin(serialPorts), std::end(serialPorts), nullptr);

    // The error is shown before failStart, since the box belongs to the main window that failStart
    // destroys.
    if (int32_t failure = runScreen(config.firstScreen); failure != 0) {
        formatError("The main menu cannot be shown; one of its pictures may be missing or damaged.", failure);
        showText(textBuffer, MESSAGE_ERROR);
        return failStart();
    }
    // Closing the window in the first screen leaves quitRequested at 1 and appActive at 0; both
    // are put back so the exit screen starts as an active one.
    quitRequested = 0;
    appActive = 1;
    runScreen(config.exitScreen);

    // Kept so that the next start tries this folder first.
    settings.general.installDir = installDir;
    // The click buffer is released before deleteDevices removes the sound device it was loaded
    // for.
    releaseStartupResources();
    deleteDevices();
    // A minimised window has no rectangle worth keeping.
    if (settings.general.windowed && !mainWindow->isMinimised()) {
        int x, y, w, h;
        // Has to be read while the window exists. In full screen this block is skipped and the
        // stored rectangle stays as it was.
        mainWindow->geometry(x, y, w, h);
        if (w > 0 && h > 0) {
            g.windowX = x;
            g.windowY = y;
            g.windowW = w;
            g.windowH = h;
        }
    }
    // Sound was off only because no device answered this time.
    if (soundSetupFailed)
        settings.sound.enabled = storedSound;
    // A store that refused to save from the start has said so already.
    if (!settings.saveSettings() && registryStore().writable())
        std::fprintf(stderr, "volantrix: the settings could not be saved to %s: %s\n", registryStore().filePath().c_str(),
                     registryStore().lastError().c_str());
    // The window goes last, after its geometry has been read and saved.
    ownedWindow.reset();
    mainWindow = nullptr;
    return 0;
}

// ---- Devices ---------------------------------------------------------------

int createDevices()
{
    // Created first because the steps in the table below use it through the global pointer. Each
    // step is paired with the number of the text shown if it fails, and the first non-zero result
    // ends the start with that code.
    inputDevices = new InputDevices(mainWindow);
    const struct {
        int textNumber;
        std::function<int()> step;
    } inputSteps[] = {
        {226, [] { return inputDevices->createDirectInput(); }},
        {227, [] { return inputDevices->initKeyboard(); }},
        {228, [] { return inputDevices->initMouse(true, false); }},
    };
    for (const auto& s : inputSteps)
        if (int r = s.step(); r != 0) {
            showError(s.textNumber, r, MESSAGE_ERROR);
            return r;
        }
    // Joysticks are optional, so no result is checked here. They have to be counted before the
    // next line compares the chosen controller with them.
    inputDevices->initJoysticks();
    if (confirmControllerPresent())
        return GFXERR_NOTAVAILABLE;

    // Sound is the one device the start can do without: failure brings a warning, the setting goes
    // off for this run, and soundSetupFailed tells runSimulator to restore the stored choice
    // before saving.
    soundDevice = new SoundDevice(mainWindow);
    if (int32_t r = soundDevice->initDirectSound(); r != 0) {
        showError(229, r, MESSAGE_WARNING);
        settings.sound.enabled = false;
        soundSetupFailed = true;
    }

    graphicsDevice = new GraphicsDevice(mainWindow);
    if (GfxResult r = graphicsDevice->initDirect3D(); r != GFX_OK) {
        showError(230, r, MESSAGE_ERROR);
        return r;
    }
    GeneralSettings& g = settings.general;
    // Done before the windowed test below, because g refers to the same settings and must already
    // show the fallback.
    if (!g.windowed && !fullScreenChoiceValid())
        fallBackToWindow();
    // A window shares the desktop's format, so that format has to be one the program can draw in;
    // full screen sets its own mode and is not checked.
    if (g.windowed) {
        uint32_t w = 0, h = 0, rate = 0;
        GfxFormat format = FMT_UNKNOWN;
        graphicsDevice->adapterDisplayMode(0, w, h, format, rate);
        if (!usableDesktopFormat(format)) {
            showText(text(231), MESSAGE_ERROR);
            return GFXERR_NOTAVAILABLE;
        }
    }
    if (GfxResult r = graphicsDevice->createDevice(!g.windowed, g.resolution, fullScreenAdapter(), g.immediateMode,
                                                   devicePreserveFlag);
        r != GFX_OK) {
        showError(232, r, MESSAGE_ERROR);
        return r;
    }
    if (!g.windowed && useHardwareCursor)
        showWindowCursorOnDevice();
    // Built only once createDevice has succeeded, as it draws through that device.
    renderer = new Renderer(graphicsDevice);
    const GfxCaps* caps = graphicsDevice->deviceCaps();
    if (caps->maxTextureWidth < 1024 || caps->maxTextureHeight < 1024)
        showText(text(233), MESSAGE_ERROR);
    // Comes last because the limits need the created device and the controller ranges need the
    // joystick count.
    clampSettingsToDevice();
    return 0;
}

// Safe to call at any stage of createDevices and more than once, since pointers are tested or null
// and are cleared after deletion. The input devices are told to release before they are deleted.
void deleteDevices()
{
    if (inputDevices) {
        inputDevices->releaseInputDevices();
        delete inputDevices;
        inputDevices = nullptr;
    }
    deleteGraphics();
    delete soundDevice;
    soundDevice = nullptr;
}

// Lowers settings to what the device can do and brings controller numbers into range. Without a
// device the graphics part is left alone and only the controllers are checked.
void clampSettingsToDevice()
{
    GraphicsSettings& gs = settings.graphics;
    if (graphicsDevice && graphicsDevice->device()) {
        const GfxCaps& caps = *graphicsDevice->deviceCaps();
        const GfxFormat f = graphicsDevice->backBufferFormat();
        const bool renderTarget = formatSupported(f, USAGE_RENDERTARGET, RTYPE_SURFACE, f);
        const bool depth24 = formatSupported(f, USAGE_DEPTHSTENCIL, RTYPE_SURFACE, FMT_D24S8);
        const bool depth16 = formatSupported(f, USAGE_DEPTHSTENCIL, RTYPE_SURFACE, FMT_D16);
        const bool cubeTarget = formatSupported(f, USAGE_RENDERTARGET, RTYPE_CUBETEXTURE, f);
        const bool twoStages = caps.maxTextureBlendStages >= 2 && caps.maxSimultaneousTextures >= 2;
        const bool projected = (caps.textureCaps & PTEXTURECAPS_PROJECTED) != 0;
        gs.terrainDetailLimit = twoStages && formatSupported(f, 0, RTYPE_TEXTURE, FMT_A8L8) ? 1 : 0;
        gs.reflectionsLimit = renderTarget && depth24 && projected ? 4 : 0;
        // Three levels: 2 when cube textures can be rendered to, 1 when only plain surfaces can,
        // and 0 without a render target or 16-bit depth.
        gs.envMappingLimit = renderTarget && depth16 ? (cubeTarget ? 2 : 1) : 0;
        gs.wavyReflectionsLimit = twoStages && projected && formatSupported(f, 0, RTYPE_TEXTURE, FMT_V8U8) ? 1 : 0;
        // Linear mip filtering always exists on GL, so the bump-mapping limit keeps its value.
        if (caps.maxTextureWidth < 2048 || caps.maxTextureHeight < 2048)
            gs.photoResLimit = 0;
        // Values are only ever lowered. A stored environment mapping of 2 on a device without cube
        // targets meets the limit 1 and becomes 1, while a stored 0 stays 0.
        for (auto [value, limit] : {std::pair{&gs.envMapping, gs.envMappingLimit}, {&gs.reflections, gs.reflectionsLimit},
                                    {&gs.wavyReflections, gs.wavyReflectionsLimit}, {&gs.terrainDetail, gs.terrainDetailLimit},
                                    {&gs.terrainBumpmapping, gs.terrainBumpmappingLimit}, {&gs.photoRes, gs.photoResLimit}})
            *value = std::min(*value, limit);
    }
    // Valid controllers run from 0 to n + 5, so two joysticks allow 0 to 7. A stored 9 then
    // becomes 0 for the single pilot but 7 for either of the two pilots, who are clamped to the
    // nearest end.
    int n = inputDevices ? inputDevices->joystickCount() : 0;
    int& single = settings.singlePilot.controller;
    if (single < 0 || single > n + 5)
        single = 0;
    for (int* c : {&settings.twoPilot.controller1, &settings.twoPilot.controller2})
        *c = std::clamp(*c, 0, n + 5);
}

uint32_t fullScreenAdapter()
{
    const int32_t card = settings.general.graphicsCard;
    return graphicsDevice && card >= 0 && uint32_t(card) < graphicsDevice->adapterCount() ? uint32_t(card) : 0;
}

void showWindowCursorOnDevice()
{
    // Lets callers skip the check that a device was created; without one nothing happens.
    if (!graphicsDevice || !graphicsDevice->device())
        return;
    graphicsDevice->setDeviceCursor(standardArrowCursor());
    graphicsDevice->device()->showCursor(true);
}

bool confirmControllerPresent()
{
    // Repeats until the controller is found or the user decides. With two joysticks,
    // FIRST_GAME_CONTROLLER + 1 passes and FIRST_GAME_CONTROLLER + 2 brings up the question. Any
    // answer other than Abort or Retry goes on without the controller.
    for (;;) {
        if (settings.general.firstUse || !inputDevices ||
            settings.singlePilot.controller < inputDevices->joystickCount() + FIRST_GAME_CONTROLLER)
            return false;
        int answer = showMessageBox(mainWindow, MessageBoxRequest{text(0), text(364), MESSAGE_QUESTION, BUTTONS_ABORT_RETRY_IGNORE});
        if (answer == ANSWER_ABORT)
            return true;
        if (answer != ANSWER_RETRY)
            return false;
        // The old joysticks are released before the new search, so one plugged in meanwhile can be
        // counted on the next pass.
        inputDevices->releaseJoysticks();
        inputDevices->initJoysticks();
    }
}

bool graphicsReady() { return graphicsDevice && graphicsDevice->device() && renderer; }

// No device counts as success, so a caller sees no error where there was nothing to present.
int32_t presentGraphics() { return graphicsDevice ? graphicsDevice->present() : GFX_OK; }

int32_t testGraphicsCooperativeLevel() { return graphicsDevice ? graphicsDevice->testCooperativeLevel() : GFX_OK; }

void recreateGraphicsDevices()
{
    // The old renderer and device are gone before a new device is made for the same window.
    deleteGraphics();
    graphicsDevice = new GraphicsDevice(mainWindow);
    graphicsDevice->initDirect3D();
    const GeneralSettings& g = settings.general;
    if (!g.windowed) {
        graphicsDevice->createDevice(true, g.resolution, fullScreenAdapter(), g.immediateMode, devicePreserveFlag);
        if (useHardwareCursor)
            showWindowCursorOnDevice();
    } else {
        graphicsDevice->createDevice(false, 0, 0, true, devicePreserveFlag);
        // The mouse scale depends on the new device's screen size, so it is worked out again.
        onWindowResized();
    }
    renderer = new Renderer(graphicsDevice);
}

// ---- Main window -----------------------------------------------------------

void windowProc(const WindowEvent& event)
{
    switch (event.message) {
    case WindowMessage::CLOSE:
        // While quitBlocked is set a close request is dropped, not postponed: the user has to ask
        // again.
        if (!quitBlocked) {
            quitRequested = 1;
            appActive = 0;
        }
        break;
    case WindowMessage::SIZE:
        // A finished resize: the window is shown again and its new size handled.
        appActive = 1;
        onWindowResized();
        break;
    case WindowMessage::MINIMISE:
    case WindowMessage::FOCUS_LOST:
        appActive = 0;
        break;
    case WindowMessage::RESTORE:
    case WindowMessage::FOCUS_GAINED:
        // Size handling follows, because onWindowResized ignores a minimised window and the size
        // may have changed meanwhile.
        appActive = 1;
        onWindowResized();
        break;
    case WindowMessage::PAINT:
        // Full screen is not repainted from here, and a paint event may arrive before the graphics
        // device exists.
        if (settings.general.windowed && graphicsDevice)
            presentGraphics();
        break;
    case WindowMessage::MOUSE_MOVE:
        // Window pixels are turned into device pixels. With a scale of 2, a pointer at x = 100 is
        // passed on as 200; in full screen the position is used unchanged.
        if (graphicsDevice && inputDevices) {
            if (settings.general.windowed)
                inputDevices->setMousePosition(int(float(event.x) * mouseScaleX), int(float(event.y) * mouseScaleY));
            else
                inputDevices->setMousePosition(event.x, event.y);
        }
        break;
    }
}

void onWindowResized()
{
    if (!mainWindow || mainWindow->isMinimised())
        return;
    int w = 0, h = 0;
    mainWindow->clientSize(w, h);
    // An iconic or not yet mapped window reports no size: nothing to scale by.
    if (w <= 0 || h <= 0)
        return;
    // Only a real change in windowed mode asks for a restore, so repeated events with the same
    // size cost nothing.
    if ((w != clientWidth || h != clientHeight) && settings.general.windowed) {
        // Each side is raised on its own: 400 by 500 becomes 480 by 500, and the window is told to
        // follow.
        if (w < MINIMUM_WIDTH || h < MINIMUM_HEIGHT) {
            w = std::max(w, MINIMUM_WIDTH);
            h = std::max(h, MINIMUM_HEIGHT);
            mainWindow->setClientSize(w, h);
        }
        restoreRequested = 1;
    }
    if (graphicsDevice && graphicsDevice->device()) {
        // Uses the size after any raising. A 1024-pixel device screen in a 512-pixel client area
        // gives 2. The sizes were checked to be positive above, so the division is sound.
        mouseScaleX = float(graphicsDevice->screenWidth()) / float(w);
        mouseScaleY = float(graphicsDevice->screenHeight()) / float(h);
    }
    // Stored after the comparison, with the raised size, so a later event reporting that same size
    // counts as no change.
    clientWidth = w;
    clientHeight = h;
}

// ---- Shared helpers --------------------------------------------------------

uint32_t currentMillis() { return clockMillis(); }

int windowsVersionClass() { return 1; }

void formatError(const char* message, int32_t code)
{
    // snprintf cuts a long text and still ends it with a null. The message must not lie in
    // textBuffer itself, because source and target may not overlap.
    std::snprintf(textBuffer, sizeof textBuffer, "%s \n\nError #:  %d   \"%s\"", message ? message : "", int(code), errorName(code));
}

void loadSoundFile(SoundBuffer*& slot, const char* fileName)
{
    // A filled slot is kept, so a second call neither reloads nor leaks the buffer.
    if (slot || !soundDevice)
        return;
    ScopedDirectory sounds(installPath("sounds"));
    if (!sounds.ok())
        return;
    // Held by a unique_ptr until loading succeeds, so a failed load frees it and the slot stays
    // null.
    auto buffer = std::make_unique<SoundBuffer>();
    if (buffer->loadWave(fileName, soundDevice) != 0)
        return;
    buffer->setVolume(settings.sound.soundFxVolume);
    // Ownership passes to the slot; for clickSound, releaseStartupResources deletes it.
    slot = buffer.release();
}

void playClickSound(SoundBuffer* buffer)
{
    // The setting is read at each click, so switching sound on or off takes effect without
    // reloading the buffer.
    if (settings.sound.enabled && soundDevice && buffer)
        buffer->playOnce();
}

// May be called twice, as the pointer is cleared. The language texts go too, so messages that use
// them have to be shown earlier.
void releaseStartupResources()
{
    delete clickSound;
    clickSound = nullptr;
    languageTexts.clear();
    releaseContentLists();
}

} // namespace vx
