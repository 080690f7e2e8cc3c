#include "platform/Mesh.h"

#include <algorithm>
#include <cmath>

namespace vx {

Mesh::Mesh(Renderer* renderer, std::unique_ptr<XMesh> mesh)
    : renderer_(renderer),
      vertexCount_(mesh->vertexCount()),
      faceCount_(mesh->faceCount()),
      mesh_(std::move(mesh))
{
    computeMeshBounds();
}

Mesh::~Mesh() = default;

void Mesh::setMeshMaterials(const MeshMaterial* materials, int count, Renderer* renderer)
{
    renderer_ = renderer;
    std::vector<MeshMaterial> copies(materials, materials + std::max(count, 0));
    for (MeshMaterial& m : copies) {
        m.material.ambient = m.material.diffuse;
        m.material.emissive = {0, 0, 0, 0};
    }
    materials_ = std::move(copies);
    materialCount_ = static_cast<int>(materials_.size());
}

int32_t Mesh::saveMeshFile(const std::string& fileName) const
{
    return saveXMesh(fileName, *mesh_, materials_);
}

void Mesh::computeMeshBounds()
{
    computeBoundingBox();
    computeBoundingRadius();
}

void Mesh::computeBoundingBox()
{
    MeshVertex* v = nullptr;
    if (mesh_->lockVertexBuffer(LOCK_READONLY, v) != 0)
        return;
    boxMax_ = {-1000000.0f, -1000000.0f, -1000000.0f};
    boxMin_ = {1000000.0f, 1000000.0f, 1000000.0f};
    for (int i = 0; i < vertexCount_; ++i) {
        if (v[i].x > boxMax_.x) boxMax_.x = v[i].x;
        if (v[i].y > boxMax_.y) boxMax_.y = v[i].y;
        if (v[i].z > boxMax_.z) boxMax_.z = v[i].z;
        if (v[i].x < boxMin_.x) boxMin_.x = v[i].x;
        if (v[i].y < boxMin_.y) boxMin_.y = v[i].y;
        if (v[i].z < boxMin_.z) boxMin_.z = v[i].z;
    }
    boxCentre_ = (boxMin_ + boxMax_) * 0.5f;
    mesh_->unlockVertexBuffer();
}

// Not reset first: the radius only grows, from the 0 of construction.
void Mesh::computeBoundingRadius()
{
    MeshVertex* v = nullptr;
    if (mesh_->lockVertexBuffer(LOCK_READONLY, v) != 0)
        return;
    for (int i = 0; i < vertexCount_; ++i) {
        const float d = vector3Length(Vector3{v[i].x, v[i].y, v[i].z} - boxCentre_);
        if (d > boundRadius_)
            boundRadius_ = d;
    }
    mesh_->unlockVertexBuffer();
}

int32_t loadMeshFile(std::unique_ptr<Mesh>& out, Renderer* renderer, const std::string& fileName)
{
    std::unique_ptr<XMesh> mesh;
    std::vector<XMaterial> materials;
    if (const int32_t r = loadXMesh(fileName, mesh, materials))
        return r;
    auto made = std::make_unique<Mesh>(renderer, std::move(mesh));
    made->setMeshMaterials(materials.data(), static_cast<int>(materials.size()), renderer);
    out = std::move(made);
    return 0;
}

int32_t createMeshFromArrays(std::unique_ptr<Mesh>& out, Renderer* renderer, const MeshVertex* vertices,
                             const uint16_t* indices, int vertexCount, int indexCount,
                             const MeshMaterial* materials, int materialCount)
{
    if (indexCount < 0 || (vertexCount > 0 && !vertices) || (indexCount >= 3 && !indices))
        return GFXERR_INVALIDCALL;
    const int faceCount = indexCount / 3;
    std::unique_ptr<XMesh> mesh;
    if (const int32_t r = XMesh::create(faceCount, vertexCount, mesh))
        return r;
    MeshVertex* v = nullptr;
    if (const int32_t r = mesh->lockVertexBuffer(0, v))
        return r;
    std::copy_n(vertices, vertexCount, v);
    mesh->unlockVertexBuffer();
    // Only whole faces: a count that is not a multiple of 3 leaves its tail out.
    uint16_t* i = nullptr;
    if (const int32_t r = mesh->lockIndexBuffer(0, i))
        return r;
    std::copy_n(indices, faceCount * 3, i);
    mesh->unlockIndexBuffer();
    if (materialCount < 1 || !materials)
        return GFX_E_FAIL;
    auto made = std::make_unique<Mesh>(renderer, std::move(mesh));
    made->setMeshMaterials(materials, materialCount, renderer);
    out = std::move(made);
    return 0;
}

} // namespace vx
