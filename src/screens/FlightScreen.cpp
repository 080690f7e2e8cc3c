/*
 * Runs a single-pilot flight: it loads the scene and aircraft, turns keys and sticks into control
 * inputs, and draws the views with the instruments over them. The landscape is loaded before the
 * aircraft because the scene creates the aircraft; the aircraft pointer is cleared, not deleted,
 * when the scene is replaced. handleInput() sets the gear and flap states, afterStep() runs the
 * glitch timer, and update() feeds both into the servo mixer. update() and render() also advance
 * the crash and out-of-range times that checkRestart() reads, so drawing a frame affects when a
 * restart comes.
 */
#include "screens/FlightScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "aircraft/BodyPart.h"
#include "aircraft/FlyingModel.h"
#include "host/audio/AudioDevice.h"
#include "host/files/Files.h"
#include "platform/GraphicsDevice.h"
#include "platform/Renderer.h"
#include "platform/SoundDevice.h"
#include "screens/FlightDisplay.h"
#include "screens/FlightKeys.h"
#include "screens/FlightLoading.h"
#include "screens/MenuScreen.h"
#include "screens/PauseMenuScreen.h"
#include "shell/ControllerInput.h"
#include "shell/EndRequests.h"
#include "shell/Globals.h"
#include "shell/KeyAction.h"
#include "shell/KeyActionState.h"
#include "shell/Language.h"
#include "shell/Settings.h"
#include "widgets/AnimatedImage.h"
#include "widgets/Button.h"
#include "widgets/NeedleGauge.h"
#include "widgets/TextLabel.h"
#include "world/GroundModel.h"
#include "world/Scene.h"

