// Ground queries at several triangle densities over a 2 km terrain, and the
// cost of re-gridding a moving body.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "world/CollisionModel.h"
#include "world/GroundModel.h"
#include "world/ObjectGrid.h"
#include "world/WorldObject.h"

namespace {

using namespace vx;

// Times point and box lookups against a synthetic terrain, then the upkeep of a body moving
// through an object grid. The two ground benchmarks fetch a shared model from terrain(), which
// builds one per spacing and keeps it for later runs, and both draw their places from
// queryPoints(). The regrid benchmark uses no terrain and fills its own grid. Setup stays outside
// the timed loops, and each BenchRandom starts from the same seed, so every run of a benchmark
// sees the same places.
constexpr float TERRAIN_SIZE = 2000.0f;

// The shift leaves the top 24 bits of the state, which a float holds exactly, so the division
// gives a fraction from 0 up to but not including 1.
struct BenchRandom {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    float uniform(float lo, float hi)
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return lo + (hi - lo) * static_cast<float>(state >> 40) / static_cast<float>(1ull << 24);
    }
};

// Hills of up to 20 m, repeating about every 628 m in x and 483 m in z, under a half-metre ripple
// that the 16 m mesh is too coarse to follow.
float terrainHeight(float x, float z) { return 20 * std::sin(x * 0.01f) * std::cos(z * 0.013f) + 0.5f * std::sin(x + z); }

// A heightfield with the given triangle edge in metres, built once per density.
const GroundModel& terrain(int spacing)
{
    static std::map<int, std::unique_ptr<GroundModel>> built;
    std::unique_ptr<GroundModel>& ground = built[spacing];
    if (!ground) {
        // The spacing must divide 2000 or the mesh stops short of the far edge. A spacing of 16
        // gives n = 125 and 2 * 125 * 125 = 31,250 triangles; a spacing of 1 gives 8,000,000.
        const int n = static_cast<int>(TERRAIN_SIZE) / spacing;
        const float half = TERRAIN_SIZE / 2;
        ground = std::make_unique<GroundModel>(2 * n * n, -half, half, -half, half);
        const auto vertex = [&](int i, int k) {
            const float x = -half + i * static_cast<float>(spacing), z = -half + k * static_cast<float>(spacing);
            return Vector3(x, terrainHeight(x, z), z);
        };
        for (int i = 0; i < n; ++i) {
            for (int k = 0; k < n; ++k) {
                // Both triangles share the diagonal from (i, k + 1) to (i + 1, k) and wind the
                // same way, so (b - a) x (c - a) points up in each.
                ground->addTriangle(vertex(i, k), vertex(i, k + 1), vertex(i + 1, k));
                ground->addTriangle(vertex(i + 1, k), vertex(i, k + 1), vertex(i + 1, k + 1));
            }
        }
        // The lookup index is built by the first query; keep that out of the timings.
        benchmark::DoNotOptimize(ground->heightAt(0, 0));
    }
    return *ground;
}

std::vector<Vector3> queryPoints()
{
    BenchRandom random;
    std::vector<Vector3> points(4096);
    // Staying within 990 m leaves a 10 m margin to the terrain edge, so the 4 m long boxes placed
    // here keep their corners over the mesh.
    for (Vector3& p : points)
        p = Vector3(random.uniform(-990, 990), 0, random.uniform(-990, 990));
    return points;
}

void BM_HeightAt(benchmark::State& state)
{
    const GroundModel& ground = terrain(static_cast<int>(state.range(0)));
    const std::vector<Vector3> points = queryPoints();
    std::size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index without a division; it relies on the 4096 points being a power
        // of two.
        const Vector3& p = points[i++ & 4095];
        benchmark::DoNotOptimize(ground.heightAt(p.x, p.z));
    }
    state.counters["triangles"] = ground.triangleCount();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HeightAt)->ArgName("spacing_m")->Arg(16)->Arg(4)->Arg(2)->Arg(1);

// 2 x 1 x 4 m boxes resting on the ground, 8 corner lookups per call.
void BM_CollectGroundContacts(benchmark::State& state)
{
    const GroundModel& ground = terrain(static_cast<int>(state.range(0)));
    std::vector<std::unique_ptr<CollisionModel>> boxes;
    for (const Vector3& p : queryPoints()) {
        boxes.push_back(std::make_unique<CollisionModel>(ShapeBounds{{-1, -0.5f, -2}, {1, 0.5f, 2}, {}, 2.3f}));
        // The centre is 0.4 m above the ground and the half height is 0.5 m, so the bottom face
        // lies 0.1 m below the surface under the centre.
        boxes.back()->setModelTransform(matrixTranslation(p.x, ground.heightAt(p.x, p.z) + 0.4f, p.z));
    }
    Vector3 positions[CONTACT_LIST_CAPACITY], normals[CONTACT_LIST_CAPACITY];
    float depths[CONTACT_LIST_CAPACITY];
    std::size_t i = 0;
    std::int64_t contacts = 0;
    for (auto _ : state) {
        int count = 0;
        benchmark::DoNotOptimize(ground.collectGroundContacts(positions, normals, depths, count, boxes[i++ & 4095].get()));
        contacts += count;
    }
    state.counters["contacts_per_call"] =
        benchmark::Counter(static_cast<double>(contacts), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CollectGroundContacts)->ArgName("spacing_m")->Arg(16)->Arg(4)->Arg(1);

// Remove and add one moving body, in a grid already holding `range(0)` static objects.
void BM_RegridBody(benchmark::State& state)
{
    // Cells are 4000 / 100 = 40 m wide, so the static centres, within 200 m of the origin, crowd
    // into about 10 x 10 of them.
    ObjectGrid grid(100, 100, -2000, -2000, 4000, 4000);
    BenchRandom random;
    std::vector<std::unique_ptr<WorldObject>> statics;
    for (int i = 0; i < state.range(0); ++i) {
        auto o = std::make_unique<WorldObject>();
        o->boundCentre = Vector3(random.uniform(-200, 200), 0, random.uniform(-200, 200));
        o->boundRadius = random.uniform(1, 30);
        grid.addToGrid(o.get());
        statics.push_back(std::move(o));
    }
    WorldObject body;
    body.boundRadius = 3;
    grid.addToGrid(&body);
    float x = -150;
    for (auto _ : state) {
        // Removal comes before the centre changes, so the grid sees the body with the same bounds
        // it was added with.
        grid.removeFromGrid(&body);
        // Half-metre steps cross a cell border only now and then. The body goes back to -150 once
        // past 150, and so stays among the static objects.
        x = x > 150 ? -150 : x + 0.5f;
        body.boundCentre = Vector3(x, 0, 0.3f * x);
        grid.addToGrid(&body);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegridBody)->ArgName("objects")->Arg(0)->Arg(1000)->Arg(10000);

} // namespace
