// The one-pilot flight on the headless device: loading from the settings,
// the frame's steps and sticks, key actions, restarts and launches, the
// pause hand-over and the display.

#include "FlightFixture.h"

#include <cmath>
#include <fstream>

#include "aircraft/BodyPart.h"
#include "aircraft/FlyingModel.h"
#include "screens/FlightDisplay.h"
#include "screens/FlightKeys.h"
#include "screens/MenuScreen.h"
#include "screens/PageClock.h"
#include "host/window/WindowEvents.h"
#include "widgets/Button.h"
#include "world/GroundModel.h"

namespace vx::test {
namespace {

// A pause menu that answers at once.
class ScriptedMenu : public Screen {
public:
    explicit ScriptedMenu(int answer) : answer_(answer) {}
    int run() override { return answer_; }

private:
    int answer_;
};

// The flight with its pages replaced by records: the message pages and pause
// menus of a test must not wait for a user.
class RecordingFlight : public SinglePilotFlightScreen {
public:
    void showMessagePage(int textNumber) override { messages.push_back(textNumber); }
    std::unique_ptr<Screen> createPauseMenu() override
    {
        ++menusOpened;
        if (menuAnswers.empty())
            return nullptr;
        const int answer = menuAnswers.front();
        menuAnswers.erase(menuAnswers.begin());
        return std::make_unique<ScriptedMenu>(answer);
    }
    std::vector<int> messages;
    std::vector<int> menuAnswers;
    int menusOpened = 0;
};

class Flight : public FlightTest {
protected:
    RecordingFlight& begin(int expectedLoad = 0)
    {
        auto* f = new RecordingFlight();
        recording = f;
        flight.reset(f);
        driver = std::make_unique<FlightDriver>(*flight);
        EXPECT_EQ(driver->load(), expectedLoad);
        return *f;
    }

    Vector3 aircraftPosition() const { return flight->aircraft->getPart(0)->getBodyPosition(); }

