#pragma once
// Terrain for the ground model's tests and benchmarks: a jittered heightfield
// as a flat list of triangle corners.

#include <cstdint>
#include <memory>
#include <vector>

#include "host/math/Vector.h"
#include "world/GroundModel.h"

namespace vx {

// Deterministic numbers for test data (the program's own generator is for the program).
struct TestRandom {
    std::uint64_t state;
    explicit TestRandom(std::uint64_t seed) : state(seed * 2862933555777941757ull + 3037000493ull) {}
    float uniform(float lo, float hi)
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return lo + (hi - lo) * static_cast<float>(state >> 40) / static_cast<float>(1ull << 24);
    }
};

// n x n vertices over a sizeX x sizeZ rectangle starting at (-13, 7), inner
// vertices moved by up to 30 % of the spacing, heights 5 to 7 m; two
// triangles a cell, facing up when `clockwise`, else wound the other way.
inline std::vector<Vector3> randomHeightfield(int n, float sizeX, float sizeZ, bool clockwise, std::uint64_t seed)
{
    TestRandom random(seed);
    const float dx = sizeX / (n - 1), dz = sizeZ / (n - 1);
    std::vector<Vector3> v(static_cast<std::size_t>(n) * n);
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < n; ++k) {
            const bool inner = i > 0 && k > 0 && i < n - 1 && k < n - 1;
            const float jx = inner ? random.uniform(-0.3f, 0.3f) * dx : 0;
            const float jz = inner ? random.uniform(-0.3f, 0.3f) * dz : 0;
            v[i * n + k] = Vector3(-13 + i * dx + jx, random.uniform(5, 7), 7 + k * dz + jz);
        }
    }
    std::vector<Vector3> points;
    const auto add = [&](const Vector3& a, const Vector3& b, const Vector3& c) {
        points.push_back(a);
        points.push_back(clockwise ? b : c);
        points.push_back(clockwise ? c : b);
    };
    for (int i = 0; i + 1 < n; ++i) {
        for (int k = 0; k + 1 < n; ++k) {
            const Vector3 &p00 = v[i * n + k], &p01 = v[i * n + k + 1], &p10 = v[(i + 1) * n + k],
                          &p11 = v[(i + 1) * n + k + 1];
            add(p00, p01, p10);
            add(p10, p01, p11);
        }
    }
    return points;
}

inline std::unique_ptr<GroundModel> makeGround(const std::vector<Vector3>& points)
{
    Vector3 lo(1e6f, 1e6f, 1e6f), hi(-1e6f, -1e6f, -1e6f);
    for (const Vector3& p : points) {
        lo = vector3Minimize(lo, p);
        hi = vector3Maximize(hi, p);
    }
    auto ground = std::make_unique<GroundModel>(static_cast<int>(points.size() / 3), lo.x, hi.x, lo.z, hi.z);
    for (std::size_t i = 0; i + 2 < points.size(); i += 3)
        ground->addTriangle(points[i], points[i + 1], points[i + 2]);
    return ground;
}

} // namespace vx
