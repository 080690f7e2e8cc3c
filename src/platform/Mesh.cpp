/*
 * Builds triangle meshes from files or arrays, keeps their bounds and materials, and draws them
 * through the renderer. Both factory functions finish a local mesh, give it its materials and only
 * then hand it to the caller. Textures are borrowed from the renderer's cache, one reference per
 * material, and go back when the materials are replaced or the mesh dies, so the renderer must
 * outlive its meshes. Drawing walks the materials in order and uses the same index for subset,
 * material and texture.
 */
#include "platform/Mesh.h"

#include "host/files/Files.h"
#include "platform/Renderer.h"

#include <algorithm>
#include <cmath>

namespace vx {

// The mesh must not be null. The counts are declared before mesh_ and so are read before the
// pointer is moved away.
Mesh::Mesh(Renderer* renderer, std::unique_ptr<XMesh> mesh)
    : renderer_(renderer),
      vertexCount_(mesh->vertexCount()),
      faceCount_(mesh->faceCount()),
      mesh_(std::move(mesh))
{
    computeMeshBounds();
}

Mesh::~Mesh() { releaseTextures(); }

void Mesh::releaseTextures()
{
    // Two materials with the same texture hold two references, so every entry is released, repeats
    // included.
    if (renderer_)
        for (GfxTexture* t : textures_)
            renderer_->releaseTexture(t);
    textures_.clear();
}

void Mesh::setMeshMaterials(const MeshMaterial* materials, int count, Renderer* renderer)
{
    std::vector<MeshMaterial> copies;
    if (materials && count > 0)
        copies.assign(materials, materials + count);
    // The old textures go back to the cache they came from before new ones
    // are taken, so a name used by both keeps its one cache entry.
    releaseTextures();
    // Assigned only after the release above, which still needs the previous renderer.
    renderer_ = renderer;
    for (MeshMaterial& m : copies) {
        m.material.ambient = m.material.diffuse;
        m.material.emissive = {0, 0, 0, 0};
        GfxTexture* texture = nullptr;
        // Names in content files are plain names matched without regard to
        // case; anything else is not opened.
        if (renderer_ && !m.textureFileName.empty())
            if (const std::optional<std::string> path = findPlainName(m.textureFileName))
                texture = renderer_->loadTexture(*path);
        // Null is stored too, which keeps textures_ and materials_ the same length for the drawing
        // loops.
        textures_.push_back(texture);
    }
    materials_ = std::move(copies);
    materialCount_ = static_cast<int>(materials_.size());
}

int32_t Mesh::saveMeshFile(const std::string& fileName) const
{
    // Writes the materials as setMeshMaterials left them, with ambient equal to diffuse and
    // emissive black, and with the texture names as they were given.
    return saveXMesh(fileName, *mesh_, materials_);
}

void Mesh::computeMeshBounds()
{
    // The box must come first, since the radius is measured from its centre.
    computeBoundingBox();
    computeBoundingRadius();
}

void Mesh::computeBoundingBox()
{
    MeshVertex* v = nullptr;
    if (mesh_->lockVertexBuffer(LOCK_READONLY, v) != 0)
        return;
    // Starting values beyond any expected vertex, so the first one replaces them. This holds for
    // coordinates within a million of the origin. A mesh without vertices keeps the inverted box,
    // with its centre at 0.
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
        // Distance from the box centre to the farthest vertex. Two vertices at x 0 and x 4,
        // otherwise equal, give centre 2 and radius 2.
        const float d = vector3Length(Vector3{v[i].x, v[i].y, v[i].z} - boxCentre_);
        if (d > boundRadius_)
            boundRadius_ = d;
    }
    mesh_->unlockVertexBuffer();
}

