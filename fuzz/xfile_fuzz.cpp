// The .x reader on arbitrary bytes: it must fail cleanly or produce a mesh
// whose arrays are consistent, and whatever it reads must write and read back
// unchanged.
#include "host/xfile/XMesh.h"

#include <cstdint>
#include <cstdlib>

using namespace vx;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MeshData mesh;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (parseXFile(text, mesh) != 0) {
        require(mesh.vertices.empty() && mesh.indices.empty() && mesh.attributes.empty() && mesh.materials.empty());
        return 0;
    }
    require(!mesh.attributes.empty() && mesh.indices.size() == mesh.attributes.size() * 3);
    require(mesh.vertices.size() <= size_t(XMESH_MAX_VERTICES));
    for (const uint16_t i : mesh.indices)
        require(i < mesh.vertices.size());
    for (const uint32_t a : mesh.attributes)
        require(a < mesh.materials.size());

    const std::string written = formatXFile(mesh.vertices, mesh.indices, mesh.attributes, mesh.materials);
    MeshData again;
    if (!written.empty()) {
        require(parseXFile(written, again) == 0);
        require(again.vertices == mesh.vertices && again.indices == mesh.indices
                && again.attributes == mesh.attributes && again.materials.size() == mesh.materials.size());
    }

    std::unique_ptr<XMesh> x;
    require(XMesh::create(std::move(mesh), x) == 0);
    x->intersect({0, 10, 0}, {0.1f, -1, 0.2f});
    x->computeNormals();
    return 0;
}
