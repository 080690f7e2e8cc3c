// The one-pilot flight on the headless device at 1024 x 768: the load (the
// loading picture, textures, a generated 400 m field through the scene-file
// loader, the test trainer), a whole frame (input, 20 ms of 10 ms physics
// steps, the scene pass, the instruments, the present) and its physics alone,
// and one simulated hour of random sticks, crashes, restarts and reloads
// reporting NaN positions, peak heap and the heap's growth after the first
// reload.

#include <benchmark/benchmark.h>


#include <algorithm>
#include <cmath>
#include <filesystem>
#include <chrono>
#include <memory>

#include "../tests/support/HiddenGraphics.h"
#include "../tests/screens/GeneratedField.h"
#include "../tests/screens/HeapInUse.h"
#include "aircraft/BodyPart.h"
#include "aircraft/FlyingModel.h"
#include "host/files/Files.h"
#include "host/fonts/FontRenderer.h"
#include "host/random/Random.h"
#include "host/window/Window.h"
#include "platform/GraphicsDevice.h"
#include "platform/Renderer.h"
#include "screens/FlightDriver.h"
#include "screens/SinglePilotFlightScreen.h"
#include "shell/ContentLists.h"
#include "shell/Globals.h"
#include "shell/KeyAction.h"
#include "shell/Language.h"
#include "shell/Settings.h"
#include "world/PhysicsWorld.h"
#include "world/Scene.h"
#include "world/ShadowTextureSet.h"


namespace {

using namespace vx;
namespace fs = std::filesystem;


struct Installation {
    test::TempFolder folder{"flight-bench"};
    std::unique_ptr<Window> window;
    std::unique_ptr<GraphicsDevice> graphics;
    std::unique_ptr<Renderer> meshRenderer;

