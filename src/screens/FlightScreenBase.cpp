/*
 * Carries a flight through loading, input, simulation and pausing, and leaves the aircraft,
 * landscape and pause menu to a derived class through virtual hooks. pollInput turns raw device
 * values into settings.liveChannels, and the key handlers change the sticks, zoom and speed.
 * update then converts elapsed time into whole 10 ms steps and calls the hooks around each one.
 * The scene may be null after a landscape change or an unload, so methods that use it test it
 * first. load opens the interface devices, unload closes them, and pauseFlight closes and reopens
 * them around the menu.
 */
#include "screens/FlightScreenBase.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "host/files/Files.h"
#include "host/window/MessageBox.h"
#include "platform/GraphicsDevice.h"
#include "platform/Renderer.h"
#include "screens/FlightKeys.h"
#include "screens/MenuScreen.h"
#include "screens/MessageScreen.h"
#include "shell/ControllerChannels.h"
#include "shell/ControllerInput.h"
#include "shell/Globals.h"
#include "shell/InputDevices.h"
#include "shell/KeyActionState.h"
#include "shell/Language.h"
#include "shell/SerialPortInterface.h"
#include "shell/Settings.h"
#include "shell/Startup.h"
#include "widgets/Button.h"
#include "widgets/UiTexture.h"
#include "world/GenericShape.h"
#include "world/Scene.h"