    RecordingFlight* recording = nullptr;
};

constexpr int NOT_AVAILABLE = int(0x8876086Au);

TEST_F(Flight, LoadBuildsSceneAircraftAndInstrumentsFromTheSettings)
{
    RecordingFlight& f = begin();
    ASSERT_NE(f.scene, nullptr);
    ASSERT_NE(f.aircraft, nullptr);
    EXPECT_EQ(sceneFiles, std::vector<std::string>{"TestField.scn"});
    EXPECT_EQ(currentDirectory(), installDir);
    EXPECT_EQ(f.scene->flyingModelCount, 1);
    EXPECT_EQ(f.scene->pilotCount, 1);
    for (const void* widget : {(const void*)f.statusLine, (const void*)f.windArrow, (const void*)f.transmitterIcon,
                               (const void*)f.glitchIcon, (const void*)f.pitchGauge, (const void*)f.rollGauge,
                               (const void*)f.rpmGauge, (const void*)f.rotorRpmGauge, (const void*)f.altitudeLabel,
                               (const void*)f.speedLabel})
        EXPECT_NE(widget, nullptr);
    // No status text at first; the aircraft stands on the field at the first start.
    EXPECT_FALSE(statusVisible(f.statusAge));
    const Vector3 p = aircraftPosition();
    EXPECT_NEAR(p.x, 0, 0.5f);
    EXPECT_NEAR(p.z, 0, 0.5f);
    EXPECT_GT(p.y, 0);
    EXPECT_LT(p.y, 1.0f);
    EXPECT_TRUE(f.messages.empty());
    EXPECT_FLOAT_EQ(f.aspectRatio, float(SHARED_WIDTH) / float(SHARED_HEIGHT));
}

TEST_F(Flight, SceneSetupTakesDefaultsForStoredValuesOutOfRange)
{
    GraphicsSettings& g = settings.graphics;
    g.reflections = 3;
    g.objectVisibility = 2;
    g.shadowDetail = 1;
    g.wavyReflections = 0;
    g.terrainExtent = 1;
    settings.sound.enabled = true;
    settings.sound.soundFxVolume = 40;
    settings.sound.engineFxVolume = 70;
    SceneSetup s = buildSceneSetup(false);
    EXPECT_EQ(s.reflectionSize, 512);
    EXPECT_EQ(s.objectVisibility, 120000.0f);
    EXPECT_EQ(s.shadowDetail, 256);
    EXPECT_EQ(s.wavyReflections, 0);
    EXPECT_EQ(s.terrainExtent, 1);
    EXPECT_EQ(s.soundFxVolume, 40);
    EXPECT_EQ(s.engineFxVolume, 70);

    g.reflections = 9;
    g.objectVisibility = -1;
    g.shadowDetail = 5;
    g.wavyReflections = 4;
    g.terrainExtent = 7;
    g.terrainObjects = 3;
    settings.sound.enabled = false;
    s = buildSceneSetup(false);
    EXPECT_EQ(s.reflectionSize, 256);
    EXPECT_EQ(s.objectVisibility, 50000.0f);
    EXPECT_EQ(s.shadowDetail, 128);
    EXPECT_EQ(s.wavyReflections, 1);
    EXPECT_EQ(s.terrainExtent, 0);
    EXPECT_EQ(s.terrainObjects, 1);
    EXPECT_EQ(s.soundFxVolume, 0);
    EXPECT_EQ(s.engineFxVolume, 0);

    // A photographic landscape has none of the terrain effects.
    g.envMapping = 2;
    g.photoRes = 1;
    s = buildSceneSetup(true);
    EXPECT_EQ(s.envMapping, 0);
    EXPECT_EQ(s.reflectionSize, 0);
    EXPECT_EQ(s.terrainDetail, 0);
    EXPECT_EQ(s.objectVisibility, 50000.0f);
    EXPECT_EQ(s.photoRes, 1);
}

TEST_F(Flight, MissingLandscapeOrModelEndsTheLoadWithItsPage)
{
    struct Case {
        const char* what;
        int landscape;
        bool photo;
        int aircraft;
        int page;
    };
    // Three 3D landscapes but one photographic one: index 2 is only valid in the 3D list.
    landscape3dNames = {"TestField", "Other", "Third"};
    const Case cases[] = {
        {"landscape past the list", 5, false, 0, 224},
        {"negative landscape", -1, false, 0, 224},
        {"photographic index checked against its own list", 2, true, 0, 224},
        {"photographic landscape without its loader", 0, true, 0, 224},
        {"model past the list", 0, false, 3, 223},
    };
    for (const Case& c : cases) {
        settings.singlePilot.landscape = c.landscape;
        settings.singlePilot.photo = c.photo;
        settings.singlePilot.aircraft = c.aircraft;
        RecordingFlight& f = begin(NOT_AVAILABLE);
        EXPECT_EQ(f.messages, std::vector<int>{c.page}) << c.what;
        EXPECT_EQ(f.scene, nullptr) << c.what;
        EXPECT_EQ(f.aircraft, nullptr) << c.what;
        EXPECT_EQ(f.statusLine, nullptr) << c.what;
        EXPECT_EQ(currentDirectory(), installDir) << c.what;
    }
    // A model folder whose file is broken is refused the same way.
    std::filesystem::create_directories(install.path / "models" / "Broken");
    std::ofstream(install.path / "models" / "Broken" / "Broken.zqm") << "not a model\n";
    modelNames = {"Broken"};
    settings.singlePilot = SinglePilotSettings();
    settings.singlePilot.aircraft = 0;
    RecordingFlight& f = begin(NOT_AVAILABLE);
    EXPECT_EQ(f.messages, std::vector<int>{223});
}

TEST_F(Flight, StoredStartViewAndCustomStartAreCheckedAgainstTheLandscape)
{
    struct Case {
        int stored;
        int startIndex;
    };
    // 0 and the custom start stay; a later index may not exist here; garbage below -1 is the custom start.
    for (const Case& c : {Case{2, 0}, Case{0, 0}, Case{-1, CUSTOM_START}, Case{-7, CUSTOM_START}}) {
        settings.singlePilot.startPosition = c.stored;
        settings.singlePilot.view = 6;
        RecordingFlight& f = begin();
        EXPECT_EQ(f.scene->startIndex[0], c.startIndex) << c.stored;
        EXPECT_EQ(f.scene->views[0].cameraMode, CAMERA_CHASE);
    }

    // A custom start outside the ground resets to the origin facing +z, and stays so in the settings.
    settings.singlePilot.startPosition = -1;
    settings.singlePilot.customPosX = FIELD_HALF_SIZE + 10;
    settings.singlePilot.customPosZ = 3;
    settings.singlePilot.customOrientX = 1;
    settings.singlePilot.customOrientZ = 0;
    RecordingFlight& f = begin();
    EXPECT_EQ(settings.singlePilot.customPosX, 0);
    EXPECT_EQ(settings.singlePilot.customPosZ, 0);
    EXPECT_EQ(settings.singlePilot.customOrientX, 0);
    EXPECT_EQ(settings.singlePilot.customOrientZ, 1);
    EXPECT_EQ(f.scene->customStart.x, 0);
    EXPECT_EQ(f.scene->customStart.directionZ, 1);

    // Inside it the custom start is where the aircraft stands.
    settings.singlePilot.customPosX = 30;
    settings.singlePilot.customPosZ = -40;
    settings.singlePilot.customOrientX = 1;
    settings.singlePilot.customOrientZ = 0;
    begin();
    EXPECT_NEAR(aircraftPosition().x, 30, 0.5f);
    EXPECT_NEAR(aircraftPosition().z, -40, 0.5f);

    // A photographic landscape ignores the stored view.
    photoLandscapeLoader = [](const std::string&, const SceneSetup& setup, SoundDevice*) {
        return generatedField(setup);
    };
    settings.singlePilot.photo = true;
    settings.singlePilot.view = 2;
    RecordingFlight& photo = begin();
    EXPECT_EQ(photo.scene->views[0].cameraMode, CAMERA_STAND);
}

TEST_F(Flight, LoadingAgainReplacesEverything)
{
    RecordingFlight& f = begin();
    const Scene* first = f.scene;
    driver->frames(5);
    EXPECT_EQ(f.load(), 0);
    EXPECT_NE(f.scene, nullptr);
    EXPECT_EQ(f.scene->flyingModelCount, 1);
    EXPECT_EQ(f.stepCount, 0);
    // Unloading twice is harmless, and so is a load after it.
    f.unload();
    f.unload();
    EXPECT_EQ(f.scene, nullptr);
    EXPECT_EQ(f.load(), 0);
    (void)first;
    // Changing only the aircraft rebuilds the scene around the new one.
    f.markAircraftChanged();
    f.resumeAfterPause();
    EXPECT_EQ(f.scene->flyingModelCount, 1);
    EXPECT_EQ(f.aircraftChanged, 0);
}

TEST_F(Flight, FrameTimeRunsAsFixedStepsAtTheSimulationSpeed)
{
    RecordingFlight& f = begin();
    struct Case {
        int frameMs, speedPercent, totalSteps;
    };
    const Case cases[] = {{25, 100, 2}, {25, 100, 5}, {200, 100, 13}, {80, 150, 25}, {16, 50, 25}, {4, 50, 26}};
    for (const Case& c : cases) {
        driver->frameMs = c.frameMs;
        f.speedPercent = c.speedPercent;
        f.simulationSpeed = speedFromPercent(c.speedPercent);
        driver->frame();
        EXPECT_EQ(f.stepCount, c.totalSteps) << c.frameMs << " ms at " << c.speedPercent << "%";
        EXPECT_EQ(f.simulatedMs, 10 * f.stepsThisFrame);
        EXPECT_EQ(f.frameMs, std::min(c.frameMs, 80));
        EXPECT_EQ(f.rawFrameMs, c.frameMs);
    }
    // The first frame after a load does not count the loading time.
    f.speedPercent = 100;
    f.simulationSpeed = 1.0f;
    driver->now += 60000;
    EXPECT_EQ(f.load(), 0);
    driver->frameMs = 10;
    driver->frame();
    EXPECT_EQ(f.stepCount, 1);
}

TEST_F(Flight, KeyboardSticksReachTheServosWithTheirSigns)
{
    RecordingFlight& f = begin();
    driver->frameMs = 10;
    // One 10 ms step a frame: each held key moves its stick by 66.
    struct Case {
        int action;
        int* stick;
        int channel;
        int expected; // the servo input after one frame
    };
    const Case cases[] = {
        {KEY_ELEVATOR_INCREASE, &f.keyboardElevator, 1, -66}, {KEY_ELEVATOR_DECREASE, &f.keyboardElevator, 1, 66},
        {KEY_AILERON_INCREASE, &f.keyboardAileron, 0, -66},   {KEY_AILERON_DECREASE, &f.keyboardAileron, 0, 66},
        {KEY_RUDDER_INCREASE, &f.keyboardRudder, 3, 66},      {KEY_RUDDER_DECREASE, &f.keyboardRudder, 3, -66},
    };
    for (const Case& c : cases) {
        driver->frame(); // the stick moved by the last case is back to 0 within a frame
        *c.stick = 0;
        pushAction(c.action, true);
        driver->frame();
        EXPECT_EQ(std::abs(*c.stick), 66) << "action " << c.action;
        EXPECT_EQ(f.aircraft->servoMixer.mixedValue[c.channel] * f.aircraft->servoMixer.multiplier[c.channel] > 0,
                  c.expected * f.aircraft->servoMixer.multiplier[c.channel] > 0)
            << "action " << c.action;
        EXPECT_EQ(settings.liveChannels[0].mappedValue(c.channel == 1 ? 3 : c.channel == 0 ? 4 : 2), float(*c.stick));
        pushAction(c.action, false);
    }
    // The elevator returns to centre in 16 frames from full travel.
    driver->frame();
    f.keyboardElevator = 1000;
    int frames = 0;
    while (f.keyboardElevator != 0 && frames < 40) {
        driver->frame();
        ++frames;
    }
    EXPECT_EQ(frames, 16);

    // The throttle climbs by half a step a frame and stays.
    pushAction(KEY_THROTTLE_UP, true);
    driver->frames(3);
    pushAction(KEY_THROTTLE_UP, false);
    driver->frames(3);
    EXPECT_EQ(f.keyboardThrottle, 99);
    EXPECT_EQ(settings.liveChannels[0].mappedValue(1), 99.0f);
}

TEST_F(Flight, StatusTextHoldsThenFadesAndIsGone)
{
    RecordingFlight& f = begin();
    driver->frameMs = 10;
    driver->frames(800); // the intro text is over
    f.showStatusText("hello");
    struct Case {
        int age;
        uint32_t alpha;
        bool drawn;
    };
    int age = 0;
    for (const Case& c : {Case{2000, 0x7F000000u, true}, Case{2500, 0x3F000000u, true},
                          Case{2990, 0x01000000u, true}, Case{3000, 0x7F000000u, false}}) {
        driver->frames((c.age - age) / 10);
        age = c.age;
        EXPECT_EQ(f.statusAge, c.age);
        EXPECT_EQ(f.statusAlpha, c.alpha) << c.age;
        EXPECT_EQ(statusVisible(f.statusAge), c.drawn) << c.age;
    }
    EXPECT_STREQ(f.statusLine->caption(), "hello");
}

TEST_F(Flight, IntroTextPlaysOnceAndNotAgainAfterAReload)
{
    RecordingFlight& f = begin();
    driver->frameMs = 20;
    driver->frame();
    EXPECT_STREQ(f.statusLine->caption(), text(331));
    EXPECT_LT(f.statusLine->elementX(), 0);
    driver->frames(400);
    EXPECT_GE(f.flightClock, INTRO_TEXT_MS);
    EXPECT_NEAR(f.statusLine->elementY(), 0.95f, 0.01f);
    EXPECT_EQ(f.load(), 0);
    driver->frame();
    EXPECT_FALSE(statusVisible(f.statusAge)) << "the intro text replayed after the reload";
}

TEST_F(Flight, RestartsByKeyAndAfterCrashOrRangeLoss)
{
    RecordingFlight& f = begin();
    driver->frameMs = 20;
    struct Case {
        const char* what;
        bool autoRestarts;
        int crashTime, outOfRange;
        bool pressRestart;
        bool restarts;
    };
    const Case cases[] = {
        {"key with automatic restarts off", false, 0, 0, true, true},
        {"crashed long enough", true, 5001, 0, false, true},
        {"crashed, not long enough", true, 4000, 0, false, false},
        {"out of range long enough", true, 0, 10001, false, true},
        {"automatic restarts off", false, 9000, 20000, false, false},
    };
    for (const Case& c : cases) {
        settings.failures.autoRestarts = c.autoRestarts;
        f.aircraft->placeAt(Vector3(100, 30, 100));
        f.aircraft->updateWorldMatrices();
        f.crashTime = c.crashTime;
        f.outOfRangeTime = c.outOfRange;
        f.gearOn = 1;
        if (c.pressRestart)
            pushAction(KEY_RESTART, true);
        f.pollInput();
        f.handleInput();
        if (c.pressRestart)
            pushAction(KEY_RESTART, false);
        const Vector3 p = aircraftPosition();
        const bool atStart = std::fabs(p.x) < 0.5f && std::fabs(p.z) < 0.5f && p.y < 1.0f;
        EXPECT_EQ(atStart, c.restarts) << c.what;
        if (c.restarts) {
            EXPECT_EQ(f.crashTime, 0) << c.what;
            EXPECT_EQ(f.outOfRangeTime, 0) << c.what;
            EXPECT_EQ(f.gearOn, 0) << c.what;
        }
        f.pollInput();
    }
}

TEST_F(Flight, DestroyedInAFrameWithoutElapsedTimeStillStartsTheCrashTimer)
{
    RecordingFlight& f = begin();
    driver->frameMs = 20;
    driver->frames(400); // past the intro text
    driver->frameMs = 0;
    f.aircraft->raiseWarning(WARN_DESTROYED);
    driver->frame();
    EXPECT_GE(f.crashTime, 1);
    EXPECT_STREQ(f.statusLine->caption(), text(361));
    driver->frameMs = 20;
    driver->frame();
    EXPECT_GE(f.crashTime, 21);
    // A gear failure shows its text and starts no timer.
    f.resetHudState();
    f.aircraft->state = MODEL_INTACT;
    f.aircraft->raiseWarning(WARN_GEAR_FAILURE);
    driver->frame();
    EXPECT_STREQ(f.statusLine->caption(), text(360));
    EXPECT_EQ(f.crashTime, 0);
}

TEST_F(Flight, LaunchesAndStartPositions)
{
    RecordingFlight& f = begin();
    driver->frameMs = 20;
    driver->frames(400); // past the intro text
    struct Case {
        int action;
        float speed;
        int statusText;
    };
    for (const Case& c : {Case{KEY_LAUNCH, 15, 334}, Case{KEY_LAUNCH_FAST, 40, 335}}) {
        f.crashTime = 3000;
        pushAction(c.action, true);
        f.pollInput();
        f.handleInput();
        pushAction(c.action, false);
        EXPECT_EQ(f.crashTime, 0);
        EXPECT_STREQ(f.statusLine->caption(), text(c.statusText));
        // 1.7 m above the field, flying along the start's heading (+z).
        const Vector3 v = f.aircraft->getModelVelocity();
        EXPECT_NEAR(v.z, c.speed, 0.01f) << c.action;
        EXPECT_NEAR(v.x, 0, 0.01f);
        EXPECT_GT(aircraftPosition().y, 1.7f);
        f.pollInput();
    }

    // Next start: the second place, stored; past the last, the custom start with its text.
    tap(KEY_NEXT_START);
    EXPECT_EQ(f.scene->startIndex[0], 1);
    EXPECT_EQ(settings.singlePilot.startPosition, 1);
    EXPECT_NEAR(aircraftPosition().x, 50, 0.5f);
    tap(KEY_NEXT_START);
    EXPECT_EQ(f.scene->startIndex[0], CUSTOM_START);
    EXPECT_STREQ(f.statusLine->caption(), text(332));

    // Saving a start keeps the aircraft's place and a level heading.
    f.aircraft->placeAt(Vector3(12, 5, -8));
    f.aircraft->setModelOrientation(matrixRotationX(-1.5707964f));
    f.aircraft->updateWorldMatrices();
    pushAction(KEY_SAVE_START, true);
    f.pollInput();
    f.handleInput();
    pushAction(KEY_SAVE_START, false);
    EXPECT_NEAR(settings.singlePilot.customPosX, 12, 0.01f);
    EXPECT_NEAR(settings.singlePilot.customPosZ, -8, 0.01f);
    EXPECT_EQ(settings.singlePilot.customOrientX, 0);
    EXPECT_EQ(settings.singlePilot.customOrientZ, 1) << "a vertical nose saves a level heading";
    EXPECT_STREQ(f.statusLine->caption(), text(333));
}

// Held, the fire key shoots once every 200 ms of frame time: with 20 ms
// frames every eleventh frame, the first at once.
TEST_F(Flight, FireKeyShootsWhileHeldAtItsInterval)
{
    RecordingFlight& f = begin();
    driver->frameMs = 20;
    driver->frames(400);
    ASSERT_NE(f.scene->bulletMesh, nullptr) << "the flight loads the bullet mesh";
    tap(KEY_LAUNCH);
    const auto bullets = [&] {
        int n = 0;
        for (WorldObject* o : f.scene->objects)
            n += o && o->objectType == BULLET;
        return n;
    };
    EXPECT_EQ(bullets(), 0);
    std::vector<int> shots;
    pushAction(KEY_FIRE, true);
    for (int frame = 0; frame < 40; ++frame) {
        const int before = bullets();
        driver->frame();
        if (f.fireClock == driver->frameMs) {
            shots.push_back(frame);
            EXPECT_EQ(bullets(), before + 1) << frame;
        }
    }
    pushAction(KEY_FIRE, false);
    EXPECT_EQ(shots, (std::vector<int>{0, 11, 22, 33}));
    const int flying = bullets();
    driver->frames(20);
    EXPECT_LE(bullets(), flying) << "nothing fires once the key is up";
}

TEST_F(Flight, ViewsZoomAndSpeedKeys)
{
    RecordingFlight& f = begin();
    driver->frameMs = 20;
    driver->frames(400);
    // Cycling from the stored view shows its name and stores it.
    const int before = f.scene->views[0].cameraMode;
    tap(KEY_NEXT_VIEW);
    const int mode = (before + 1) % 4;
    EXPECT_EQ(f.scene->views[0].cameraMode, mode);
    EXPECT_EQ(settings.singlePilot.view, mode);
    EXPECT_STREQ(f.statusLine->caption(), text(345 + mode));

    // Zoom in the pilot's view: one "FOV" step each 20 ms, shown as a percentage.
    while (f.scene->views[0].cameraMode != CAMERA_STAND)
        tap(KEY_NEXT_VIEW);
    settings.views.fov = 148;
    pushAction(KEY_ZOOM_IN, true);
    driver->frames(5);
    pushAction(KEY_ZOOM_IN, false);
    driver->frame();
    EXPECT_EQ(settings.views.fov, 150);
    EXPECT_STREQ(f.statusLine->caption(), (std::string(text(350)) + " 375 %").c_str());
    EXPECT_FLOAT_EQ(f.scene->fieldOfView, standFieldOfView(150));
    EXPECT_FLOAT_EQ(f.scene->horizontalFieldOfView, standFieldOfView(150) * f.aspectRatio);
    EXPECT_FLOAT_EQ(f.aspectRatio, float(SHARED_WIDTH) / float(SHARED_HEIGHT));
    tap(KEY_NEXT_VIEW);
    EXPECT_FLOAT_EQ(f.scene->horizontalFieldOfView, 0.7853982f * f.aspectRatio) << "the other views' pi / 4";
    while (f.scene->views[0].cameraMode != CAMERA_STAND)
        tap(KEY_NEXT_VIEW);

    // Faster and slower both held: only faster, one percent each 40 ms.
    pushAction(KEY_FASTER, true);
    pushAction(KEY_SLOWER, true);
    driver->frames(10);
    pushAction(KEY_FASTER, false);
    pushAction(KEY_SLOWER, false);
    driver->frame();
    EXPECT_EQ(f.speedPercent, 105);
    EXPECT_FLOAT_EQ(f.simulationSpeed, 1.05f);
    EXPECT_STREQ(f.statusLine->caption(), (std::string(text(349)) + " 105%").c_str());

    // Dials and wind icon flip their settings.
    const bool dials = settings.singlePilot.dials;
    tap(KEY_DIALS);
    EXPECT_NE(settings.singlePilot.dials, dials);
    const bool icon = settings.wind.showIcon;
    tap(KEY_WIND_ICON);
    EXPECT_NE(settings.wind.showIcon, icon);
}

TEST_F(Flight, PhotographicLandscapeHasNoThreeDimensionalActions)
{
    photoLandscapeLoader = [](const std::string&, const SceneSetup& setup, SoundDevice*) {
        return generatedField(setup);
    };
    settings.singlePilot.photo = true;
    RecordingFlight& f = begin();
    driver->frameMs = 20;
    const int fov = settings.views.fov;
    const int multicam = settings.singlePilot.multicamPos;
    for (int action : {KEY_NEXT_VIEW, KEY_NEXT_START, KEY_SAVE_START, KEY_SHOW_THERMALS, KEY_MULTICAM_POSITION}) {
        tap(action);
        EXPECT_EQ(f.scene->views[0].cameraMode, CAMERA_STAND) << action;
        EXPECT_EQ(f.scene->startIndex[0], 0) << action;
    }
    pushAction(KEY_ZOOM_IN, true);
    pushAction(KEY_PILOT_FORWARD, true);
    driver->frames(10);
    pushAction(KEY_ZOOM_IN, false);
    pushAction(KEY_PILOT_FORWARD, false);
    EXPECT_EQ(settings.views.fov, fov);
    EXPECT_EQ(f.scene->views[0].pilotOffset.z, 0);
    EXPECT_EQ(settings.singlePilot.multicamPos, multicam);
    EXPECT_EQ(f.scene->thermalsShown, 0);
    EXPECT_EQ(settings.singlePilot.customPosX, 0);
    // Launching still works.
    tap(KEY_LAUNCH);
    EXPECT_GT(f.aircraft->getModelVelocity().z, 10);
}

TEST_F(Flight, PilotMovesStayInsideTheViewRange)
{
    RecordingFlight& f = begin();
    driver->frameMs = 40;
    pushAction(KEY_PILOT_FORWARD, true);
    // The key actions come before the frame's time is counted: the first frame finds the repeat clock empty.
    driver->frames(3);
    EXPECT_NEAR(f.scene->views[0].pilotOffset.z, 2 * 0.29f, 1e-4f);
    // Far out, a step that would leave the range is refused.
    const float range = f.scene->viewRange;
    ASSERT_GT(range, 0);
    f.scene->views[0].pilotOffset = Vector3(0, 0, std::sqrt(f.scene->viewRangeSq) - 0.1f);
    driver->frames(3);
    EXPECT_LE(vector3LengthSq(f.scene->views[0].pilotOffset), f.scene->viewRangeSq);
    pushAction(KEY_PILOT_FORWARD, false);
    driver->frame();
    EXPECT_EQ(f.pilotMoveFactor, 1.0f);
}

TEST_F(Flight, OutOfRangeReplacesTheSticksAndCountsTowardsARestart)
{
    RecordingFlight& f = begin();
    driver->frameMs = 20;
    settings.failures.autoRestarts = false;
    const float range = std::sqrt(f.scene->viewRangeSq);
    f.aircraft->placeAt(Vector3(range + 50, 20, 0));
    f.aircraft->updateWorldMatrices();
    f.aircraft->disableBodies();
    driver->frames(5);
    EXPECT_GT(f.distanceSquared, f.scene->viewRangeSq);
    EXPECT_EQ(f.outOfRangeTime, 5 * 20);
    for (int fn = 1; fn <= 4; ++fn) {
        EXPECT_GE(settings.liveChannels[0].mappedValue(fn), -250.0f);
        EXPECT_LE(settings.liveChannels[0].mappedValue(fn), 250.0f);
    }
    // Back in range the timer clears.
    f.aircraft->placeAt(Vector3(0, 20, 0));
    f.aircraft->updateWorldMatrices();
    driver->frame();
    EXPECT_EQ(f.outOfRangeTime, 0);
}

TEST_F(Flight, EscapeHandsOverToThePauseMenu)
{
    struct Case {
        const char* what;
        std::vector<int> answers;
        bool done;
        std::vector<int> pages;
        bool reloaded;
    };
    const Case cases[] = {
        {"return to the flight", {RESULT_RETURN}, false, {}, false},
        {"exit", {RESULT_EXIT}, true, {}, false},
        {"menu failed once, then returned", {RESULT_CANCEL, RESULT_RETURN}, false, {}, true},
        {"menu failed twice", {RESULT_CANCEL, RESULT_CANCEL}, true, {239}, false},
    };
    for (const Case& c : cases) {
        releaseKeys();
        RecordingFlight& f = begin();
        f.menuAnswers = c.answers;
        pushKeyCode(1, true);
        driver->frame();
        pushKeyCode(1, false);
        EXPECT_EQ(f.done, c.done) << c.what;
        EXPECT_EQ(f.messages, c.pages) << c.what;
        EXPECT_EQ(f.menusOpened, int(c.answers.size())) << c.what;
        if (!c.done) {
            EXPECT_NE(f.scene, nullptr) << c.what;
            EXPECT_EQ(f.reloadAll, 0) << c.what;
            // The Escape that opened the menu is not seen again.
            driver->frame();
            EXPECT_EQ(f.menusOpened, int(c.answers.size())) << c.what;
        }
    }
    // Quitting the program while the menu is open ends the flight.
    releaseKeys();
    RecordingFlight& f = begin();
    f.menuAnswers = {RESULT_RETURN};
    quitRequested = 1;
    f.handleInput();
    EXPECT_EQ(f.done, 0);
    pushKeyCode(1, true);
    f.pollInput();
    f.handleInput();
    pushKeyCode(1, false);
    EXPECT_EQ(f.done, 1);
    quitRequested = 0;
}

} // namespace
} // namespace vx::test

