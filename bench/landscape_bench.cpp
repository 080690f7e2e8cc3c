// Loading a generated three-dimensional landscape phase by phase (header
// parse, object section with its mesh files, finalisation, ground model, the
// whole load), and the splat terrain pass per frame on the headless device.
// The landscape: 8 x 8 patches of 16 x 16 cells (32,768 triangles over
// 800 m), two layers with 256 x 256 masks, base texture and shadow map.

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "../tests/support/HiddenGraphics.h"
#include "../tests/scenery/LandscapeBuilder.h"
#include "host/files/Files.h"
#include "host/window/Window.h"
#include "platform/GraphicsDevice.h"
#include "platform/Renderer.h"
#include "scenery/Landscape3D.h"
#include "scenery/SceneFinaliser.h"
#include "scenery/SplatTerrainRenderer.h"
#include "shell/Globals.h"
#include "world/PhysicsWorld.h"
#include "world/Scene.h"

namespace {

using namespace vx;

// Writes a complete landscape to a temporary folder once, then times separate stages of loading it
// and of drawing it. The shared Landscape owns the folder, window, device and renderer, and keeps
// the scene text in memory for the benchmarks that parse without opening the scene file.
// Benchmarks that need meshes or a device call ready() first, which makes the folder the current
// directory for as long as the caller holds the guard. Stages before the one being timed run ahead
// of the loop, so each figure covers its own stage.
constexpr int PATCHES = 8;
constexpr float PATCH_SIZE = 100.0f;
constexpr float FIELD = PATCHES * PATCH_SIZE;

struct Landscape {
    test::TempFolder folder{"landscape-bench"};
    std::string text;
    std::unique_ptr<Window> window;
    std::unique_ptr<GraphicsDevice> graphics;
    std::unique_ptr<Renderer> meshRenderer;

