// The shipped landscapes flown with the shipped trainer on the headless
// device at 1024 x 768: milliseconds to load each landscape as a flight
// loads it, and whole flight frames (input, 20 ms of physics steps, the scene
// pass, the instruments, the present) in each, the photographic frame also
// as a ratio of the three-dimensional field's.
//
// Run with SDL_VIDEODRIVER=offscreen on a headless machine.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "../tests/support/HiddenGraphics.h"
#include "host/files/Files.h"
#include "host/fonts/FontRenderer.h"
#include "host/window/Window.h"
#include "platform/GraphicsDevice.h"
#include "platform/Renderer.h"
#include "screens/FlightDriver.h"
#include "screens/FlightLoading.h"
#include "screens/SinglePilotFlightScreen.h"
#include "shell/ContentLists.h"
#include "shell/Globals.h"
#include "shell/Language.h"
#include "shell/Settings.h"
#include "world/PhysicsWorld.h"
#include "world/Scene.h"

namespace {

using namespace vx;

constexpr int WIDTH = 1024, HEIGHT = 768;

struct Installation {
    std::unique_ptr<Window> window;
    std::unique_ptr<GraphicsDevice> graphics;
    std::unique_ptr<Renderer> meshRenderer;
    bool ready = false;

    Installation()
    {
        initPhysicsLibrary();
        setProgramFontFile(std::string(VOLANTRIX_CONTENT_DIR) + "/fonts/Tallowmere.ttf");
        if (!test::openTestGraphics("photo bench", WIDTH, HEIGHT, true, window, graphics, meshRenderer))
            return;
        graphicsDevice = graphics.get();
        renderer = meshRenderer.get();
        installDir = VOLANTRIX_CONTENT_DIR;
        changeDirectory(installDir);
        if (loadContentLists(settings, nullptr) != 0 || !loadLanguage("English"))
            return;
        settings.setDefaultKeys();
        settings.singlePilot.aircraft = findString(modelNames, "Trainer");
        settings.singlePilot.landscape = 0;
        settings.singlePilot.controller = 0;
        settings.sound.enabled = false;
        ready = settings.singlePilot.aircraft >= 0;
    }
};

Installation* ready(benchmark::State& state)
{
    static Installation* installation = new Installation;
    if (!installation->ready) {
        state.SkipWithError("no graphics device or no shipped content");
        return nullptr;
    }
    return installation;
}

const char* kindName(bool photo) { return photo ? "photographic" : "three-dimensional"; }

void BM_LandscapeLoad(benchmark::State& state)
{
    if (!ready(state))
        return;
    const bool photo = state.range(0) != 0;
    state.SetLabel(kindName(photo));
    for (auto _ : state) {
        Scene* scene = nullptr;
        if (!loadLandscapeScene(scene, 0, photo)) {
            state.SkipWithError("the landscape does not load");
            return;
        }
        state.PauseTiming();
        delete scene;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LandscapeLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

// Milliseconds per frame of the three-dimensional field, once measured.
double fieldFrameMs = 0;

void BM_FlightFrame(benchmark::State& state)
{
    if (!ready(state))
        return;
    const bool photo = state.range(0) != 0;
    state.SetLabel(kindName(photo));
    settings.singlePilot.photo = photo;
    SinglePilotFlightScreen flight;
    FlightDriver driver(flight);
    if (driver.load() != 0) {
        state.SkipWithError("the flight does not load");
        return;
    }
    driver.frames(50); // past the first frames' texture uploads
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        driver.frame();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
        double(state.iterations());
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    if (!photo)
        fieldFrameMs = ms;
    else if (fieldFrameMs > 0)
        state.counters["ratio_to_3d"] = ms / fieldFrameMs;
    flight.unload();
}
BENCHMARK(BM_FlightFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

} // namespace
