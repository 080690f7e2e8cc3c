#pragma once
// The triangle mesh behind every Mesh: a vertex array of MeshVertex, 16-bit
// indices (three per face) and one attribute per face, locked for access as
// the graphics library's mesh buffers are. Faces are drawn subset by subset,
// a subset being the faces of one attribute value.

#include "host/math/Vector.h"
#include "host/xfile/XFile.h"

#include <memory>
#include <unordered_map>

namespace vx {

class GfxDevice;

struct RayHit {
    bool hit = false;
    uint32_t faceIndex = 0;  // nearest face hit
    float u = 0, v = 0;      // hit = v0 + u (v1 - v0) + v (v2 - v0)
    float distance = 0;      // along the ray, in lengths of the direction vector
    uint32_t hitCount = 0;   // every face the ray passes through
};

class XMesh {
public:
    // Counts of 0 are allowed (an empty mesh); more than 65535 vertices or a
    // negative count is an invalid call. Arrays start zeroed.
    static int32_t create(int faceCount, int vertexCount, std::unique_ptr<XMesh>& out);
    // Takes the arrays of a loaded or built mesh; they must be consistent.
    static int32_t create(MeshData&& data, std::unique_ptr<XMesh>& out);

    XMesh(const XMesh&) = delete;
    XMesh& operator=(const XMesh&) = delete;

    int vertexCount() const { return static_cast<int>(vertices_.size()); }
    int faceCount() const { return static_cast<int>(attributes_.size()); }

    // Locks nest; every lock needs its unlock. The pointer stays valid until
    // the last unlock and may be null for an empty array.
    int32_t lockVertexBuffer(uint32_t flags, MeshVertex*& data);
    int32_t unlockVertexBuffer();
    int32_t lockIndexBuffer(uint32_t flags, uint16_t*& data);
    int32_t unlockIndexBuffer();
    int32_t lockAttributeBuffer(uint32_t flags, uint32_t*& data);
    int32_t unlockAttributeBuffer();

    // Read access without a lock, for code that only inspects the mesh.
    std::span<const MeshVertex> vertices() const { return vertices_; }
    std::span<const uint16_t> indices() const { return indices_; }
    std::span<const uint32_t> attributes() const { return attributes_; }

    // Vertex normals from the faces (computeVertexNormals).
    int32_t computeNormals();

    // Draws the faces whose attribute is the given value as a triangle list
    // of MeshVertex. Faces with an index out of range are left out.
    int32_t drawSubset(GfxDevice* device, uint32_t attribute);

    // The nearest face a ray meets from either side, at a distance of 0 or
    // more. Faces with an index out of range are never hit.
    RayHit intersect(const Vector3& origin, const Vector3& direction) const;

private:
    XMesh() = default;

    struct LockState {
        int count = 0;
        bool writeLocked = false;  // some lock of the open ones may write
        bool written = false;      // changed since the subsets were built
    };
    int32_t lock(LockState& state, uint32_t flags);
    static int32_t unlock(LockState& state);

    void buildSubsets();

    std::vector<MeshVertex> vertices_;
    std::vector<uint16_t> indices_;
    std::vector<uint32_t> attributes_;
    LockState vertexLock_, indexLock_, attributeLock_;
    // Index lists per attribute value, rebuilt after the indices or
    // attributes were locked for writing.
    std::unordered_map<uint32_t, std::vector<uint16_t>> subsets_;
    bool subsetsBuilt_ = false;
};

// Reads a .x file into a mesh and its materials (one per attribute value).
// On failure nothing is made and the outputs are unchanged.
int32_t loadXMesh(const std::string& fileName, std::unique_ptr<XMesh>& mesh, std::vector<XMaterial>& materials);
int32_t saveXMesh(const std::string& fileName, const XMesh& mesh, std::span<const XMaterial> materials);

} // namespace vx
