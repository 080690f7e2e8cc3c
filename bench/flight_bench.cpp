// The one-pilot flight on the headless device at 1024 x 768: the load (the
// loading picture, textures, a generated 400 m field through the scene-file
// loader, the test trainer), a whole frame (input, 20 ms of 10 ms physics
// steps, the scene pass, the instruments, the present) and its physics alone,
// and one simulated hour of random sticks, crashes, restarts and reloads
// reporting NaN positions, peak heap and the heap's growth after the first
// reload.

#include <benchmark/benchmark.h>


#include <algorithm>
#include <cstdio>
#include <unistd.h>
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
#include "host/gfx/GfxDevice.h"
#include "host/random/Random.h"
#include "host/window/Window.h"
#include "platform/GraphicsDevice.h"
#include "platform/Renderer.h"
#include "screens/FlightDriver.h"
#include "screens/MainMenuScreen.h"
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

// The shipped trainer at rest on the shipped field in the chase view with
// one of the extra render features: 0 none, 1 projected shadows, 2 shadows
// and the environment texture, 3 shadows and the environment cube, 4 shadows
// and the second view, 5 the graphics options as a new installation has them
// (environment texture, medium reflections, shadows).
class FeatureFlight {
public:
    FeatureFlight(benchmark::State& state, Installation& installation, int features)
        : saved_(settings), models_(modelNames), landscapes_(landscape3dNames)
    {
        static const bool shipped = [&] {
            const fs::path content = VOLANTRIX_CONTENT_DIR;
            fs::create_directory_symlink(content / "models/Trainer", installation.folder.path / "models/Trainer");
            fs::create_directory_symlink(content / "landscapes/3d/Ridgefield",
                                         installation.folder.path / "landscapes/3d/Ridgefield");
            return true;
        }();
        benchmark::DoNotOptimize(shipped);
        modelNames = {"Trainer"};
        landscape3dNames = {"Ridgefield"};
        if (features == 5)
            settings.graphics = Settings().graphics;
        else
            settings.graphics.envMapping = features == 2 ? 1 : features == 3 ? 2 : 0;
        settings.singlePilot.multicamSize = features == 4 ? 1 : 0;
        settings.singlePilot.view = CAMERA_CHASE;
        settings.views.chaseView = 8.0f;
        if (!loaded(state, driver))
            return;
        main = flight.aircraft->getPart(0);
        if (features == 0) {
            delete main->shadowSet;
            main->shadowSet = nullptr;
        }
        driver.frames(50);
    }
    ~FeatureFlight()
    {
        flight.unload();
        settings = saved_;
        modelNames = models_;
        landscape3dNames = landscapes_;
    }
    FeatureFlight(const FeatureFlight&) = delete;
    FeatureFlight& operator=(const FeatureFlight&) = delete;

    SinglePilotFlightScreen flight;
    FlightDriver driver{flight};
    BodyPart* main = nullptr;

private:
    const Settings saved_;
    const std::vector<std::string> models_, landscapes_;
};

// A loaded flight of a feature set, or null when there is none (the state says why).
std::unique_ptr<FeatureFlight> flyFeatures(benchmark::State& state, int features)
{
    Installation* installation = ready(state);
    if (!installation)
        return nullptr;
    auto f = std::make_unique<FeatureFlight>(state, *installation, features);
    if (!f->main)
        return nullptr;
    return f;
}

