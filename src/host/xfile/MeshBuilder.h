#pragma once
// Builds simple meshes (boxes, panels, grids, lofted sections) for the content
// generators and tests. Front faces are clockwise as seen from the side their
// normal points to, as everywhere in the program.

#include "host/math/Vector.h"
#include "host/xfile/XFile.h"

#include <functional>

namespace vx {

// One cross-section of a loft: the section's points scaled by (scaleX,
// scaleY), moved by (x, y), at depth z.
struct LoftStation {
    float z = 0;
    float x = 0, y = 0;
    float scaleX = 1, scaleY = 1;
};

class MeshBuilder {
public:
    // A material with the given diffuse colour (ambient equal to it), black
    // specular and emissive, and an optional texture.
    static XMaterial plainMaterial(const GfxColourValue& diffuse, const std::string& textureFileName = {});

    // Returns the attribute value that selects the material.
    uint32_t addMaterial(const XMaterial& material);

    // Every add fails (false, nothing added) on bad arguments or when the mesh
    // would pass 65535 vertices.

    // An axis-aligned box, 4 vertices per side with the side's normal and
    // texture coordinates 0 to 1 across each side.
    bool addBox(const Vector3& minimum, const Vector3& maximum, uint32_t material);
    // A parallelogram from corner along edgeU and edgeV; its front faces the
    // way of cross(edgeU, edgeV). Two-sided adds the back as its own faces.
    bool addPanel(const Vector3& corner, const Vector3& edgeU, const Vector3& edgeV, uint32_t material,
                  bool twoSided = false);
    // A grid of cellsX x cellsZ cells over x, z from origin, facing up; the
    // height function (if any) lifts each vertex; u, v run 0 to 1 over it and
    // normals are smoothed over the grid.
    bool addGrid(const Vector3& origin, float sizeX, float sizeZ, int cellsX, int cellsZ, uint32_t material,
                 const std::function<float(float x, float z)>& height = {});
    // A closed section (counter-clockwise in x, y) swept through stations of
    // increasing z: smooth sides facing outwards, flat end caps when asked.
    bool addLoft(std::span<const Vector2> section, std::span<const LoftStation> stations, uint32_t material,
                 bool capEnds);

    const MeshData& data() const { return data_; }
    MeshData take() { return std::move(data_); }

private:
    // Appends vertices and triangles (indices local to the new vertices).
    bool append(const std::vector<MeshVertex>& vertices, const std::vector<uint16_t>& indices, uint32_t material);

    MeshData data_;
};

} // namespace vx