namespace vx {

namespace {

constexpr int ESCAPE_KEY = 1;

// Clearing the pointer makes a second call harmless, because deleting null does nothing. unload
// depends on this: it can run from runPauseMenu and again from the destructor.
template <class T> void deleteAndClear(T*& pointer)
{
    delete pointer;
    pointer = nullptr;
}

// Loads a picture of the pictures folder into an empty slot; 0 or the loader's code.
int loadPicture(UiTexture*& slot, const char* fileName)
{
    // A filled slot counts as success, so loading again without an unload keeps the picture
    // instead of leaking it.
    if (slot)
        return 0;
    return createUiTexture(&slot, graphicsDevice, fileName);
}

// A frameTarget, when set, takes the frame in place of presentGraphics.
int32_t presentFrame() { return frameTarget ? frameTarget->present() : presentGraphics(); }

} // namespace

// The result can index settings.liveChannels whatever the settings hold: a stored -1 gives 0, and
// CONTROLLER_COUNT gives the last record.
int flightController() { return std::clamp(settings.singlePilot.controller, 0, CONTROLLER_COUNT - 1); }

FlightScreenBase::FlightScreenBase() : clock(currentMillis) {}

// By now the derived part of the object is gone, so only this class's unload can run; a derived
// class has to release its own things in its own destructor.
FlightScreenBase::~FlightScreenBase() { FlightScreenBase::unload(); }

bool FlightScreenBase::flying() const { return !done && !quitRequested; }

// ---------------------------------------------------------------------------
// Loading

int FlightScreenBase::load()
{
    // The hardware cursor is off during a full-screen flight. unload and pauseFlight switch it on
    // again for the pages that follow.
    if (!settings.general.windowed)
        useHardwareCursor = 0;
    {
        ScopedDirectory pictures(installPath("pics"));
        // Name i belongs to slot i, so both arrays and the loop bound change together. This group
        // holds loading.tga and therefore comes before the loading button.
        const char* const firstPictures[] = {"loading.tga",    "dialRPM.tga",     "dialrotorRPM.tga", "needleRPM.tga",
                                             "dialOrient.tga", "needlePitch.tga", "needleRoll.tga"};
        UiTexture** const firstSlots[] = {&loadingTexture,     &dialRpmTexture,     &dialRotorRpmTexture,
                                          &needleRpmTexture,   &dialOrientTexture,  &needlePitchTexture,
                                          &needleRollTexture};
        for (int i = 0; i < 7; ++i) {
            // A failure returns at once and leaves the pictures loaded so far in their slots,
            // where unload finds them.
            if (int r = loadNeededPicture(*firstSlots[i], firstPictures[i]))
                return r;
        }

        // Drawn into both buffers, so the picture stays whichever is shown.
        Button loading(text(234), 0.4f, 0.45f, 0.2f, 0.075f, graphicsDevice, loadingTexture, inputDevices);
        for (int i = 0; i < 2; ++i) {
            graphicsDevice->clearTarget(0xFF000000u);
            loading.drawElement(graphicsDevice, 0xFFFFFFFFu);
            presentFrame();
        }

        initShapeTopology();
        const char* const laterPictures[] = {"black.tga", "transmitterinflight.tga", "transmitterZap.tga",
                                             "windarrow.tga"};
        UiTexture** const laterSlots[] = {&blackTexture, &transmitterTexture, &transmitterZapTexture,
                                          &windArrowTexture};
        for (int i = 0; i < 4; ++i) {
            if (int r = loadNeededPicture(*laterSlots[i], laterPictures[i]))
                return r;
        }
    }
    // An age equal to the show time means the status line starts out expired; showStatusText sets
    // the age to 0 to bring it up.
    statusAge = STATUS_SHOW_MS;
    statusShowTime = STATUS_SHOW_MS;
    stepCount = 0;
    // A height of 0 counts as 1, which keeps the division finite. A screen of 1024 by 768 gives
    // about 1.33.
    aspectRatio = float(graphicsDevice->screenWidth()) / float(std::max(graphicsDevice->screenHeight(), 1));
    changeDirectory(installDir);
    openInterfaceDevices();
    return 0;
}

// This version and loadLandscape report success without loading, so a flight that overrides
// neither still starts.
int FlightScreenBase::loadAircraft() { return 0; }

int FlightScreenBase::loadLandscape() { return 0; }

// Pointers into the scene, such as FlightScreen's aircraft, are invalid after this and have to be
// set again by the next load.
void FlightScreenBase::deleteScene() { deleteAndClear(scene); }

// Copes with a flight that is only partly loaded, since empty slots are skipped by the delete.
// Afterwards every slot is null and load can fill it again.
void FlightScreenBase::unload()
{
    closeInterfaceDevices();
    deleteScene();
    // Each texture slot filled by load has to be in this list, otherwise its picture is neither
    // freed nor replaced on a reload.
    UiTexture** const textures[] = {&blackTexture,     &transmitterTexture,  &transmitterZapTexture,
                                    &windArrowTexture, &loadingTexture,      &dialRpmTexture,
                                    &dialRotorRpmTexture, &needleRpmTexture, &dialOrientTexture,
                                    &needlePitchTexture, &needleRollTexture};
    for (UiTexture** texture : textures)
        deleteAndClear(*texture);
    deleteAndClear(statusLine);
    if (!settings.general.windowed)
        useHardwareCursor = 1;
}

int FlightScreenBase::run()
{
    Screen::run();
    // The keys that ended the flight must not count as new presses on the page it returns to.
    pollInput();
    // After one poll the previous channel values still date from the flight. The second poll makes
    // previous and current describe the same moment, so a held key shows no change.
    pollInput();
    if (renderer) {
        // The pages after the flight draw through the same device, so texture stage 0 goes back to
        // linear filtering whatever the flight left there.
        renderer->device()->setTextureStageState(0, TSS_MAGFILTER, TEXF_LINEAR);
        renderer->device()->setTextureStageState(0, TSS_MINFILTER, TEXF_LINEAR);
    }
    return result;
}

void FlightScreenBase::markAircraftChanged() { aircraftChanged = 1; }

// The scene owns the aircraft, so deleting it for a new landscape means the aircraft must be
// loaded again too. A new aircraft alone leaves the landscape in place.
void FlightScreenBase::markLandscapeChanged()
{
    deleteScene();
    landscapeChanged = 1;
    markAircraftChanged();
}

void FlightScreenBase::applyFailureSettings() {}

void FlightScreenBase::applyWindSettings()
{
    if (!scene)
        return;
    const WindSettings& w = settings.wind;
    WindField& wind = scene->windField;
    // The reset comes before the setters, so the new values go into a cleared field.
    wind.resetWind();
    wind.setWindStrength(float(w.strength));
    wind.setWindDirection(float(w.direction));
    wind.setVariability(float(w.variability));
    wind.setTurbulence(float(w.turbulence));
    wind.setGradient(float(w.gradient));
    wind.setFalloff(float(w.falloff));
    wind.setPressure(float(w.pressure));
    wind.thermalStrength = w.thermalStrength;
}

// Sound that is switched off sends volume 0 to the scene but leaves the stored levels alone. A
// stored level of 80 becomes 0 in the scene and is 80 again once sound is enabled.
void FlightScreenBase::applySoundSettings()
{
    if (!scene)
        return;
    const bool sound = settings.sound.enabled;
    scene->setup.soundFxVolume = sound ? settings.sound.soundFxVolume : 0;
    scene->setup.engineFxVolume = sound ? settings.sound.engineFxVolume : 0;
    scene->applySoundVolumes();
}

std::unique_ptr<Screen> FlightScreenBase::createPauseMenu() { return nullptr; }

int FlightScreenBase::resumeAfterPause() { return 0; }

void FlightScreenBase::resetHudState() {}

void FlightScreenBase::physicsStep(float) {}

void FlightScreenBase::afterStep() {}

void FlightScreenBase::beforeStep() {}

void FlightScreenBase::showMessagePage(int textNumber) { showMessage(text(textNumber)); }

void FlightScreenBase::showMessage(const std::string& message)
{
    MessageScreen page(message.c_str());
    // Without a usable graphics device, or without the page's own pictures, a message box instead.
    if (page.run() == RESULT_CANCEL)
        showMessageBox(mainWindow, MessageBoxRequest{text(0), message, MESSAGE_ERROR, BUTTONS_OK});
}

int FlightScreenBase::loadNeededPicture(UiTexture*& slot, const char* fileName)
{
    const int r = loadPicture(slot, fileName);
    if (r == 0)
        return 0;
    char line[256];
    std::snprintf(line, sizeof line, "The flight cannot start: the picture pics/%s is missing or damaged.", fileName);
    formatError(line, r);
    // textBuffer is shared with the zoom and speed messages. Converting it to a std::string here
    // gives the page its own copy of the text.
    showMessage(textBuffer);
    return r;
}

// Restarting the age lets a repeated message show for its full time again. Without a status line
// the text is dropped, though the age still restarts.
void FlightScreenBase::showStatusText(const char* statusText)
{
    if (statusLine)
        statusLine->setCaption(statusText);
    statusAge = 0;
}

// ---------------------------------------------------------------------------
// Input

void FlightScreenBase::pollInput()
{
    if (!inputDevices)
        return;
    inputDevices->pollKeyboard();
    pollControllers();
    // Record 0 belongs to the keyboard and is filled by updateKeyboardSticks, so the loop starts
    // at 1.
    for (int c = 1; c < CONTROLLER_COUNT; ++c) {
        // The copy has to come before the conversion overwrites the live values, because smoothing
        // works from both.
        settings.previousChannels[c] = settings.liveChannels[c];
        ControllerChannels& live = settings.liveChannels[c];
        // A controller that cannot be read gets 0 on all its channels, so the last stick position
        // before it went away does not stay in force.
        const bool readable = controllerReadable(c);
        for (int i = 0; i < CHANNEL_COUNT; ++i) {
            if (readable)
                live.convertRawChannel(i, rawChannelValue(c, i));
            else
                live.setMappedValue(i, 0);
        }
        // Record 5 is smoothed even when its own flag is off.
        if (live.smoothing || c == 5)
            smoothChannels(settings.previousChannels[c], live);
    }
}

// The stick positions persist in members between frames, and each call moves them by a step taken
// from simulated time, so they follow the simulation speed rather than the frame rate. simulatedMs
// comes from the latest update.
void FlightScreenBase::updateKeyboardSticks(int controller)
{
    const int step = keyboardStickStep(simulatedMs);
    keyboardElevator = stepStickAxis(keyboardElevator, step, keyActionHeld(KEY_ELEVATOR_DECREASE),
                                     keyActionHeld(KEY_ELEVATOR_INCREASE));
    keyboardAileron = stepStickAxis(keyboardAileron, step, keyActionHeld(KEY_AILERON_DECREASE),
                                    keyActionHeld(KEY_AILERON_INCREASE));
    keyboardRudder = stepStickAxis(keyboardRudder, step, keyActionHeld(KEY_RUDDER_DECREASE),
                                   keyActionHeld(KEY_RUDDER_INCREASE));
    keyboardThrottle =
        stepThrottle(keyboardThrottle, step, keyActionHeld(KEY_THROTTLE_DOWN), keyActionHeld(KEY_THROTTLE_UP));
    if (controller <= 0) {
        // With the keyboard as controller all four sticks go into record 0: channel 1 is throttle,
        // 2 rudder, 3 elevator and 4 aileron.
        ControllerChannels& keyboard = settings.liveChannels[0];
        keyboard.setMappedValue(3, float(keyboardElevator));
        keyboard.setMappedValue(4, float(keyboardAileron));
        keyboard.setMappedValue(2, float(keyboardRudder));
        keyboard.setMappedValue(1, float(keyboardThrottle));
    } else if (controller >= FIRST_GAME_CONTROLLER && controller < CONTROLLER_COUNT && inputDevices &&
               inputDevices->joystickAxisCount(controller - FIRST_GAME_CONTROLLER) <= 2) {
        // A two-axis joystick has no throttle of its own: the keyboard supplies it.
        settings.liveChannels[controller].setMappedValue(1, float(keyboardThrottle));
    }
}

void FlightScreenBase::handleInput()
{
    if (inputDevices && inputDevices->keyPressed(ESCAPE_KEY))
        pauseFlight();
}

// One pass silences the scene, closes the devices, runs the menu and loads what was changed. A
// successful load leaves the loop; the loop repeats only when the new choice failed and the
// earlier one came back.
void FlightScreenBase::pauseFlight()
{
    for (;;) {
        if (scene)
            scene->stopAllSounds();
        closeInterfaceDevices();
        if (!settings.general.windowed)
            useHardwareCursor = 1;
        const int menuResult = runPauseMenu();
        if (menuResult == RESULT_CANCEL || menuResult == RESULT_EXIT || quitRequested) {
            done = 1;
            return;
        }
        if (!settings.general.windowed)
            useHardwareCursor = 0;
        if (resumeAfterPause() == 0)
            break;
        // What was chosen in the menu does not load, and its message has been
        // shown: the choice that flew before comes back, and with it the pause
        // menu the user came from; with nothing to come back to, the flight ends.
        if (!restoreFlownChoice() || resumeAfterPause() != 0) {
            done = 1;
            return;
        }
    }
    openInterfaceDevices();
    // Two polls, as in run: a key still held from the menu must not count as a press in the
    // flight.
    pollInput();
    pollInput();
}

int FlightScreenBase::runPauseMenu()
{
    std::unique_ptr<Screen> menu = createPauseMenu();
    if (!menu)
        return RESULT_CANCEL;
    int menuResult = menu->run();
    menu.reset();
    if (menuResult != RESULT_CANCEL)
        return menuResult;
    // RESULT_CANCEL means the menu could not come up. The flight gives up its scene and pictures
    // before the second try, and reloadAll records that they have to be loaded again.
    unload();
    reloadAll = 1;
    menu = createPauseMenu();
    menuResult = menu ? menu->run() : RESULT_CANCEL;
    menu.reset();
    if (menuResult == RESULT_CANCEL)
        showMessagePage(239);
    return menuResult;
}

bool FlightScreenBase::restoreFlownChoice() { return false; }

// ---------------------------------------------------------------------------
// The fixed-step loop

void FlightScreenBase::update()
{
    const FrameTiming timing = stepClock.advance(clock(), simulationSpeed);
    rawFrameMs = timing.rawFrameMs;
    frameMs = timing.frameMs;
    // The repeat clock stops at the period: with a period of 40, a clock of 30 and a frame of 25
    // ms, it becomes 40 and not 55. A held key acts once it is full and then empties it. Limiting
    // the frame time first also keeps a very long frame from overflowing the sum.
    keyRepeatClock = std::min(keyRepeatClock + std::min(rawFrameMs, keyRepeatPeriod), keyRepeatPeriod);
    // Held well below overflow: only its first seconds matter.
    flightClock = std::min(flightClock + frameMs, 1 << 30);
    stepsThisFrame = timing.steps;
    simulatedMs = STEP_MS * stepsThisFrame;
    // beforeStep and physicsStep must leave the scene in place, since it is used right after them.
    // afterStep may delete it, because the condition tests it again before the next step.
    for (int i = 0; i < stepsThisFrame && scene; ++i) {
        beforeStep();
        physicsStep(0.01f);
        scene->stepScene(0.01f);
        scene->updateCameras();
        stepCount += 1;
        afterStep();
    }
    // Animation runs once per frame over the whole simulated time: three steps give 0.03 seconds.
    if (scene)
        scene->animateObjects(float(stepsThisFrame) * 0.01f);
    statusAge = std::min(statusAge + frameMs, 1 << 30);
    statusAlpha = statusAlphaAt(statusAge);
}

// ---------------------------------------------------------------------------
// Views and zoom

void FlightScreenBase::setView(int view, bool showText)
{
    if (!scene)
        return;
    const int mode = cameraModeOf(view);
    // Only the stand view takes its field of view from the settings, so the default is put back
    // first and a zoomed stand view does not carry over to the others.
    scene->fieldOfView = DEFAULT_FIELD_OF_VIEW;
    if (mode == CAMERA_STAND)
        scene->fieldOfView = standFieldOfView(settings.views.fov);
    projection = matrixPerspectiveFovLH(scene->fieldOfView, aspectRatio, scene->nearClip, scene->farClip);
    if (renderer)
        renderer->setProjectionTransform(projection);
    scene->horizontalFieldOfView = scene->fieldOfView * aspectRatio;
    if (showText)
        showStatusText(text(viewNameText(mode)));
}

void FlightScreenBase::zoomIn() { zoom(KEY_ZOOM_IN, 1); }

void FlightScreenBase::zoomOut() { zoom(KEY_ZOOM_OUT, -1); }

// The camera mode of the first view decides which setting a held zoom key changes; in other modes
// than these three the key has no effect.
void FlightScreenBase::zoom(int action, int direction)
{
    if (!scene || !keyActionHeld(action))
        return;
    ViewSettings& v = settings.views;
    const auto metres = [direction](float value) {
        return std::clamp(value + float(direction), MIN_ZOOM_METRES, MAX_ZOOM_METRES);
    };
    bool changed = false;
    switch (scene->views[0].cameraMode) {
    case CAMERA_STAND:
        // The field of view repeats twice as fast as the other zooms.
        if (keyRepeatClock >= keyRepeatPeriod / 2) {
            // The inner clamp brings a stored value that is out of range back to the edge before
            // the step, so the first press already counts. The outer one stops the step at either
            // end.
            v.fov = clampFovSetting(clampFovSetting(v.fov) + direction);
            // Rebuilds the projection for the new angle. The view's name is held back because the
            // percentage is shown instead; a setting of 30 reads as 75 %.
            setView(CAMERA_STAND, false);
            std::snprintf(textBuffer, sizeof textBuffer, "%s %d %%", text(350), int(float(v.fov) * 2.5f));
            changed = true;
        }
        break;
    case CAMERA_STAND_ZOOM:
        if (keyRepeatClock >= keyRepeatPeriod) {
            v.standZoom = metres(v.standZoom);
            std::snprintf(textBuffer, sizeof textBuffer, "%s %.0f metres", text(351), double(v.standZoom));
            changed = true;
        }
        break;
    case CAMERA_CHASE:
        if (keyRepeatClock >= keyRepeatPeriod) {
            v.chaseView = metres(v.chaseView);
            std::snprintf(textBuffer, sizeof textBuffer, "%s %.0f metres", text(352), double(v.chaseView));
            changed = true;
        }
        break;
    default:
        break;
    }
    scene->standZoom = v.standZoom;
    // The chase distance is kept squared: 20 metres becomes 400.
    scene->chaseDistanceSq = v.chaseView * v.chaseView;
    if (changed) {
        // Emptying the clock only after a change spaces out the repeats of a held key. Zoom and
        // simulation speed share this clock.
        keyRepeatClock = 0;
        showStatusText(textBuffer);
    }
}

void FlightScreenBase::changeSimulationSpeed()
{
    if (keyRepeatClock < keyRepeatPeriod)
        return;
    int step = 0;
    if (keyActionHeld(KEY_FASTER))
        step = 1;
    else if (keyActionHeld(KEY_SLOWER))
        step = -1;
    if (step == 0)
        return;
    // Stepping a whole percentage and deriving the speed from it keeps rounding errors from adding
    // up over many presses. At a limit the value stays put, but the text still shows.
    speedPercent = std::clamp(speedPercent + step, MIN_SPEED_PERCENT, MAX_SPEED_PERCENT);
    simulationSpeed = speedFromPercent(speedPercent);
    std::snprintf(textBuffer, sizeof textBuffer, "%s %d%%", text(349), speedPercent);
    showStatusText(textBuffer);
    keyRepeatClock = 0;
}

// The toggles react to the press, not to the key being held, so one press switches once however
// long it lasts.
void FlightScreenBase::toggleThermals()
{
    if (scene && keyActionPressed(KEY_SHOW_THERMALS))
        scene->thermalsShown = !scene->thermalsShown;
}

// This changes the setting itself, so the choice outlasts the flight.
void FlightScreenBase::toggleDials()
{
    if (keyActionPressed(KEY_DIALS))
        settings.singlePilot.dials = !settings.singlePilot.dials;
}

void FlightScreenBase::toggleWindIcon()
{
    if (keyActionPressed(KEY_WIND_ICON))
        settings.wind.showIcon = !settings.wind.showIcon;
}

} // namespace vx