    Installation()
    {
        initPhysicsLibrary();
        setProgramFontFile(std::string(VOLANTRIX_CONTENT_DIR) + "/fonts/Tallowmere.ttf");
        if (!test::openTestGraphics("flight bench", 1024, 768, true, window, graphics, meshRenderer))
            return;
        graphicsDevice = graphics.get();
        renderer = meshRenderer.get();

        const fs::path content = VOLANTRIX_CONTENT_DIR;
        for (const char* shipped : {"pics", "languages", "fonts", "sounds"})
            fs::create_directory_symlink(content / shipped, folder.path / shipped);
        fs::create_directories(folder.path / "models");
        fs::copy(fs::path(VOLANTRIX_SOURCE_DIR) / "tests/data/models/TestTrainer",
                 folder.path / "models/TestTrainer", fs::copy_options::recursive);
        test::writeGeneratedField(folder.path / "landscapes/3d/BenchField", "BenchField");
        installDir = folder.path.string();
        changeDirectory(installDir);
        loadLanguage("English");
        modelNames = {"TestTrainer"};
        landscape3dNames = {"BenchField"};
        settings.setDefaultKeys();
        settings.singlePilot.aircraft = 0;
        settings.singlePilot.landscape = 0;
        settings.singlePilot.photo = false;
        settings.singlePilot.controller = 0;
        settings.sound.enabled = false;
    }
};

bool loaded(benchmark::State& state, FlightDriver& driver)
{
    if (driver.load() == 0)
        return true;
    state.SkipWithError("the flight does not load");
    return false;
}

Installation* ready(benchmark::State& state)
{
    static Installation* installation = new Installation;
    if (!installation->graphics) {
        state.SkipWithError("no graphics device");
        return nullptr;
    }
    return installation;
}

// A restless hand on the sticks of the keyboard's record.
struct RandomSticks {
    RandomGenerator random{4321};
    int sticks[4] = {};
    void operator()(FlightScreenBase&)
    {
        for (int s = 0; s < 4; ++s) {
            sticks[s] = std::clamp(sticks[s] + random.next() % 301 - 150, -1000, 1000);
            settings.liveChannels[0].setMappedValue(s + 1, float(sticks[s]));
        }
    }
};

void BM_FlightLoad(benchmark::State& state)
{
    if (!ready(state))
        return;
    for (auto _ : state) {
        SinglePilotFlightScreen flight;
        FlightDriver driver(flight);
        if (!loaded(state, driver))
            return;
        benchmark::DoNotOptimize(flight.scene);
        state.PauseTiming();
        flight.unload();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FlightLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

// Whole frames with the trainer in the air; the counters split off the steps.
void BM_FlightFrame(benchmark::State& state)
{
    if (!ready(state))
        return;
    SinglePilotFlightScreen flight;
    FlightDriver driver(flight);
    if (!loaded(state, driver))
        return;
    driver.script = RandomSticks();
    flight.scene->launchAircraft(0);
    driver.frames(50);
    double physicsSeconds = 0;
    for (auto _ : state) {
        driver.frame();
        if (flight.crashTime > 0 || flight.done) {
            state.PauseTiming();
            flight.scene->launchAircraft(0);
            flight.resetHudState();
            state.ResumeTiming();
        }
    }
    // The physics of a frame on its own: the same 20 ms of steps without drawing.
    const int frames = 200;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        driver.now += 20;
        flight.update();
    }
    physicsSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["physics_ms_per_frame"] = physicsSeconds * 1000.0 / frames;
}
BENCHMARK(BM_FlightFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Whole frames of the shipped trainer at rest on the shipped field in the
// chase view with each of the extra render features: 0 none, 1 projected
// shadows, 2 shadows and the environment texture, 3 shadows and the
// environment cube, 4 shadows and the second view. Compare the times of one run.
void BM_FlightFrameFeatures(benchmark::State& state)
{
    Installation* installation = ready(state);
    if (!installation)
        return;
    static const bool shipped = [&] {
        const fs::path content = VOLANTRIX_CONTENT_DIR;
        fs::create_directory_symlink(content / "models/Trainer", installation->folder.path / "models/Trainer");
        fs::create_directory_symlink(content / "landscapes/3d/Ridgefield",
                                     installation->folder.path / "landscapes/3d/Ridgefield");
        return true;
    }();
    benchmark::DoNotOptimize(shipped);
    const int features = int(state.range(0));
    const Settings saved = settings;
    const std::vector<std::string> models = modelNames, landscapes = landscape3dNames;
    modelNames = {"Trainer"};
    landscape3dNames = {"Ridgefield"};
    settings.graphics.envMapping = features == 2 ? 1 : features == 3 ? 2 : 0;
    settings.singlePilot.multicamSize = features == 4 ? 1 : 0;
    settings.singlePilot.view = CAMERA_CHASE;
    settings.views.chaseView = 8.0f;
    {
        SinglePilotFlightScreen flight;
        FlightDriver driver(flight);
        if (!loaded(state, driver)) {
            settings = saved;
            modelNames = models;
            landscape3dNames = landscapes;
            return;
        }
        BodyPart* main = flight.aircraft->getPart(0);
        if (features == 0) {
            delete main->shadowSet;
            main->shadowSet = nullptr;
        }
        driver.frames(50);
        for (auto _ : state)
            driver.frame();
        state.counters["shadow_level"] = main->lodLevel;
    }
    settings = saved;
    modelNames = models;
    landscape3dNames = landscapes;
}
BENCHMARK(BM_FlightFrameFeatures)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// What one scene pass pays for the aircraft's shadow at each level: the mask
// cleared, every part rasterised, the texels written. Every pass of a frame
// (the main view, up to six cube faces, the second view) pays it again.
void BM_ShadowLevelPerPass(benchmark::State& state)
{
    if (!ready(state))
        return;
    SinglePilotFlightScreen flight;
    FlightDriver driver(flight);
    if (!loaded(state, driver))
        return;
    driver.frames(5);
    BodyPart* main = flight.aircraft->getPart(0);
    const int level = int(state.range(0));
    for (int i = 0; i < main->owner->numParts; ++i)
        main->owner->parts[i]->lodLevel = level;
    for (auto _ : state) {
        main->shadowSet->clearDrawnMarks();
        main->renderShadowTexture(renderer);
    }
    state.counters["texels"] = double(main->shadowSet->levelSize(level) * main->shadowSet->levelSize(level));
}
BENCHMARK(BM_ShadowLevelPerPass)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// One simulated hour: random sticks, automatic restarts after crashes, a
// launch every minute and a reload of everything every ten minutes.
void BM_FlightSoakHour(benchmark::State& state)
{
    if (!ready(state))
        return;
    for (auto _ : state) {
        SinglePilotFlightScreen flight;
        FlightDriver driver(flight);
        if (!loaded(state, driver))
            return;
        driver.script = RandomSticks();
        settings.failures.autoRestarts = true;
        settings.failures.transmitter = 50;
        int nanFrames = 0, crashes = 0;
        long peakHeap = test::heapInUseKb();
        // The first reload settles what the first flight only began to hold
        // (caches, the allocator's pools): growth counts from there.
        long afterFirstReload = 0;
        for (int minute = 0; minute < 60; ++minute) {
            for (int second = 0; second < 60; ++second) {
                const int crashBefore = flight.crashTime;
                driver.flyFor(1000);
                const Vector3 p = flight.aircraft->getPart(0)->getBodyPosition();
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                    ++nanFrames;
                if (crashBefore == 0 && flight.crashTime > 0)
                    ++crashes;
            }
            flight.scene->launchAircraft(0);
            if (minute % 10 == 9) {
                flight.reloadAll = 1;
                flight.resumeAfterPause();
                if (afterFirstReload == 0)
                    afterFirstReload = test::heapInUseKb();
            }
            peakHeap = std::max(peakHeap, test::heapInUseKb());
        }
        state.counters["nan_positions"] = nanFrames;
        state.counters["crashes"] = crashes;
        state.counters["peak_heap_kB"] = double(peakHeap);
        state.counters["heap_after_first_reload_kB"] = double(afterFirstReload);
        state.counters["heap_growth_kB"] = double(test::heapInUseKb() - afterFirstReload);
    }
}
BENCHMARK(BM_FlightSoakHour)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
