// Reading and writing .x text and casting rays at a mesh of terrain size.
#include "host/xfile/MeshBuilder.h"
#include "host/xfile/XMesh.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace vx;

namespace {

// Builds a square ground of cells by cells, 1000 units on a side and centred on the origin, with
// rolling heights that stay within 20 units of zero.
MeshData terrain(int cells)
{
    MeshBuilder b;
    const uint32_t m = b.addMaterial(MeshBuilder::plainMaterial({1, 1, 1, 1}, "ground.bmp"));
    b.addGrid({-500, 0, -500}, 1000, 1000, cells, cells, m,
              [](float x, float z) { return 20.0f * std::sin(x * 0.01f) * std::cos(z * 0.013f); });
    return b.take();
}

void BM_ParseTerrain(benchmark::State& state)
{
    // The mesh and its text are made before the timed loop, so only the parse is measured. Each
    // pass parses into a new MeshData, so nothing is left over from the pass before.
    const MeshData mesh = terrain(int(state.range(0)));
    const std::string text = formatXFile(mesh.vertices, mesh.indices, mesh.attributes, mesh.materials);
    for (auto _ : state) {
        MeshData out;
        benchmark::DoNotOptimize(parseXFile(text, out));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseTerrain)->Arg(32)->Arg(128)->Arg(254);

void BM_FormatTerrain(benchmark::State& state)
{
    const MeshData mesh = terrain(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(formatXFile(mesh.vertices, mesh.indices, mesh.attributes, mesh.materials));
}
BENCHMARK(BM_FormatTerrain)->Arg(128);

// One ray per iteration, as the sun's occlusion test casts per object.
void BM_IntersectTerrain(benchmark::State& state)
{
    std::unique_ptr<XMesh> mesh;
    XMesh::create(terrain(int(state.range(0))), mesh);
    float x = -400;
    for (auto _ : state) {
        // Rays start at height 100, above the highest ground, and lean by 0.3 and 0.2 per unit of
        // fall. From x = 400 a ray is at x = 430, z = 20 when it reaches height 0, still inside
        // the edge at 500, so every ray crosses the ground.
        benchmark::DoNotOptimize(mesh->intersect({x, 100, 0}, {0.3f, -1, 0.2f}));
        x = x > 400 ? -400 : x + 7.3f;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * mesh->faceCount());
}
BENCHMARK(BM_IntersectTerrain)->Arg(32)->Arg(128);

} // namespace
