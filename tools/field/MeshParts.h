#pragma once
// Triangles, quads and boxes for the field's models, each face wound so its
// front (clockwise seen from outside) looks the way the caller says.

#include <cstdint>
#include <string>

#include "FieldDesign.h"
#include "host/xfile/XFile.h"

namespace field {

struct UV {
    float u = 0, v = 0;
};

class MeshParts {
public:
    // A material with diffuse and ambient `c`, optionally textured.
    std::uint32_t material(const Colour& c, const std::string& texture = {}, float specular = 0);

    // One flat triangle or quad (corners in order around it), facing `outward`.
    bool triangle(Vector3 a, Vector3 b, Vector3 c, const Vector3& outward, std::uint32_t material, UV ta = {},
                  UV tb = {}, UV tc = {});
    bool quad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, const Vector3& outward,
              std::uint32_t material);
    // An axis-aligned box with its six faces outwards.
    bool box(const Vector3& minimum, const Vector3& maximum, std::uint32_t material);

    vx::MeshData data;
};

// Writes a gabled building (walls, roof, gables, doors, windows, chimney) as
// seen in its own frame, its base centre at the origin.
vx::MeshData buildingMesh(const Building& b);

} // namespace field