// Whole frames of each feature set. Compare the times of one run.
void BM_FlightFrameFeatures(benchmark::State& state)
{
    const std::unique_ptr<FeatureFlight> flight = flyFeatures(state, int(state.range(0)));
    if (!flight)
        return;
    FeatureFlight& f = *flight;
    for (auto _ : state)
        f.driver.frame();
    state.counters["shadow_level"] = f.main->lodLevel;
}
BENCHMARK(BM_FlightFrameFeatures)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// One render pass of a feature set on its own, waited for: 0 the environment
// render, 1 the main view (its clear, terrain, reflection, shadows and
// objects), 2 the second view, 3 the whole frame with its physics and
// present. The counters are per pass: what the device was asked to do and the
// fragments that passed the depth test.
void BM_FlightPass(benchmark::State& state)
{
    const std::unique_ptr<FeatureFlight> flight = flyFeatures(state, int(state.range(0)));
    if (!flight)
        return;
    FeatureFlight& f = *flight;
    const int pass = int(state.range(1));
    GfxDevice* device = renderer->device();
    Scene* scene = f.flight.scene;
    device->countSamples(true);
    GfxStats total;
    for (auto _ : state) {
        const GfxStats before = device->stats();
        const auto start = std::chrono::steady_clock::now();
        if (pass == 0) {
            scene->renderAircraftEnvironment(renderer, 0);
        } else if (pass == 1) {
            graphicsDevice->clearTargetAndDepth(scene->clearColour, 1.0f);
            renderer->beginScene();
            scene->renderFirstView(renderer);
            renderer->endScene();
        } else if (pass == 2) {
            renderer->beginScene();
            scene->renderMulticam(renderer);
            renderer->endScene();
        } else {
            f.driver.frame();
        }
        const GfxStats after = device->stats();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        const GfxStats d = after - before;
        total.drawCalls += d.drawCalls;
        total.vertices += d.vertices;
        total.stateChanges += d.stateChanges;
        total.targetSwitches += d.targetSwitches;
        total.clearedPixels += d.clearedPixels;
        total.copiedPixels += d.copiedPixels;
        total.readBackPixels += d.readBackPixels;
        total.uploadedBytes += d.uploadedBytes;
        total.samplesPassed += d.samplesPassed;
    }
    device->countSamples(false);
    const auto perPass = [&](uint64_t v) { return benchmark::Counter(double(v), benchmark::Counter::kAvgIterations); };
    state.counters["draws"] = perPass(total.drawCalls);
    state.counters["vertices"] = perPass(total.vertices);
    state.counters["states"] = perPass(total.stateChanges);
    state.counters["targets"] = perPass(total.targetSwitches);
    state.counters["cleared_px"] = perPass(total.clearedPixels);
    state.counters["copied_px"] = perPass(total.copiedPixels);
    state.counters["readback_px"] = perPass(total.readBackPixels);
    state.counters["upload_B"] = perPass(total.uploadedBytes);
    state.counters["fragments"] = perPass(total.samplesPassed);
}
BENCHMARK(BM_FlightPass)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->UseManualTime();

// Where the resident set goes in a flight on the graphics options of a new
// installation: the texels the device keeps in memory for locks, what GL
// keeps of the textures and targets (llvmpipe holds them in this process too),
// the vertex and index buffers of the meshes, and the rest of the heap (the
// scene's objects, the physics world, the ground model and collision shapes).
// The benchmark runs without a sound device, so no sound buffer is loaded.
void BM_FlightMemory(benchmark::State& state)
{
    const long heapBefore = test::heapInUseKb();
    const std::unique_ptr<FeatureFlight> flight = flyFeatures(state, 5);
    if (!flight)
        return;
    FeatureFlight& f = *flight;
    for (auto _ : state)
        f.driver.frame();
    const GfxStats held = renderer->device()->stats();
    long pages = 0, residentPages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &residentPages) != 2)
            residentPages = 0;
        std::fclose(statm);
    }
    const double kB = 1.0 / 1024.0;
    state.counters["resident_kB"] = double(residentPages) * double(sysconf(_SC_PAGESIZE)) * kB;
    state.counters["heap_kB"] = double(test::heapInUseKb());
    state.counters["flight_heap_kB"] = double(test::heapInUseKb() - heapBefore);
    state.counters["texture_copies_kB"] = double(held.textureCopyBytes) * kB;
    state.counters["texture_gl_kB"] = double(held.textureGlBytes) * kB;
    state.counters["mesh_buffers_kB"] = double(held.bufferBytes) * kB;
    state.counters["bodies"] = double(f.flight.scene->bodies.size());
}
BENCHMARK(BM_FlightMemory)->Unit(benchmark::kMillisecond)->Iterations(20);

// The main menu's frames: its page, buttons and flags, the frame around the
// chosen flag drawn on the back buffer, the present. Compare its CPU time
// with a flight frame's in the same run.
void BM_MainMenuFrame(benchmark::State& state)
{
    if (!ready(state))
        return;
    const std::vector<std::string> languages = languageNames;
    languageNames = {"English"};
    settings.general.languageIndex = 0;
    {
        MainMenuScreen page;
        if (page.load() != 0) {
            state.SkipWithError("the main menu does not load");
        } else {
            GfxDevice* device = renderer->device();
            const GfxStats before = device->stats();
            for (auto _ : state) {
                page.update();
                page.render();
                graphicsDevice->present();
            }
            const GfxStats d = device->stats() - before;
            const auto perFrame = [&](uint64_t v) {
                return benchmark::Counter(double(v), benchmark::Counter::kAvgIterations);
            };
            state.counters["draws"] = perFrame(d.drawCalls);
            state.counters["readback_px"] = perFrame(d.readBackPixels);
            state.counters["upload_B"] = perFrame(d.uploadedBytes);
        }
    }
    languageNames = languages;
    settings.general.languageIndex = -1;
}
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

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