int32_t loadMeshFile(std::unique_ptr<Mesh>& out, Renderer* renderer, const std::string& fileName)
{
    const std::optional<std::string> path = findPlainName(fileName);
    if (!path)
        return XFILEERR_FILENOTFOUND;
    std::unique_ptr<XMesh> mesh;
    std::vector<XMaterial> materials;
    if (const int32_t r = loadXMesh(*path, mesh, materials))
        return r;
    auto made = std::make_unique<Mesh>(renderer, std::move(mesh));
    // A texture that cannot be loaded does not fail the mesh; its material is simply drawn without
    // one.
    made->setMeshMaterials(materials.data(), static_cast<int>(materials.size()), renderer);
    out = std::move(made);
    return 0;
}

int32_t createMeshFromArrays(std::unique_ptr<Mesh>& out, Renderer* renderer, const MeshVertex* vertices,
                             const uint16_t* indices, int vertexCount, int indexCount,
                             const MeshMaterial* materials, int materialCount)
{
    // Null arrays are accepted when nothing would be read from them: no vertices, or fewer than
    // three indices.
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
    // With 7 indices there are 2 faces, and 6 indices are copied.
    std::copy_n(indices, faceCount * 3, i);
    mesh->unlockIndexBuffer();
    if (materialCount < 1 || !materials)
        return GFX_E_FAIL;
    auto made = std::make_unique<Mesh>(renderer, std::move(mesh));
    made->setMeshMaterials(materials, materialCount, renderer);
    out = std::move(made);
    return 0;
}

// ---------------------------------------------------------------------------
// The renderer's mesh drawing: subset i is drawn with material i and texture i.

namespace {

// Writes to the device directly, so the renderer's own material_ is unchanged and returns to the
// device with the next setMaterial call on the renderer. Whatever a flag leaves out stays as the
// caller set it.
void drawEachSubset(Renderer& renderer, Mesh* mesh, bool setMaterial, bool setTexture)
{
    if (!mesh)
        return;
    for (int i = 0; i < mesh->materialCount(); ++i) {
        if (setMaterial)
            renderer.device()->setMaterial(mesh->meshMaterials()[i].material);
        if (setTexture)
            renderer.setStageTexture(0, mesh->meshTextures()[i]);
        mesh->meshPointer()->drawSubset(renderer.device(), uint32_t(i));
    }
}

} // namespace

GfxResult Renderer::drawMesh(Mesh* mesh)
{
    drawEachSubset(*this, mesh, true, true);
    return GFX_OK;
}

GfxResult Renderer::drawMeshTexturesOnly(Mesh* mesh)
{
    drawEachSubset(*this, mesh, false, true);
    return GFX_OK;
}

GfxResult Renderer::drawMeshMaterialsOnly(Mesh* mesh)
{
    drawEachSubset(*this, mesh, true, false);
    return GFX_OK;
}

GfxResult Renderer::drawMeshSubsets(Mesh* mesh)
{
    drawEachSubset(*this, mesh, false, false);
    return GFX_OK;
}

GfxResult Renderer::drawMeshWithOpacity(Mesh* mesh, float alpha)
{
    if (!mesh)
        return GFX_OK;
    // Only the switch is set here; the blend factors are those in force, source alpha and its
    // inverse by default.
    device_->setRenderState(RS_ALPHABLENDENABLE, 1);
    for (int i = 0; i < mesh->materialCount(); ++i) {
        const GfxMaterial& m = mesh->meshMaterials()[i].material;
        // These go through the renderer's material_, which keeps the last subset's diffuse and
        // ambient afterwards. Specular, emissive and power are the renderer's, not the mesh's.
        setMaterialDiffuse(m.diffuse.r, m.diffuse.g, m.diffuse.b, alpha);
        setMaterialAmbient(m.ambient.r, m.ambient.g, m.ambient.b, alpha);
        setStageTexture(0, mesh->meshTextures()[i]);
        mesh->meshPointer()->drawSubset(device_, uint32_t(i));
    }
    // Blending ends up off even if it was on before the call.
    device_->setRenderState(RS_ALPHABLENDENABLE, 0);
    return GFX_OK;
}

} // namespace vx
