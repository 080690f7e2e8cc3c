#pragma once
// A renderable triangle mesh: MeshVertex vertices, 16-bit indices, one subset
// per material, the materials, and the bounds culling and collision use.

#include "host/math/Vector.h"
#include "host/xfile/XMesh.h"

#include <memory>
#include <string>
#include <vector>

namespace vx {

class GfxTexture;
class Renderer;

// The device material (diffuse, ambient, specular, emissive, power) and the
// texture file name.
using MeshMaterial = XMaterial;

class Mesh {
public:
    // Takes the mesh; bounds are computed at once, materials come later.
    Mesh(Renderer* renderer, std::unique_ptr<XMesh> mesh);

    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // Gives its textures back to the renderer's cache.
    virtual ~Mesh();
    // Replaces the materials: ambient becomes the diffuse colour and emissive
    // black; each texture comes from the renderer's cache (none for no name,
    // a name that is not plain, or an image that does not load). A second
    // call gives back the textures of the first.
    void setMeshMaterials(const MeshMaterial* materials, int count, Renderer* renderer);
    int32_t saveMeshFile(const std::string& fileName) const;
    void computeMeshBounds();

    XMesh* meshPointer() const { return mesh_.get(); }
    int vertexCount() const { return vertexCount_; }
    int faceCount() const { return faceCount_; }
    int materialCount() const { return materialCount_; }
    MeshMaterial* meshMaterials() { return materials_.data(); }
    const MeshMaterial* meshMaterials() const { return materials_.data(); }
    // One texture or null per material.
    GfxTexture* const* meshTextures() const { return textures_.data(); }
    float boundingRadius() const { return boundRadius_; }
    const Vector3& boundingCentre() const { return boxCentre_; }
    const Vector3& boxMinimum() const { return boxMin_; }
    const Vector3& boxMaximum() const { return boxMax_; }

private:
    void computeBoundingBox();
    void computeBoundingRadius();
    void releaseTextures();

    Vector3 boxMin_;
    Vector3 boxMax_;
    Renderer* renderer_ = nullptr;
    int vertexCount_ = 0;
    int faceCount_ = 0;
    std::unique_ptr<XMesh> mesh_;
    float boundRadius_ = 0;
    Vector3 boxCentre_;
    int materialCount_ = 0;
    std::vector<GfxTexture*> textures_;
    std::vector<MeshMaterial> materials_;
};

// Loads a .x file. The name is a plain name relative to the current
// directory, matched without regard to case; texture names in the file are
// resolved the same way. On failure the result is non-zero and out is
// unchanged.
int32_t loadMeshFile(std::unique_ptr<Mesh>& out, Renderer* renderer, const std::string& fileName);
// Builds a mesh of indexCount / 3 faces, all in subset 0. At least one
// material is needed. On failure out is unchanged.
int32_t createMeshFromArrays(std::unique_ptr<Mesh>& out, Renderer* renderer, const MeshVertex* vertices,
                             const uint16_t* indices, int vertexCount, int indexCount,
                             const MeshMaterial* materials, int materialCount);

} // namespace vx
