// One full scene pass at 1024 x 768 on whatever GL driver is present
// (llvmpipe when headless): 10,000 static boxes on a 100 x 100 grid over a
// ground square, seen from its edge, under the sun and fog, culled one by one
// (argument 0) or through the culling tree (argument 1). Reported in ms per
// frame (clear, pass and present), with the draw calls and the objects drawn
// per frame as counters.

#include "../tests/support/HiddenGraphics.h"
#include "host/window/Window.h"
#include "platform/GraphicsDevice.h"
#include "platform/Mesh.h"
#include "platform/Renderer.h"
#include "world/ObjectTreeNode.h"
#include "world/SceneBase.h"
#include "world/WorldObject.h"

#include "../tests/support/TestMeshes.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace vx;

namespace {

constexpr int GRID = 100;
constexpr float SPACING = 10.0f;

// Counts the mesh subsets it draws: one draw call each, two when two-sided.
struct CountedObject : WorldObject {
    explicit CountedObject(Mesh* mesh, long* calls, long* drawn) : WorldObject(mesh), calls(calls), drawn(drawn) {}
    bool drawObject(Renderer* renderer) override
    {
        const bool shown = WorldObject::drawObject(renderer);
        if (shown && model) {
            *calls += model->materialCount() * (twoSided ? 2 : 1);
            ++*drawn;
        }
        return shown;
    }
    long* calls;
    long* drawn;
};

// A hidden 1024 x 768 window with its device and renderer; false (the
// benchmark skipped) when the driver cannot make them.
struct BenchDevice {
    std::unique_ptr<Window> window;
    std::unique_ptr<GraphicsDevice> graphics;
    std::unique_ptr<Renderer> renderer;

    bool open(benchmark::State& state)
    {
        if (!test::openTestGraphics("render bench", 1024, 768, true, window, graphics, renderer)) {
            state.SkipWithError("no window or graphics device");
            return false;
        }
        renderer->setProjectionTransform(matrixPerspectiveFovLH(0.7853982f, 1024.0f / 768.0f, 0.2f, 10000.0f));
        return true;
    }
};

void BM_ScenePassTenThousandStaticObjects(benchmark::State& state)
{
    BenchDevice bench;
    if (!bench.open(state))
        return;
    std::unique_ptr<GraphicsDevice>& graphics = bench.graphics;
    std::unique_ptr<Renderer>& renderer = bench.renderer;

    long calls = 0, drawn = 0;
    {
        std::unique_ptr<Mesh> box = test::boxMesh(renderer.get(), 1.0f, 0.8f, 0.7f, 0.6f);
        std::unique_ptr<Mesh> ground = test::groundMesh(renderer.get(), GRID * SPACING, 0.2f, 0.6f, 0.2f);
        auto scene = std::make_unique<SceneBase>(SceneSetup{});
        scene->fogStart = 300;
        scene->fogEnd = 1200;
        auto* terrain = new CountedObject(ground.get(), &calls, &drawn);
        terrain->objectType = TER_SQUARE;
        terrain->scene = scene.get();
        scene->addObject(terrain);
        const float origin = -0.5f * (GRID - 1) * SPACING;
        for (int row = 0; row < GRID; ++row) {
            for (int column = 0; column < GRID; ++column) {
                auto* o = new CountedObject(box.get(), &calls, &drawn);
                o->position = {origin + column * SPACING, 1, origin + row * SPACING};
                o->updateTransform();
                o->scene = scene.get();
                scene->addObject(o);
            }
        }
        if (state.range(0) == 1)
            scene->buildObjectTree();
        const Vector3 eye{0, 20, origin - 30};
        const Vector3 at{0, 0, 0};
        const Vector3 direction = vector3Normalize(at - eye);
        const Matrix view = matrixLookAtLH(eye, at, {0, 1, 0});

        long frames = 0;
        calls = drawn = 0;
        for (auto _ : state) {
            graphics->clearTargetAndDepth(0xFF8080C0u, 1.0f);
            renderer->beginScene();
            scene->renderScene(renderer.get(), view, eye, at, direction);
            renderer->endScene();
            graphics->present();
            ++frames;
        }
        if (frames > 0) {
            state.counters["draw_calls"] = static_cast<double>(calls) / static_cast<double>(frames);
            state.counters["objects_drawn"] = static_cast<double>(drawn) / static_cast<double>(frames);
        }
        scene.reset();
    }
    renderer.reset();
    graphics.reset();
}


// The culling step of that pass alone, on the CPU: every object's marks
// cleared, then each object tested on its own (argument 0) or the culling
// tree walked (argument 1).
void BM_CullTenThousandStaticObjects(benchmark::State& state)
{
    BenchDevice bench;
    if (!bench.open(state))
        return;
    std::unique_ptr<GraphicsDevice>& graphics = bench.graphics;
    std::unique_ptr<Renderer>& renderer = bench.renderer;
    {
        std::unique_ptr<Mesh> box = test::boxMesh(renderer.get(), 1.0f, 0.8f, 0.7f, 0.6f);
        auto scene = std::make_unique<SceneBase>(SceneSetup{});
        const float origin = -0.5f * (GRID - 1) * SPACING;
        for (int row = 0; row < GRID; ++row) {
            for (int column = 0; column < GRID; ++column) {
                auto* o = new WorldObject(box.get());
                o->position = {origin + column * SPACING, 1, origin + row * SPACING};
                o->updateTransform();
                o->scene = scene.get();
                scene->addObject(o);
            }
        }
        const bool tree = state.range(0) == 1;
        if (tree)
            scene->buildObjectTree();
        renderer->setViewTransform(matrixLookAtLH({0, 20, origin - 30}, {0, 0, 0}, {0, 1, 0}));
        renderer->updateFrustumWithFarPlane(scene->cullingDistance);
        long visible = 0;
        for (auto _ : state) {
            for (WorldObject* o : scene->objects)
                o->frustumVisible = o->frustumDone = 0;
            if (tree) {
                scene->objectTree->cullTreeToFrustum(renderer.get());
            } else {
                for (WorldObject* o : scene->objects)
                    o->cullToFrustum(renderer.get());
            }
            benchmark::ClobberMemory();
        }
        for (WorldObject* o : scene->objects)
            visible += o->frustumVisible;
        state.counters["visible"] = static_cast<double>(visible);
        scene.reset();
    }
    renderer.reset();
    graphics.reset();
}

} // namespace

BENCHMARK(BM_ScenePassTenThousandStaticObjects)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CullTenThousandStaticObjects)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
