#pragma once
// Text .x mesh files: the records a mesh is made of, the reader and the writer.
// Whatever a file holds (frames, polygons, split normals, several meshes), it
// comes out as one triangle list of MeshVertex with 16-bit indices, one
// attribute per triangle and one material per attribute value.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// Result codes keep the graphics library's numbers, so error names stay the
// ones a user of the original tools would look up.
inline constexpr int32_t XRESULT_FAIL = int32_t(0x80004005);
inline constexpr int32_t XRESULT_OUT_OF_MEMORY = int32_t(0x8007000E);
inline constexpr int32_t XRESULT_INVALID_CALL = int32_t(0x8876086C);
inline constexpr int32_t XRESULT_INVALID_DATA = int32_t(0x88760B59);
inline constexpr int32_t XRESULT_MESH_HAS_NO_DATA = int32_t(0x88760B5A);
inline constexpr int32_t XRESULT_FILE_NOT_FOUND = int32_t(0x88760359);
inline constexpr int32_t XRESULT_BAD_FILE_TYPE = int32_t(0x8876035D);
inline constexpr int32_t XRESULT_BAD_FILE_VERSION = int32_t(0x8876035E);
inline constexpr int32_t XRESULT_PARSE_ERROR = int32_t(0x88760362);

// 16-bit indices address at most this many vertices.
inline constexpr int XMESH_MAX_VERTICES = 65535;

// Position, normal, texture coordinates: the one vertex layout of every mesh.
struct MeshVertex {
    float x = 0, y = 0, z = 0;
    float nx = 0, ny = 0, nz = 0;
    float u = 0, v = 0;
    constexpr bool operator==(const MeshVertex&) const = default;
};
static_assert(sizeof(MeshVertex) == 32, "meshes are drawn from 32-byte vertices");

struct ColourValue {
    float r = 0, g = 0, b = 0, a = 0;
    constexpr bool operator==(const ColourValue&) const = default;
};

// A material as a .x file carries it. Files have no ambient colour; an empty
// texture name means no texture.
struct XMaterial {
    ColourValue diffuse;
    ColourValue ambient;
    ColourValue specular;
    ColourValue emissive;
    float power = 0;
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
