/*
 * Prepares the global state a flight reads, then hands a test the means to drive it. SetUp saves
 * the globals it replaces, points the program at a temporary folder and puts in a landscape loader
 * that builds its field in memory through generatedField. Tests make the flight and its driver
 * themselves; keys travel as SDL events through the queue to the one shared keyboard object.
 * TearDown ends the flight first and then puts the globals back, because the loader refers to the
 * fixture itself.
 */
#pragma once
// A flight on the shared headless device: an installation folder with the
// shipped pictures and texts, the test trainer as the only model and a
// generated flat field as the only three-dimensional landscape, the
// keyboard over the shared window and a scripted clock.

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/files/Files.h"
#include "host/input/KeyCodes.h"
#include "platform/Mesh.h"
#include "scenery/LandscapeBuilder.h"
#include "screens/FlightDriver.h"
#include "screens/FlightLoading.h"
#include "screens/SinglePilotFlightScreen.h"
#include "shell/ContentLists.h"
#include "shell/Globals.h"
#include "shell/InputDevices.h"
#include "shell/Language.h"
#include "shell/Settings.h"
#include "support/shared_device.h"
#include "world/ObjectGrid.h"
#include "world/Scene.h"
#include "world/WorldObject.h"

namespace vx::test {

inline constexpr std::uint32_t FIELD_SKY = 0xFF5080C0u;
inline constexpr float FIELD_HALF_SIZE = 400.0f;

// A flat, square field of grass around the origin with two start places.
inline Scene* generatedField(const SceneSetup& setup)
{
    // The caller owns the returned scene; a null result means the mesh could not be made.
    auto* scene = new Scene(0, setup);
    const float h = FIELD_HALF_SIZE;
    MeshVertex v[4] = {};
    const float corners[4][2] = {{-h, -h}, {h, -h}, {-h, h}, {h, h}};
    for (int i = 0; i < 4; ++i) {
        v[i].x = corners[i][0];
        v[i].z = corners[i][1];
        v[i].ny = 1;
    }
    // Two triangles sharing the edge from 1 to 2, both wound so that the cross product of the
    // edges from their first corner points up, like the normals.
    const uint16_t faces[6] = {0, 2, 1, 1, 2, 3};
    MeshMaterial grass;
    grass.material.diffuse = {0.2f, 0.7f, 0.2f, 1};
    grass.material.ambient = {0.2f, 0.7f, 0.2f, 1};
    std::unique_ptr<Mesh> mesh;
    if (createMeshFromArrays(mesh, nullptr, v, faces, 4, 6, &grass, 1) != 0) {
        delete scene;
        return nullptr;
    }
    // The object gets a plain pointer, so the mesh must stay alive beside it: the move below hands
    // it to the scene's cache without changing its address.
    auto* ground = new WorldObject(mesh.get());
    ground->objectType = TER_SQUARE;
    scene->cachedModels.push_back(std::move(mesh));
    scene->cachedModelNames.push_back("field.x");
    scene->addObject(ground);
    scene->buildGroundModel();
    scene->dynamicGrid = std::make_unique<ObjectGrid>(scene->gridColumns, scene->gridRows, scene->gridOriginX,
                                                      scene->gridOriginZ, scene->gridSizeX, scene->gridSizeZ);
    scene->staticGrid = std::make_unique<ObjectGrid>(scene->gridColumns, scene->gridRows, scene->gridOriginX,
                                                     scene->gridOriginZ, scene->gridSizeX, scene->gridSizeZ);
    StartPosition first{0, 0, 0, 0, 0, 1, 1};
    StartPosition second{50, 0, 20, 1, 0, 0, 1};
    scene->addStartPosition(first, 0);
    scene->addStartPosition(second, 0);
    scene->clearColour = FIELD_SKY;
    scene->fogColour = FIELD_SKY;
    // The field's diagonal is about 1131 units, so fog beginning at 5000 leaves the ground
    // unfogged for a viewer standing on it.
    scene->fogStart = 5000;
    scene->fogEnd = 9000;
    return scene;
}

// The SDL scancode that gives a DirectInput key code.
inline SDL_Scancode scancodeFor(int keyCode)
{
    // The first match wins when several scancodes share a key code.
    for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
        if (keyCodeFromScancode(s) == keyCode)
            return SDL_Scancode(s);
    }
    return SDL_SCANCODE_UNKNOWN;
}

