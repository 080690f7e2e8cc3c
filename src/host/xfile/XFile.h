#pragma once
// Text .x mesh files: the records a mesh is made of, the reader and the writer.
// Whatever a file holds (frames, polygons, split normals, several meshes), it
// comes out as one triangle list of MeshVertex with 16-bit indices, one
// attribute per triangle and one material per attribute value.

#include "host/gfx/GfxTypes.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// Failures of reading a file; invalid calls and invalid data use the device's
// codes. The numbers are those of the original file library.
inline constexpr int32_t XFILEERR_FILENOTFOUND = int32_t(0x88760359);
inline constexpr int32_t XFILEERR_BADFILETYPE = int32_t(0x8876035D);
inline constexpr int32_t XFILEERR_BADFILEVERSION = int32_t(0x8876035E);
inline constexpr int32_t XFILEERR_PARSEERROR = int32_t(0x88760362);
// The file holds no mesh with faces.
inline constexpr int32_t XFILEERR_NOMESHDATA = int32_t(0x88760B5A);

// 16-bit indices address at most this many vertices.
inline constexpr int XMESH_MAX_VERTICES = 65535;

// Position, normal, texture coordinates: the one vertex layout of every mesh.
using MeshVertex = GfxMeshVertex;

constexpr bool operator==(const MeshVertex& a, const MeshVertex& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.nx == b.nx && a.ny == b.ny && a.nz == b.nz && a.u == b.u
        && a.v == b.v;
}

// A material as a .x file carries it (files have no ambient colour); an empty
// texture name means no texture.
struct XMaterial {
    GfxMaterial material;
    std::string textureFileName;
    bool operator==(const XMaterial&) const = default;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;     // three per triangle
    std::vector<uint32_t> attributes;  // one per triangle, an index into materials
    std::vector<XMaterial> materials;
};

// Reads the text of a whole .x file. On failure the result is non-zero and
// out is left empty.
int32_t parseXFile(std::string_view text, MeshData& out);
// Reads a file; the name is opened as given (relative to the current directory).
int32_t readXFile(const std::string& fileName, MeshData& out);

// The text of a .x file holding one mesh with normals, texture coordinates
// and its material list. Empty when the arrays are inconsistent.
std::string formatXFile(std::span<const MeshVertex> vertices, std::span<const uint16_t> indices,
                        std::span<const uint32_t> attributes, std::span<const XMaterial> materials);
int32_t writeXFile(const std::string& fileName, std::span<const MeshVertex> vertices,
                   std::span<const uint16_t> indices, std::span<const uint32_t> attributes,
                   std::span<const XMaterial> materials);
inline int32_t writeXFile(const std::string& fileName, const MeshData& mesh)
{
    return writeXFile(fileName, mesh.vertices, mesh.indices, mesh.attributes, mesh.materials);
}

// Per-vertex normals as the normalised sum of the unit normals of the
// triangles that use each vertex (clockwise front faces). Triangles with an
// index out of range are ignored; unused vertices get (0, 0, 0).
void computeVertexNormals(std::span<MeshVertex> vertices, std::span<const uint16_t> indices);

} // namespace vx