namespace vx {

namespace {

// The error a failed landscape or model load ends the flight's load with.
constexpr int LOAD_NOT_AVAILABLE = int(0x8876086Au);

// Deleting null does nothing and the pointer is cleared afterwards, so repeated calls are
// harmless.
template <class T> void deleteAndClear(T*& pointer)
{
    delete pointer;
    pointer = nullptr;
}

NeedleGauge* makeGauge(float x, float y, float width, float height, UiTexture* dial, UiTexture* needle,
                       float minimumAngle, float maximumAngle, float maximumValue)
{
    auto* gauge = new NeedleGauge(x, y, width, height, graphicsDevice, dial, needle);
    gauge->setNeedleAngleRange(minimumAngle, maximumAngle);
    gauge->setGaugeValueRange(0, maximumValue);
    return gauge;
}

TextLabel* makeInstrumentLabel(float x, float y)
{
    auto* label = new TextLabel(nullptr, x, y, 0.05f, 0.04f, graphicsDevice, inputDevices);
    label->setTextAlignment(ALIGN_CENTRE, ALIGN_START);
    label->setTextColours(0xFFFFFFFFu, 0xFF333333u);
    return label;
}

} // namespace

FlightScreen::FlightScreen()
{
    landscapeIndex = settings.singlePilot.landscape;
    photoLandscape = settings.singlePilot.photo ? 1 : 0;
}

// The qualified call names this class's unload() outright; virtual calls in a destructor do not
// reach a more derived class.
FlightScreen::~FlightScreen() { FlightScreen::unload(); }

// ---------------------------------------------------------------------------
// Loading

int FlightScreen::load()
{
    // A second load (a reload) starts from nothing, as the first did.
    unload();
    landscapeFailed = aircraftFailed = false;
    // A non-zero result from any stage ends the load there and goes back to the caller unchanged.
    if (int r = FlightScreenBase::load())
        return r;
    // Loading runs no frames, so it looks for an end request between its stages.
    endIfAsked();
    if (int r = loadLandscape())
        return r;
    endIfAsked();
    if (int r = loadAircraft())
        return r;
    endIfAsked();

    // update() and the drawing methods use most of these widgets without a null test, so no frame
    // may run with a loaded scene before they exist.
    statusLine = new Button("", 0, 0.95f, 1.0f, 0.05f, graphicsDevice, blackTexture, inputDevices);
    transmitterIcon = new AnimatedImage(0.1f, 0.85f, 0.075f, 0.1f, graphicsDevice, transmitterTexture, inputDevices);
    transmitterIcon->setFrameGrid(4, 2);
    glitchIcon = new AnimatedImage(0.1f, 0.85f, 0.075f, 0.1f, graphicsDevice, transmitterZapTexture, inputDevices);
    glitchIcon->setFrameGrid(2, 2);
    glitchIcon->setAnimationTiming(0, 50, 0);
    windArrow = new Button(0.01f, 0.87f, 0.06f, 0.08f, graphicsDevice, windArrowTexture, inputDevices);
    altitudeLabel = makeInstrumentLabel(0.905f, 0.9f);
    speedLabel = makeInstrumentLabel(0.905f, 0.92f);
    rpmGauge = makeGauge(0.81f, 0.75f, 0.18f, 0.24f, dialRpmTexture, needleRpmTexture, -157.5f, 67.5f, 100);
    rotorRpmGauge =
        makeGauge(0.545f, 0.75f, 0.18f, 0.24f, dialRotorRpmTexture, needleRpmTexture, -157.5f, 67.5f, 100);
    pitchGauge = makeGauge(0.73f, 0.85f, 0.075f, 0.1f, dialOrientTexture, needlePitchTexture, 0, 359, 359);
    rollGauge = makeGauge(0.73f, 0.75f, 0.075f, 0.1f, dialOrientTexture, needleRollTexture, 0, 359, 359);

    changeDirectory(installDir);
    crashRestartDelay = CRASH_RESTART_DELAY_MS;
    outOfRangeRestartDelay = OUT_OF_RANGE_RESTART_DELAY_MS;
    crashTime = 0;
    outOfRangeTime = 0;
    glitchRemaining = 0;
    glitchActive = 0;
    stepClock.start(clock());
    const SinglePilotSettings& pilot = settings.singlePilot;
    // Recorded only once every stage has succeeded, so restoreFlownChoice() has a choice known to
    // have loaded.
    flown = {true, pilot.aircraft, pilot.landscape, pilot.photo};
    return 0;
}

int FlightScreen::loadLandscape()
{
    // Read again from the settings on each load, since they may have changed after the constructor
    // copied them.
    landscapeIndex = settings.singlePilot.landscape;
    photoLandscape = settings.singlePilot.photo ? 1 : 0;
    // The old scene has to go first because loadLandscapeScene() overwrites the pointer. The
    // aircraft belonged to that scene, so its pointer is dropped as well.
    deleteScene();
    aircraft = nullptr;
    if (!loadLandscapeScene(scene, landscapeIndex, photographic())) {
        unload();
        landscapeFailed = true;
        showMessagePage(224);
        return LOAD_NOT_AVAILABLE;
    }

    SinglePilotSettings& pilot = settings.singlePilot;
    // Stays in force for a photographic landscape, whatever view is stored; only the other kind
    // takes the stored view.
    int mode = CAMERA_STAND;
    if (!photographic()) {
        mode = cameraModeOf(pilot.view);
        // 0 or the custom start stay; a later list index may not exist in this landscape.
        scene->startIndex[0] = pilot.startPosition <= 0 ? std::max(pilot.startPosition, CUSTOM_START) : 0;
    }
    scene->views[0].cameraMode = mode;
    setView(mode, false);

    const GroundModel* ground = scene->groundModel.get();
    // A scene without a ground model counts as outside, and a position exactly on the edge counts
    // as inside.
    const bool inside = ground && ground->minX <= pilot.customPosX && pilot.customPosX <= ground->maxX &&
                        ground->minZ <= pilot.customPosZ && pilot.customPosZ <= ground->maxZ;
    if (!inside) {
        // The correction is written into the settings themselves: a custom start left over from a
        // larger landscape becomes the origin, facing +z.
        pilot.customPosX = pilot.customPosZ = 0;
        pilot.customOrientX = pilot.customOrientY = 0;
        pilot.customOrientZ = 1;
    }
    scene->customStart = StartPosition();
    scene->customStart.x = pilot.customPosX;
    scene->customStart.z = pilot.customPosZ;
    scene->customStart.directionX = pilot.customOrientX;
    scene->customStart.directionY = pilot.customOrientY;
    scene->customStart.directionZ = pilot.customOrientZ;

    scene->standZoom = settings.views.standZoom;
    // Stored squared, so a chase view setting of 20 becomes 400 here.
    scene->chaseDistanceSq = settings.views.chaseView * settings.views.chaseView;
    applyWindSettings();
    return 0;
}

int FlightScreen::loadAircraft()
{
    // The scene keeps no way to take one aircraft out of its lists: a change
    // of aircraft alone rebuilds the scene around the new one.
    if (aircraft) {
        // loadLandscape() clears the aircraft pointer, so this extra rebuild is skipped when a
        // landscape load has just run, as in load() or when both choices changed.
        if (int r = loadLandscape())
            return r;
    }
    if (!loadFlyingModel(aircraft, scene, settings.singlePilot.aircraft)) {
        unload();
        aircraftFailed = true;
        showMessagePage(223);
        return LOAD_NOT_AVAILABLE;
    }
    // The failure and fuel settings go in before the reset, so the aircraft already carries them
    // when it is placed for its first flight.
    copyFailureSettingsToModel(aircraft);
    scene->resetAllAircraft();
    applySoundSettings();
    gearOn = flapsOn = 0;
    return 0;
}

void FlightScreen::deleteWidgets()
{
    deleteAndClear(windArrow);
    deleteAndClear(transmitterIcon);
    deleteAndClear(glitchIcon);
    deleteAndClear(pitchGauge);
    deleteAndClear(rollGauge);
    deleteAndClear(rpmGauge);
    deleteAndClear(rotorRpmGauge);
    deleteAndClear(altitudeLabel);
    deleteAndClear(speedLabel);
}

// Runs at the start of each load, after a failed stage and on destruction, so it has to cope with
// a flight that is only partly built or already unloaded.
void FlightScreen::unload()
{
    FlightScreenBase::unload();
    deleteWidgets();
    aircraft = nullptr;
}

// Applies what changed during the pause. A full reload covers everything; otherwise the landscape
// goes first, and the aircraft follows only if that succeeded, because it needs the scene.
int FlightScreen::resumeAfterPause()
{
    int r = 0;
    if (reloadAll) {
        r = load();
    } else {
        if (landscapeChanged)
            r = loadLandscape();
        if (r == 0 && aircraftChanged)
            r = loadAircraft();
        // The scene may be null after a failed load, so the view is set again only when there is
        // one.
        if (scene)
            setView(scene->views[0].cameraMode, false);
    }
    // Cleared after a failure too, so the next resume does not repeat the same load by itself.
    reloadAll = aircraftChanged = landscapeChanged = 0;
    return r;
}

// Puts back the last choice that loaded after a failed one. It returns false when nothing has
// loaded yet or the failed choice equals the flown one, since trying the same choice again would
// gain nothing.
bool FlightScreen::restoreFlownChoice()
{
    SinglePilotSettings& pilot = settings.singlePilot;
    bool restored = false;
    if (landscapeFailed && flown.loaded && (pilot.landscape != flown.landscape || pilot.photo != flown.photo)) {
        pilot.landscape = flown.landscape;
        pilot.photo = flown.photo;
        restored = true;
    }
    if (aircraftFailed && flown.loaded && pilot.aircraft != flown.aircraft) {
        pilot.aircraft = flown.aircraft;
        restored = true;
    }
    // The settings alone change nothing in the flight; this flag makes the next resumeAfterPause()
    // call load().
    if (restored)
        reloadAll = 1;
    return restored;
}

void FlightScreen::applyFailureSettings() { copyFailureSettingsToModel(aircraft); }

std::unique_ptr<Screen> FlightScreen::createPauseMenu()
{
    auto menu = std::make_unique<PauseMenuScreen>();
    // The menu receives the address of reloadAll, the flag that resumeAfterPause() tests for a
    // full reload.
    menu->setParentFlight(this, &reloadAll);
    return menu;
}

void FlightScreen::resetHudState()
{
    // Both times must return to 0 with a restart, or checkRestart() would find them still over
    // their limits and restart again on the next pass.
    crashTime = 0;
    outOfRangeTime = 0;
    gearOn = 0;
    flapsOn = 0;
}

// ---------------------------------------------------------------------------
// Key actions

void FlightScreen::handleInput()
{
    FlightScreenBase::handleInput();
    if (!flying() || !scene)
        return;
    // The flag is set before the message is shown, so the check does not run again on the
    // following input passes.
    if (!controllerChecked) {
        controllerChecked = true;
        sayMissingController();
    }
    updateKeyboardSticks(settings.singlePilot.controller);
    toggleEngines();
    toggleEngineKill();
    updateGear();
    updateFlaps();
    changeSimulationSpeed();
    checkRestart();
    toggleDials();
    toggleWindIcon();
    // A photographic landscape is seen from its one camera point.
    if (!photographic()) {
        cycleView();
        movePilot();
        zoomIn();
        zoomOut();
        updateMulticam();
        toggleThermals();
    }
}

void FlightScreen::sayMissingController()
{
    const int controller = flightController();
    if (controllerConnected(controller))
        return;
    std::string name;
    // Counted from 1 for the reader: the index FIRST_GAME_CONTROLLER itself is shown as "game
    // controller 1".
    if (controller >= FIRST_GAME_CONTROLLER)
        name = "game controller " + std::to_string(controller - FIRST_GAME_CONTROLLER + 1);
    else
        name = MenuScreen::controllerDisplayName(controller);
    // Without it the sticks stay centred and the keyboard does not fly.
    showMessage("The controller chosen for flying, " + name +
                ", is not connected, so the aircraft does not answer the sticks. Connect it and fly again, or "
                "choose another in the transmitter set-up wizard of the pause menu, which finds the controllers "
                "that are connected.");
}

void FlightScreen::cycleView()
{
    if (!keyActionPressed(KEY_NEXT_VIEW))
        return;
    scene->cycleCamera(0);
    const int mode = scene->views[0].cameraMode;
    setView(mode, true);
    // Kept in the settings so that the next landscape load opens with the view chosen here.
    settings.singlePilot.view = mode;
}

// Moves the standing pilot while a direction key is held, faster the longer it is held. The key
// repeat clock decides when a move happens, and pilotMoveClock, advanced in update(), decides when
// the step grows.
void FlightScreen::movePilot()
{
    const int actions[] = {KEY_PILOT_FORWARD, KEY_PILOT_BACK, KEY_PILOT_LEFT, KEY_PILOT_RIGHT};
    const Vector3 directions[] = {{0, 0, 1}, {0, 0, -1}, {-1, 0, 0}, {1, 0, 0}};
    bool anyHeld = false;
    for (int action : actions)
        anyHeld = anyHeld || keyActionHeld(action);
    // Releasing all four keys ends the run, so the next press begins again with the smallest step.
    if (!anyHeld) {
        pilotMoveFactor = 1.0f;
        pilotMoveClock = 0;
    }
    // The factor grows by a quarter per interval, 1, 1.25, 1.5625 and so on, up to 15. Steps
    // therefore run from 0.29 to 4.35.
    if (pilotMoveClock > pilotMoveInterval) {
        pilotMoveFactor = std::min(pilotMoveFactor * 1.25f, 15.0f);
        pilotMoveClock = 0;
    }
    const float step = pilotMoveFactor * 0.29f;
    StartPosition start;
    scene->getStartPosition(0, start);
    const Vector3 stand(start.x, start.y, start.z);
    Vector3& offset = scene->views[0].pilotOffset;
    for (int i = 0; i < 4; ++i) {
        if (!keyActionHeld(actions[i]) || keyRepeatClock < keyRepeatPeriod)
            continue;
        const Vector3 moved = offset + directions[i] * step;
        // The range is measured from the scene's origin to the start position plus the offset. A
        // move past it is refused and the old offset stays, though the key repeat still starts
        // over.
        if (inRadioRange(vector3LengthSq(stand + moved), scene->viewRangeSq))
            offset = moved;
        keyRepeatClock = 0;
    }
}

void FlightScreen::toggleEngines()
{
    if (aircraft && keyActionPressed(KEY_ENGINE))
        aircraft->startOrStopEngines();
}

void FlightScreen::toggleEngineKill()
{
    if (aircraft && keyActionPressed(KEY_ENGINE_KILL))
        aircraft->flipKillSwitches();
}

void FlightScreen::updateGear()
{
    // In toggle mode a press flips the state and it stays; otherwise the state follows the key and
    // drops back on release. updateFlaps() works the same way.
    if (settings.singlePilot.toggleGear) {
        if (keyActionPressed(KEY_GEAR))
            gearOn = !gearOn;
    } else {
        gearOn = keyActionHeld(KEY_GEAR);
    }
}

void FlightScreen::updateFlaps()
{
    if (settings.singlePilot.toggleFlaps) {
        if (keyActionPressed(KEY_FLAPS))
            flapsOn = !flapsOn;
    } else {
        flapsOn = keyActionHeld(KEY_FLAPS);
    }
}

void FlightScreen::updateMulticam()
{
    // The values stay in their ranges; the scene's second view shows them.
    SinglePilotSettings& pilot = settings.singlePilot;
    // Clamped before it is advanced, so a stored 9 counts as 3 and wraps to 0, while a stored -2
    // counts as 0 and becomes 1.
    if (keyActionPressed(KEY_MULTICAM_POSITION))
        pilot.multicamPos = (std::clamp(pilot.multicamPos, 0, 3) + 1) % 4;
    if (keyActionPressed(KEY_MULTICAM_SIZE))
        pilot.multicamSize = (std::clamp(pilot.multicamSize, 0, 4) + 1) % 5;
    if (keyActionPressed(KEY_MULTICAM_VIEW))
        pilot.multicamView = (std::clamp(pilot.multicamView, 0, 3) + 1) % 4;
    // Copied on every pass, not just after a key press, so the scene also picks up values changed
    // elsewhere in the settings.
    copyMulticamToScene();
}

void FlightScreen::copyMulticamToScene()
{
    if (!scene)
        return;
    const SinglePilotSettings& pilot = settings.singlePilot;
    scene->multicamSize = pilot.multicamSize;
    scene->multicamCorner = pilot.multicamPos;
    scene->multicamMode = pilot.multicamView;
}

void FlightScreen::checkRestart()
{
    // The reset returns every aircraft in the scene to its start and also puts the gear and flap
    // states back to off.
    if (restartDue(keyActionPressed(KEY_RESTART), settings.failures.autoRestarts, outOfRangeTime, crashTime)) {
        scene->resetAllAircraft();
        resetHudState();
    }
}

// ---------------------------------------------------------------------------
// The frame after the steps

float FlightScreen::rangeSquared() const { return scene ? scene->viewRangeSq : 0.0f; }

void FlightScreen::afterStep()
{
    // A running glitch uses up one step's time per call and keeps a new one from starting. A
    // length of 25 ms goes 15, 5, 0 and so disturbs three steps.
    if (glitchRemaining > 0) {
        glitchRemaining = std::max(glitchRemaining - STEP_MS, 0);
        glitchActive = 1;
        return;
    }
    glitchActive = 0;
    // Reached only with no glitch running. The new length takes effect from the next step, and a
    // length of 0 disturbs none.
    const int length = glitchStartLength(stepCount, settings.failures.transmitter);
    if (length >= 0)
        glitchRemaining = length;
}

void FlightScreen::update()
{
    FlightScreenBase::update();
    // The base update may have ended the flight, so this is tested after it and before the
    // aircraft is touched.
    if (done || !scene || !aircraft)
        return;
    // Capped at 2^30, which leaves room to add another frame without overflowing an int; the crash
    // and out-of-range times use the same cap.
    pilotMoveClock = std::min(pilotMoveClock + frameMs, 1 << 30);

    BodyPart* main = aircraft->getPart(0);
    // Squared distance of the main part from the origin, compared with a squared range so no root
    // is needed. Without a main part it is 0, which counts as in range.
    distanceSquared = main ? vector3LengthSq(main->boundCentre) : 0.0f;
    const int controller = flightController();
    ControllerChannels& sticks = settings.liveChannels[controller];
    // Must come before the mixer inputs are set: the noise overwrites the live stick record, and
    // the mixer reads that record just below.
    if (glitchActive || !inRadioRange(distanceSquared, rangeSquared()))
        applySignalLossNoise(sticks);

    ServoMixer& mixer = aircraft->servoMixer;
    // Aileron (4) and elevator (3) go in with their sign reversed. Input numbers do not follow the
    // stick function numbers: rudder (2) feeds input 3 and throttle (1) feeds input 2.
    mixer.setControlInput(0, -int(sticks.mappedValue(4)));
    mixer.setControlInput(1, -int(sticks.mappedValue(3)));
    mixer.setControlInput(3, int(sticks.mappedValue(2)));
    mixer.setControlInput(2, int(sticks.mappedValue(1)));
    setFlapsControl();
    setGearControl();
    updateListener();

    // A crash seen in a frame without elapsed time must still start the timer.
    if (showAircraftWarning())
        crashTime = std::max(crashTime + frameMs, 1);
    else if (crashTime >= 1)
        crashTime = std::min(crashTime + frameMs, 1 << 30);

    // The instruments are refreshed only while shown, and they need a main part to read attitude,
    // height and speed from.
    if (settings.singlePilot.dials && main) {
        pitchGauge->setGaugeValue(bodyPitchDegrees(main->worldMatrix));
        rollGauge->setGaugeValue(bodyRollDegrees(main->worldMatrix));
        rpmGauge->setGaugeValue(aircraft->engineRpmPercent(0));
        rotorRpmGauge->setGaugeValue(aircraft->rotorRpmPercent(0));
        std::snprintf(textBuffer, sizeof textBuffer, "%.0f m", double(main->shadowCentre.y));
        altitudeLabel->setCaption(textBuffer);
        // The factor turns metres per second into miles per hour: 10 m/s gives 22.4 and shows as
        // "22 mph".
        std::snprintf(textBuffer, sizeof textBuffer, "%.0f mph",
                      double(vector3Length(main->getBodyLinearVelocity()) * 2.24f));
        speedLabel->setCaption(textBuffer);
    }
}

void FlightScreen::setFlapsControl()
{
    // A flap action bound to a controller channel passes its position straight through, so partial
    // flaps are possible. Any other binding gives just the two end values, with -1000 for flaps
    // on, the opposite sign to the gear.
    const KeyBinding& binding = settings.keyBindings[KEY_FLAPS];
    if (binding.kind == BINDING_CHANNEL)
        aircraft->servoMixer.setControlInput(ServoMixer::CHANNEL_FLAPS, keyActionAnalog(KEY_FLAPS));
    else
        aircraft->servoMixer.setControlInput(ServoMixer::CHANNEL_FLAPS, flapsOn ? -1000 : 1000);
}

void FlightScreen::setGearControl()
{
    const KeyBinding& binding = settings.keyBindings[KEY_GEAR];
    if (binding.kind == BINDING_CHANNEL) {
        const int value = keyActionAnalog(KEY_GEAR);
        // Between -500 and 500 nothing is sent and the mixer keeps its last gear input. A channel
        // falling from 600 to 200 thus leaves 1000 in place, which stops a value near the middle
        // from flicking the gear back and forth.
        if (value > 500)
            aircraft->servoMixer.setControlInput(ServoMixer::CHANNEL_GEAR, 1000);
        else if (value < -500)
            aircraft->servoMixer.setControlInput(ServoMixer::CHANNEL_GEAR, -1000);
    } else {
        aircraft->servoMixer.setControlInput(ServoMixer::CHANNEL_GEAR, gearOn ? 1000 : -1000);
    }
}

// Places the ears at the current camera, so sounds follow the view. The aircraft's own sounds are
// updated even without a listener; the scene's other sources are not.
void FlightScreen::updateListener()
{
    if (soundDevice && soundDevice->listener()) {
        const PilotView& view = scene->views[0];
        const int mode = cameraModeOf(view.cameraMode);
        AudioListener* listener = soundDevice->listener();
        listener->setPosition(view.cameraEye[mode]);
        listener->setOrientation(view.cameraDirection[mode], view.cameraUp[mode]);
        // A zero velocity keeps camera movement and jumps between views from adding a Doppler
        // shift.
        listener->setVelocity(Vector3());
        scene->updateAircraftSounds();
        scene->updateSoundSources(view.cameraEye[mode], rawFrameMs);
        return;
    }
    scene->updateAircraftSounds();
}

// Shows the aircraft's pending warning in the status line. The result is true just for the
// destroyed level, which update() uses to start the crash timer; lesser warnings are shown but
// return false.
bool FlightScreen::showAircraftWarning(const char* prefix)
{
    if (!aircraft)
        return false;
    const WarningRecord warning = aircraft->takeWarning();
    if (warning.level < 1 || warning.level > 9)
        return false;
    // Levels 1 to 9 map to the consecutive language texts 353 to 361, which is why other levels
    // are turned away above.
    const char* warningText = text(352 + warning.level);
    if (prefix) {
        std::snprintf(textBuffer, sizeof textBuffer, "%s %s", prefix, warningText);
        showStatusText(textBuffer);
    } else {
        showStatusText(warningText);
    }
    return warning.level == WARN_DESTROYED;
}

// ---------------------------------------------------------------------------
// Drawing

void FlightScreen::render()
{
    if (!scene || !graphicsDevice)
        return;
    if (renderer)
        scene->renderAircraftEnvironment(renderer, 0);
    // A clear colour of 0 means the colour buffer is left as it is and just the depth is reset.
    if (scene->clearColour)
        graphicsDevice->clearTargetAndDepth(scene->clearColour, 1.0f);
    else
        graphicsDevice->clearDepth(1.0f);
    if (renderer) {
        renderer->beginScene();
        scene->renderFirstView(renderer);
        renderer->endScene();
        // The second view has its own begin and end pair after the first, so it lands on top of
        // it; the status line and instruments are drawn later still, over both.
        renderer->beginScene();
        scene->renderMulticam(renderer);
        renderer->endScene();
    }
    drawStatusLine();
    drawRangeIndicator();
    if (settings.wind.strength > 0 && settings.wind.showIcon)
        drawWindArrow();
    if (settings.singlePilot.dials)
        drawInstruments();
}

void FlightScreen::drawStatusLine()
{
    if (!statusLine)
        return;
    if (!statusVisible(statusAge)) {
        statusAge = statusShowTime;
        return;
    }
    // Doubling the alpha makes the text more solid than its bar: 0x7F000000 gives 0xFE in the top
    // byte for the text and 0x7F for the bar. The low bytes are plain colour and are not affected
    // by the fade.
    statusLine->setTextColours(statusAlpha * 2 + 0x33DD33u, statusAlpha * 2 + 0x115511u);
    statusLine->drawElement(graphicsDevice, statusAlpha + 0xFFFFFFu);
}

// Draws the signal icons and also keeps the out-of-range time, so that time advances only in
// frames that are drawn.
void FlightScreen::drawRangeIndicator()
{
    const float range = rangeSquared();
    if (!inRadioRange(distanceSquared, range)) {
        transmitterIcon->drawElement(graphicsDevice, 0xFFEE4444u);
        // Counted in simulated time, so the restart delay stretches or shrinks with the speed
        // setting, whereas the crash timer counts frame time.
        outOfRangeTime = std::min(outOfRangeTime + simulatedMs, 1 << 30);
        return;
    }
    if (glitchActive) {
        glitchIcon->updateElement(frameMs);
        glitchIcon->drawElement(graphicsDevice, 0xFFFFFFFFu);
    }
    // Any frame back in range clears the time, so only an unbroken absence can reach the restart
    // delay.
    outOfRangeTime = 0;
    if (nearRangeLimit(distanceSquared, range)) {
        transmitterIcon->setAnimationTiming(0, rangeIconFrameMs(distanceSquared, range), 0);
        transmitterIcon->updateElement(frameMs);
        // Both icons occupy the same spot, so the transmitter gives way during a glitch, although
        // its animation keeps running.
        if (!glitchActive)
            transmitterIcon->drawElement(graphicsDevice, 0xFFFFFFFFu);
    }
}

void FlightScreen::drawWindArrow()
{
    BodyPart* main = aircraft ? aircraft->getPart(0) : nullptr;
    if (!main)
        return;
    // The arrow depends on the camera direction as well as the wind, so it is placed afresh each
    // frame. The wind is taken at the aircraft, not at the pilot.
    const PilotView& view = scene->views[0];
    const Vector3 wind = scene->windField.windAtPoint(main->shadowCentre);
    const WindArrowPlacement placement =
        windArrowPlacement(view.cameraDirection[cameraModeOf(view.cameraMode)], float(settings.wind.direction),
                           vector3Length(wind), 0.05f, 0.9f, 0.09f);
    windArrow->setPosition(placement.x, placement.y);
    windArrow->setSize(placement.size, placement.size);
    windArrow->setRotation(placement.rotation);
    windArrow->drawElement(graphicsDevice, 0xFFFFFFFFu);
}

void FlightScreen::drawInstruments()
{
    pitchGauge->drawGauge(graphicsDevice, 0xFFFFFFFFu);
    rollGauge->drawGauge(graphicsDevice, 0xFFFFFFFFu);
    rpmGauge->drawGauge(graphicsDevice, 0xFFFFFFFFu);
    // The rotor gauge receives its value for every aircraft in update() but is drawn for
    // helicopters alone.
    if (aircraft && aircraft->modelKind == MODEL_HELICOPTER)
        rotorRpmGauge->drawGauge(graphicsDevice, 0xFFFFFFFFu);
    altitudeLabel->drawElement(graphicsDevice, 0xFFFFFFFFu);
    speedLabel->drawElement(graphicsDevice, 0xFFFFFFFFu);
}

} // namespace vx