    Landscape()
    {
        initPhysicsLibrary();
        // On failure the constructor stops here, with no files written and the text empty; ready()
        // later tells this from the missing device.
        if (!test::openTestGraphics("landscape bench", 1024, 768, true, window, graphics, meshRenderer))
            return;
        // The globals are plain pointers to objects this struct owns, so they hold good only while
        // it lives.
        graphicsDevice = graphics.get();
        renderer = meshRenderer.get();

        const std::string terrain = folder.sub("terrain");
        const std::string splats = folder.sub("splats");
        test::SceneFileValues values;
        values.layers = {"grass", "rock"};
        for (int i = 0; i < PATCHES; ++i) {
            for (int k = 0; k < PATCHES; ++k) {
                const std::string name = "p" + std::to_string(i) + "_" + std::to_string(k) + ".x";
                // The patch offset goes into the mesh vertices, so the object line below can place
                // every patch at 0. Patch p3_5.x, for example, starts at 300, 500.
                writeXFile(terrain + "/" + name, test::patchMesh(i * PATCH_SIZE, k * PATCH_SIZE, PATCH_SIZE,
                                                                 PATCH_SIZE, 16, 0, 0, FIELD, FIELD));
                values.objects += test::objectLine("TER_SPLAT", name, 0);
            }
        }
        // Objects without a mesh file, strung along a diagonal that ends at 796, 597, still inside
        // the 800 m field.
        for (int i = 0; i < 200; ++i)
            values.objects += test::objectLine("STANDARD", "NULL", float(i * 4), 0, float(i * 3));
        test::writeBmp(splats + "/basetex.bmp", 256, 256, test::solid(0xFF406020));
        test::writeBmp(splats + "/grass.bmp", 128, 128, test::solid(0xFF20A020));
        test::writeBmp(splats + "/rock.bmp", 128, 128, test::solid(0xFF808080));
        // A chequerboard of 32-pixel squares, 8 to a side: pixel (40, 10) gives 1 + 0, which is
        // odd, so it is set, while (10, 10) gives 0 and is clear.
        test::writeTga(splats + "/grass.tga", 256, 256,
                       [](int x, int y) { return (x / 32 + y / 32) % 2 ? 0xFFFFFFFFu : 0u; });
        // Rock covers columns 201 to 255 and so overlaps the grass squares there, giving places
        // where both layers are present.
        test::writeTga(splats + "/rock.tga", 256, 256, [](int x, int) { return x > 200 ? 0xFFFFFFFFu : 0u; });
        test::writeTga(terrain + "/shadowmap.tga", 256, 256,
                       [](int x, int y) { return x < 64 && y < 64 ? 0x80000000u : 0x00FFFFFFu; });
        text = test::sceneFileText(values);
        // The temporary stream closes at the end of this statement, so the file is complete on
        // disk before anything loads it.
        std::ofstream(folder.path / "field.scn") << text;
    }
};

Landscape& landscape()
{
    // Built on first use and never deleted, so no destructor of the window or device runs during
    // program exit.
    static Landscape* l = new Landscape;
    return *l;
}

// Every scene made here uses this one setup, so the separate stages and the whole load work at the
// same terrain detail.
SceneSetup detailed()
{
    SceneSetup setup;
    setup.terrainDetail = 1;
    return setup;
}

// The generated landscape as the current directory, or the benchmark skipped without a device.
Landscape* ready(benchmark::State& state, std::unique_ptr<ScopedDirectory>& inside)
{
    Landscape& l = landscape();
    if (!l.graphics) {
        state.SkipWithError("no graphics device");
        return nullptr;
    }
    // The guard is handed to the caller because it must outlive this function: loadField() opens
    // the scene by its bare file name.
    inside = std::make_unique<ScopedDirectory>(l.folder.path.string());
    return &l;
}

std::unique_ptr<Scene> loadField()
{
    LandscapeLoadOptions options;
    // A fixed yes in place of asking the device, so the load takes the same path whatever the
    // driver offers.
    options.a8l8Supported = [] { return true; };
    return loadLandscape3D("field.scn", detailed(), nullptr, options);
}

// The stream just after the header, and a scene holding what it says.
struct Parsed {
    std::istringstream in;
    std::unique_ptr<SceneBase> scene;
    explicit Parsed(const std::string& text) : in(text), scene(std::make_unique<SceneBase>(0, detailed()))
    {
        // The first two tokens, a label and a number, are read and dropped so that
        // readSceneHeader() starts right after them.
        std::string label;
        int capacity = 0;
        in >> label >> capacity;
        readSceneHeader(in, *scene);
        attachSplatRenderer(*scene);
    }
};

void BM_ParseHeader(benchmark::State& state)
{
    Landscape& l = landscape();
    for (auto _ : state) {
        // The time includes copying the text and making and destroying a scene, since a stream can
        // be read through only once and each pass needs a fresh one.
        Parsed parsed(l.text);
        benchmark::DoNotOptimize(parsed.scene->startCounts[0]);
    }
}
BENCHMARK(BM_ParseHeader)->Unit(benchmark::kMicrosecond);

// Objects with their meshes read from the terrain folder (a new scene has an empty mesh cache).
void BM_ObjectSectionAndMeshes(benchmark::State& state)
{
    std::unique_ptr<ScopedDirectory> inside;
    Landscape* field = ready(state, inside);
    if (!field)
        return;
    Landscape& l = *field;
    // The object section runs from the first "TYPE " to the end of the text. The marker must be
    // there: without it find() returns npos and substr() throws.
    const std::string objects = l.text.substr(l.text.find("TYPE "));
    for (auto _ : state) {
        SceneBase scene(0, detailed());
        attachSplatRenderer(scene);
        std::istringstream in(objects);
        benchmark::DoNotOptimize(readObjectSection(in, scene, l.folder.path.string()).objectsMade);
    }
}
BENCHMARK(BM_ObjectSectionAndMeshes)->Unit(benchmark::kMillisecond);

void BM_GroundModel(benchmark::State& state)
{
    std::unique_ptr<ScopedDirectory> inside;
    Landscape* field = ready(state, inside);
    if (!field)
        return;
    Landscape& l = *field;
    SceneBase scene(0, detailed());
    attachSplatRenderer(scene);
    std::istringstream in(l.text.substr(l.text.find("TYPE ")));
    readObjectSection(in, scene, l.folder.path.string());
    // The meshes are already in the scene, so file reading stays out of the figure and each pass
    // builds the ground model again from the same objects.
    for (auto _ : state) {
        scene.buildGroundModel();
        benchmark::DoNotOptimize(scene.groundModel.get());
    }
}
BENCHMARK(BM_GroundModel)->Unit(benchmark::kMillisecond);

void BM_WholeLoad(benchmark::State& state)
{
    std::unique_ptr<ScopedDirectory> inside;
    if (!ready(state, inside))
        return;
    for (auto _ : state) {
        std::unique_ptr<Scene> scene = loadField();
        benchmark::DoNotOptimize(scene.get());
        // Destroying the scene is kept out of the load time; without the explicit reset it would
        // happen after timing resumed.
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WholeLoad)->Unit(benchmark::kMillisecond);

// Finalisation alone: ground model, mask scans, coverage meshes and grids.
void BM_Finalisation(benchmark::State& state)
{
    std::unique_ptr<ScopedDirectory> inside;
    Landscape* field = ready(state, inside);
    if (!field)
        return;
    Landscape& l = *field;
    std::unique_ptr<Scene> loaded = loadField();
    // The same loaded scene is finalised again and again, so the figure is for repeated runs on
    // one scene.
    for (auto _ : state)
        finaliseScene(*loaded, l.meshRenderer.get());
}
BENCHMARK(BM_Finalisation)->Unit(benchmark::kMillisecond);

// One terrain draw of every patch at 1024 x 768, seen from a pilot's height.
void BM_TerrainPass(benchmark::State& state)
{
    std::unique_ptr<ScopedDirectory> inside;
    Landscape* field = ready(state, inside);
    if (!field)
        return;
    Landscape& l = *field;
    std::unique_ptr<Scene> scene = loadField();
    SplatTerrainRenderer& terrain = *scene->splatRenderer;
    Renderer& r = *l.meshRenderer;
    // The eye is at (400, 2, 300) and looks 100 m ahead to the centre of the field, dropping 2 m
    // on the way. The farthest corner is about 640 m off, well inside the 5000 m far plane.
    const Vector3 eye(FIELD / 2, 2, FIELD / 2 - 100);
    r.setViewTransform(matrixLookAtLH(eye, {FIELD / 2, 0, FIELD / 2}, {0, 1, 0}));
    r.setProjectionTransform(matrixPerspectiveFovLH(0.7853982f, 1024.0f / 768.0f, 0.5f, 5000.0f));
    // Squared distances sort in the same order as distances and need no root. The eye never moves,
    // so one pass before the loop is enough.
    for (SplatPatch* patch : terrain.patches)
        patch->sortKey = vector3LengthSq(eye - patch->boundCentre);
    for (auto _ : state) {
        // Clearing and presenting are timed along with the draw, so the figure is for a whole
        // frame holding nothing but terrain.
        l.graphics->clearTargetAndDepth(0xFF000000u, 1.0f);
        r.beginScene();
        terrain.drawSplatPatches(terrain.patches.data(), int(terrain.patches.size()), &r, eye, {0, 0, 1});
        r.endScene();
        l.graphics->present();
    }
}
BENCHMARK(BM_TerrainPass)->Unit(benchmark::kMillisecond);

} // namespace
