/*
 * Wraps plain vertex and index arrays in a mesh with a single material, then has the normals
 * computed, so those in the given vertices need not be filled in.
 */
#include "scenery/SceneryMesh.h"

#include "platform/Mesh.h"
#include "shell/Globals.h"

namespace vx {

std::unique_ptr<Mesh> makeSceneryMesh(const std::vector<MeshVertex>& vertices, const std::vector<uint16_t>& indices,
                                      const std::string& texture, float alpha)
{
    MeshMaterial material;
    material.material.diffuse = {1, 1, 1, alpha};
    material.material.ambient = {1, 1, 1, alpha};
    material.material.power = 50;
    material.textureFileName = texture;
    std::unique_ptr<Mesh> mesh;
    // Zero is success; on any other result the caller gets null and must cope.
    if (createMeshFromArrays(mesh, vx::renderer, vertices.data(), indices.data(), static_cast<int>(vertices.size()),
                             static_cast<int>(indices.size()), &material, 1) != 0)
        return nullptr;
    mesh->meshPointer()->computeNormals();
    return mesh;
}

} // namespace vx