// The assertions leave just this function, so a caller carries on after a key that could not be
// sent; the test is still marked failed.
inline void pushKeyCode(int keyCode, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancodeFor(keyCode);
    ASSERT_NE(e.key.keysym.scancode, SDL_SCANCODE_UNKNOWN) << "key code " << keyCode;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

// The default key of an action, pressed or released.
inline void pushAction(int action, bool down) { pushKeyCode(defaultKeyCode(action), down); }

// Made on the first call and then shared until the process ends. A failure is remembered too:
// later calls return the same null without trying again.
inline InputDevices* sharedKeyboard()
{
    static InputDevices* input = [] {
        SharedDevice& s = sharedDevice();
        if (!s.window)
            return static_cast<InputDevices*>(nullptr);
        auto* devices = new InputDevices(s.window.get());
        if (devices->createDirectInput() != INPUT_OK || devices->initKeyboard() != INPUT_OK) {
            delete devices;
            return static_cast<InputDevices*>(nullptr);
        }
        return devices;
    }();
    return input;
}

class FlightTest : public SharedDeviceTest {
protected:
    void SetUp() override
    {
        SharedDeviceTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // checked before going on.
        if (HasFatalFailure())
            return;
        ASSERT_NE(sharedKeyboard(), nullptr);
        savedSettings = settings;
        savedInstallDir = installDir;
        savedDirectory = currentDirectory();
        settings = Settings();
        // pushAction sends default key codes, so the flight must be bound to those same defaults.
        settings.setDefaultKeys();
        // A close request left by an earlier test would end every flight at once,
        // and an inactive window would leave the pause menu waiting for events.
        quitRequested = restoreRequested = quitBlocked = 0;
        appActive = 1;

        namespace fs = std::filesystem;
        const fs::path content = VOLANTRIX_CONTENT_DIR;
        for (const char* folder : {"pics", "languages", "fonts", "sounds"})
            fs::create_directory_symlink(content / folder, install.path / folder);
        // The model is copied rather than linked, so a test that edits its files changes just the
        // temporary folder.
        install.sub("models");
        fs::copy(fs::path(VOLANTRIX_TEST_DATA) / "models" / "TestTrainer", install.path / "models" / "TestTrainer",
                 fs::copy_options::recursive);
        install.sub("landscapes/3d/TestField");
        install.sub("landscapes/photo/TestPhoto");
        installDir = install.path.string();
        ASSERT_TRUE(changeDirectory(installDir));
        ASSERT_TRUE(loadLanguage("English"));

        // One name in each list makes index 0, chosen below, the only valid selection.
        modelNames = {"TestTrainer"};
        landscape3dNames = {"TestField"};
        landscapePhotoNames = {"TestPhoto"};
        savedLoader = landscape3dLoader;
        savedPhotoLoader = photoLandscapeLoader;
        // Captures the fixture, so TearDown must replace it before the fixture goes. The scene
        // file is recorded but not read.
        landscape3dLoader = [this](const std::string& sceneFile, const SceneSetup& setup, SoundDevice*) {
            sceneFiles.push_back(sceneFile);
            loadedSetup = setup;
            return generatedField(setup);
        };
        photoLandscapeLoader = nullptr;

        graphicsDevice = graphics;
        vx::renderer = renderer;
        inputDevices = sharedKeyboard();
        releaseKeys();

        settings.singlePilot.aircraft = 0;
        settings.singlePilot.landscape = 0;
        settings.singlePilot.photo = false;
        settings.singlePilot.controller = 0;
        settings.sound.enabled = false;
        settings.failures.autoRestarts = true;
    }

    void TearDown() override
    {
        flight.reset();
        releaseKeys();
        landscape3dLoader = savedLoader;
        photoLandscapeLoader = savedPhotoLoader;
        modelNames.clear();
        landscape3dNames.clear();
        landscapePhotoNames.clear();
        graphicsDevice = nullptr;
        vx::renderer = nullptr;
        inputDevices = nullptr;
        // Leaves the temporary folder before the install member is destroyed.
        changeDirectory(savedDirectory);
        installDir = savedInstallDir;
        settings = savedSettings;
        quitRequested = 0;
    }

    // Releases every key and lets the keyboard see it twice (no press pending).
    void releaseKeys()
    {
        for (int a = 0; a < KEY_ACTION_COUNT; ++a) {
            // An action whose default code is 0 has no key to release.
            if (defaultKeyCode(a))
                pushAction(a, false);
        }
        pushKeyCode(1, false);
        SDL_PumpEvents();
        if (InputDevices* input = sharedKeyboard()) {
            input->pollKeyboard();
            input->pollKeyboard();
        }
    }

    // One frame with an action's key going down, then up in the next.
    void tap(int action)
    {
        // The test must have set driver first; SetUp leaves it empty.
        pushAction(action, true);
        driver->frame();
        pushAction(action, false);
        driver->frame();
    }

    TempFolder install{"flight"};
    std::unique_ptr<SinglePilotFlightScreen> flight;
    std::unique_ptr<FlightDriver> driver;
    // One entry for each landscape load, in order, so a test can count reloads.
    std::vector<std::string> sceneFiles;
    SceneSetup loadedSetup;
    LandscapeLoader savedLoader, savedPhotoLoader;
    Settings savedSettings;
    std::string savedInstallDir, savedDirectory;
};

} // namespace vx::test
