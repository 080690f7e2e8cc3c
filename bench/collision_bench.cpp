// Nanoseconds per swept box-box test (approaching over a step, and resting)
// and per sphere-box contact pair.

#include "world/CollisionModel.h"
#include "world/GenericShape.h"
#include "world/SphereShape.h"

#include <benchmark/benchmark.h>

using namespace vx;

namespace {

std::unique_ptr<CollisionModel> boxModel(const Vector3& min, const Vector3& max)
{
    const Vector3 centre = (min + max) * 0.5f;
    return std::make_unique<CollisionModel>(ShapeBounds{min, max, centre, vector3Length(max - centre)});
}

void place(CollisionModel& model, const Matrix& previous, const Matrix& current)
{
    model.setModelTransform(previous);
    model.setModelTransform(current);
}

struct ContactArrays {
    Vector3 positions[CONTACT_LIST_CAPACITY];
    Vector3 normals[CONTACT_LIST_CAPACITY];
    float depths[CONTACT_LIST_CAPACITY];
};

void runSweep(benchmark::State& state, CollisionModel& mover, CollisionModel& ground)
{
    ContactArrays lists;
    int contacts = 0;
    for (auto _ : state) {
        int count = 0;
        benchmark::DoNotOptimize(mover.sweptContacts(lists.positions, lists.normals, lists.depths, count, ground));
        contacts = count;
    }
    state.counters["contacts"] = contacts;
}

// A crate falling 0.3 m in one step onto a slab it reaches half way down.
void BM_SweptBoxBoxApproaching(benchmark::State& state)
{
    auto crate = boxModel({-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f});
    auto slab = boxModel({-5, -1, -5}, {5, 0, 5});
    place(*crate, matrixTranslation(0, 0.15f, 0), matrixTranslation(0.02f, -0.15f, 0));
    runSweep(state, *crate, *slab);
}
BENCHMARK(BM_SweptBoxBoxApproaching);

// The same crate settled 0.01 m into the slab, not moving.
void BM_SweptBoxBoxResting(benchmark::State& state)
{
    auto crate = boxModel({-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f});
    auto slab = boxModel({-5, -1, -5}, {5, 0, 5});
    place(*crate, matrixTranslation(0, -0.01f, 0), matrixTranslation(0, -0.01f, 0));
    runSweep(state, *crate, *slab);
}
BENCHMARK(BM_SweptBoxBoxResting);

// A ball against a turned box, cycling over face, edge, corner and clear positions.
void BM_SphereBoxPair(benchmark::State& state)
{
    GenericShape box;
    const Vector3 half{1, 0.5f, 2};
    box.initFromBounds(ShapeBounds{-half, half, {0, 0, 0}, vector3Length(half)});
    box.transform(matrixRotationYawPitchRoll(0.3f, 0.2f, 0.1f));
    const Vector3 centres[] = {{0, 0.9f, 0}, {1.2f, 0.7f, 0}, {1.2f, 0.7f, 2.2f}, {0, 3, 0}};
    SphereShape balls[4];
    for (int i = 0; i < 4; ++i) {
        balls[i].centre = centres[i];
        balls[i].radius = 0.5f;
    }
    ContactArrays lists;
    int i = 0;
    for (auto _ : state) {
        int count = 0;
        benchmark::DoNotOptimize(balls[i].contacts(box, lists.positions, lists.normals, lists.depths, count));
        i = (i + 1) & 3;
    }
}
BENCHMARK(BM_SphereBoxPair);

} // namespace
