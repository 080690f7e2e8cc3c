// One fixed physics step of a scene with 1, 20 and 100 boxes on a terrain of
// about 100,000 triangles: nanoseconds per step, and the contacts and
// contact joints each step makes. Boxes are kept awake (their automatic
// disabling is off) so the step does its full work; the asleep variant
// shows what settled boxes cost.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "../tests/world/GroundTestMesh.h"
#include "../tests/world/SceneTestBodies.h"
#include "world/ObjectGrid.h"
#include "world/PhysicsWorld.h"
#include "world/Scene.h"

namespace {

using namespace vx;

// 225 x 225 vertices: 100,352 triangles over 1 km.
constexpr int TERRAIN_VERTICES = 225;
constexpr float TERRAIN_SIZE = 1000.0f;

// Counts what the scene hands a box each step.
class CountingBox : public test::TestBox {
public:
    CountingBox(const Vector3& position, int& contacts_, int& joints_)
        : TestBox(Vector3(0.3f, 0.2f, 0.5f), 1.0f, position), contacts(contacts_), joints(joints_)
    {
    }
    void onCollision(const Vector3*, const Vector3*, const float*, int count, WorldObject*) override
    {
        contacts += count;
    }
    void addJointFeedback(dJointID, int) override { ++joints; }

    int& contacts;
    int& joints;
};

struct BenchScene {
    std::unique_ptr<Scene> scene;
    int contacts = 0, joints = 0;
    std::vector<CountingBox*> boxes;

    BenchScene(int count, bool keepAwake)
    {
        initPhysicsLibrary();
        scene = std::make_unique<Scene>(0, SceneSetup());
        scene->groundModel = makeGround(randomHeightfield(TERRAIN_VERTICES, TERRAIN_SIZE, TERRAIN_SIZE, true, 7));
        for (auto* grid : {&scene->staticGrid, &scene->dynamicGrid})
            *grid = std::make_unique<ObjectGrid>(scene->gridColumns, scene->gridRows, scene->gridOriginX,
                                                 scene->gridOriginZ, scene->gridSizeX, scene->gridSizeZ);
        // Rows of ten, 1.5 m apart: neighbours share grid cells and sometimes touch.
        for (int i = 0; i < count; ++i) {
            const float x = 400 + 1.5f * (i % 10), z = 400 + 1.5f * (i / 10);
            auto* box = new CountingBox(Vector3(x, scene->groundHeightAt(x, z) + 1.0f, z), contacts, joints);
            if (keepAwake)
                dBodySetAutoDisableFlag(box->bodyId, 0);
            box->scene = scene.get();
            scene->addObject(box);
            boxes.push_back(box);
        }
        // Let them land before measuring.
        for (int step = 0; step < 300; ++step)
            scene->stepScene(0.01f);
        contacts = joints = 0;
    }
};

void runSteps(benchmark::State& state, bool keepAwake)
{
    BenchScene bench(static_cast<int>(state.range(0)), keepAwake);
    for (auto _ : state)
        bench.scene->stepScene(0.01f);
    const double steps = static_cast<double>(state.iterations());
    state.counters["contacts/step"] = bench.contacts / steps;
    state.counters["joints/step"] = bench.joints / steps;
    state.counters["triangles"] = bench.scene->groundModel->triangleCount();
}

void BM_StepSceneAwake(benchmark::State& state) { runSteps(state, true); }
BENCHMARK(BM_StepSceneAwake)->ArgName("boxes")->Arg(1)->Arg(20)->Arg(100);

void BM_StepSceneAsleep(benchmark::State& state) { runSteps(state, false); }
BENCHMARK(BM_StepSceneAsleep)->ArgName("boxes")->Arg(1)->Arg(20)->Arg(100);

} // namespace