namespace vx::test {
namespace {

uint32_t pauseClock = 0;
uint32_t pauseMillis() { return pauseClock; }
void pauseWait(uint32_t ms) { pauseClock += ms; }

// Each present of the pause menu's loop moves its clock on and lets the script act.
class PauseFrames : public FrameTarget {
public:
    int32_t present() override
    {
        pauseClock += 50;
        ++presents;
        if (script)
            script(presents);
        return 0;
    }
    int32_t testCooperativeLevel() override { return 0; }
    bool usable() override { return true; }
    std::function<void(int)> script;
    int presents = 0;
};

TEST_F(Flight, RealPauseMenuTakesEscapeBackToTheFlight)
{
    flight = std::make_unique<SinglePilotFlightScreen>();
    driver = std::make_unique<FlightDriver>(*flight);
    ASSERT_EQ(driver->load(), 0);
    driver->frameMs = 20;
    driver->frames(10);
    const int stepsBefore = flight->stepCount;

    PauseFrames frames;
    uint32_t (*savedMillis)() = pageMillis;
    void (*savedPause)(uint32_t) = pagePause;
    pageMillis = pauseMillis;
    pagePause = pauseWait;
    frameTarget = &frames;
    // No window messages: focus events other tests left queued must not make the menu wait.
    ScriptedEventSource noMessages;
    eventSource = &noMessages;
    // Once the thumbs have slid in, Escape goes down and up again; a lost menu gives up.
    frames.script = [](int n) {
        if (n > 40)
            pushKeyCode(1, n % 2 == 1);
        if (n > 400)
            quitRequested = 1;
    };
    pushKeyCode(1, true);
    driver->frame();
    frameTarget = nullptr;
    eventSource = nullptr;
    pageMillis = savedMillis;
    pagePause = savedPause;
    releaseKeys();

    EXPECT_GT(frames.presents, 40) << "the pause menu ran";
    EXPECT_EQ(quitRequested, 0) << "the pause menu never returned";
    EXPECT_EQ(flight->done, 0);
    ASSERT_NE(flight->scene, nullptr);
    // The flight goes on from where it was, its pause not counted beyond one capped frame.
    driver->frames(5);
    EXPECT_GE(flight->stepCount, stepsBefore + 5 * 2);
    EXPECT_LE(flight->stepCount, stepsBefore + 8 + 6 * 2);
}

} // namespace
} // namespace vx::test
