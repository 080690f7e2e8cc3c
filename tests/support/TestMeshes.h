#pragma once
// Meshes built in memory for drawing tests and benchmarks: a box with outward
// faces and a ground square facing up, each of one colour.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Mesh.h"

namespace vx::test {

// Null when the mesh cannot be made.
inline std::unique_ptr<Mesh> boxMesh(Renderer* renderer, float half, float r, float g, float b, float a = 1.0f)
{
    std::vector<MeshVertex> v;
    std::vector<std::uint16_t> idx;
    const std::array<Vector3, 6> normals{{{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}};
    for (const Vector3& n : normals) {
        const Vector3 u = n.x != 0 ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
        const Vector3 w = vector3Cross(n, u);
        const auto base = static_cast<std::uint16_t>(v.size());
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (const auto& c : corners) {
            const Vector3 p = (n + u * c[0] + w * c[1]) * half;
            v.push_back(MeshVertex{p.x, p.y, p.z, n.x, n.y, n.z, 0, 0});
        }
        // With w = n x u the corners run counter-clockwise seen from outside;
        // front faces take them the other way round.
        for (const int k : {0, 2, 1, 0, 3, 2})
            idx.push_back(static_cast<std::uint16_t>(base + k));
    }
    MeshMaterial material;
    material.material.diffuse = {r, g, b, a};
    std::unique_ptr<Mesh> mesh;
    if (createMeshFromArrays(mesh, renderer, v.data(), idx.data(), static_cast<int>(v.size()),
                             static_cast<int>(idx.size()), &material, 1) != 0)
        return nullptr;
    return mesh;
}

// A square at y = 0 facing up, texture coordinates 0 to 1 over it.
inline std::unique_ptr<Mesh> groundMesh(Renderer* renderer, float half, float r, float g, float b)
{
    const MeshVertex v[4] = {{-half, 0, -half, 0, 1, 0, 0, 0},
                             {-half, 0, half, 0, 1, 0, 0, 1},
                             {half, 0, half, 0, 1, 0, 1, 1},
                             {half, 0, -half, 0, 1, 0, 1, 0}};
    const std::uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
    MeshMaterial material;
    material.material.diffuse = {r, g, b, 1};
    std::unique_ptr<Mesh> mesh;
    if (createMeshFromArrays(mesh, renderer, v, idx, 4, 6, &material, 1) != 0)
        return nullptr;
    return mesh;
}

} // namespace vx::test
