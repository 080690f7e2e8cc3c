/*
 * Keeps a triangle mesh in memory, computes its normals, draws it by attribute value and tests
 * rays against it. Callers change the arrays through counted locks, and the lock states of the
 * indices and attributes tell drawSubset when its cached index lists are out of date. Vertices
 * need no such tracking, since the current array is handed to the device at each draw. Index
 * values aren't checked on creation; normals, drawing and ray tests each skip faces that point
 * past the vertices. Loading and saving pass the arrays to and from the .x reader and writer.
 */
#include "host/xfile/XMesh.h"

#include "host/gfx/GfxDevice.h"

#include <cmath>

namespace vx {

// Adds the unit normal of each face to its three corners, then normalises the sums. As every face
// adds a vector of the same length, a large face weighs no more than a small one at a shared
// vertex.
void computeVertexNormals(std::span<MeshVertex> vertices, std::span<const uint16_t> indices)
{
    std::vector<Vector3> sum(vertices.size());
    // Written as f + 2 < size because size - 2 would wrap around for an empty list. One or two
    // indices left over at the end are ignored.
    for (size_t f = 0; f + 2 < indices.size(); f += 3) {
        const uint16_t i[3] = {indices[f], indices[f + 1], indices[f + 2]};
        if (i[0] >= vertices.size() || i[1] >= vertices.size() || i[2] >= vertices.size())
            continue;
        const MeshVertex& a = vertices[i[0]];
        const MeshVertex& b = vertices[i[1]];
        const MeshVertex& c = vertices[i[2]];
        // The corner order decides the side: a (0,0,0), b (1,0,0), c (0,1,0) gives (0,0,1), and
        // swapping b and c gives the opposite.
        const Vector3 n = vector3Normalize(
            vector3Cross({b.x - a.x, b.y - a.y, b.z - a.z}, {c.x - a.x, c.y - a.y, c.z - a.z}));
        // Faces spanning more than the float range have no usable normal.
        if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z))
            continue;
        for (const uint16_t k : i)
            sum[k] += n;
    }
    for (size_t k = 0; k < vertices.size(); ++k) {
        const Vector3 n = vector3Normalize(sum[k]);
        vertices[k].nx = n.x, vertices[k].ny = n.y, vertices[k].nz = n.z;
    }
}

int32_t XMesh::create(int faceCount, int vertexCount, std::unique_ptr<XMesh>& out)
{
    if (faceCount < 0 || vertexCount < 0 || vertexCount > XMESH_MAX_VERTICES)
        return GFXERR_INVALIDCALL;
    // The constructor is private, so make_unique can't be used here.
    std::unique_ptr<XMesh> mesh(new XMesh);
    mesh->vertices_.resize(size_t(vertexCount));
    // Widened before multiplying, so a large face count doesn't overflow int.
    mesh->indices_.resize(size_t(faceCount) * 3);
    mesh->attributes_.resize(size_t(faceCount));
    out = std::move(mesh);
    return 0;
}

int32_t XMesh::create(MeshData&& data, std::unique_ptr<XMesh>& out)
{
    // The face limit keeps faceCount() within int. A refused call leaves `data` as it was, since
    // the arrays are moved only after this check.
    if (data.vertices.size() > size_t(XMESH_MAX_VERTICES) || data.indices.size() != data.attributes.size() * 3
        || data.attributes.size() > size_t(INT32_MAX))
        return GFXERR_INVALIDCALL;
    std::unique_ptr<XMesh> mesh(new XMesh);
    mesh->vertices_ = std::move(data.vertices);
    mesh->indices_ = std::move(data.indices);
    mesh->attributes_ = std::move(data.attributes);
    out = std::move(mesh);
    return 0;
}

int32_t XMesh::lock(LockState& state, uint32_t flags)
{
    ++state.count;
    // A write lock marks the data as changed at once, so a draw made while it is open already
    // rebuilds the lists. A read-only lock leaves the cache valid.
    if (!(flags & LOCK_READONLY))
        state.written = state.writeLocked = true;
    return 0;
}

// Written data counts as changed again at the unlock, so a draw between the
// lock and the unlock cannot keep a stale copy.
int32_t XMesh::unlock(LockState& state)
{
    if (state.count == 0)
        return GFXERR_INVALIDCALL;
    --state.count;
    // Nested locks share one state and an unlock doesn't say which lock it closes. The write mark
    // therefore lasts until the count reaches 0, even if the writing lock was closed earlier.
    if (state.writeLocked && state.count == 0) {
        state.written = true;
        state.writeLocked = false;
    }
    return 0;
}

int32_t XMesh::lockVertexBuffer(uint32_t flags, MeshVertex*& data)
{
    data = vertices_.data();
    return lock(vertexLock_, flags);
}

int32_t XMesh::unlockVertexBuffer() { return unlock(vertexLock_); }

int32_t XMesh::lockIndexBuffer(uint32_t flags, uint16_t*& data)
{
    data = indices_.data();
    return lock(indexLock_, flags);
}

int32_t XMesh::unlockIndexBuffer() { return unlock(indexLock_); }

int32_t XMesh::lockAttributeBuffer(uint32_t flags, uint32_t*& data)
{
    data = attributes_.data();
    return lock(attributeLock_, flags);
}

int32_t XMesh::unlockAttributeBuffer() { return unlock(attributeLock_); }

int32_t XMesh::computeNormals()
{
    // Writes the normals straight into the vertex array without a lock. The subset lists hold only
    // indices, so they stay valid.
    computeVertexNormals(vertices_, indices_);
    return 0;
}

void XMesh::buildSubsets()
{
    subsets_.clear();
    const size_t n = vertices_.size();
    for (size_t f = 0; f < attributes_.size(); ++f) {
        const uint16_t* i = &indices_[3 * f];
        if (i[0] >= n || i[1] >= n || i[2] >= n)
            continue;
        // Faces keep their order within a list: attributes {1, 0, 1} put the six indices of faces
        // 0 and 2 under 1 and the three of face 1 under 0.
        std::vector<uint16_t>& list = subsets_[attributes_[f]];
        list.insert(list.end(), i, i + 3);
    }
    // Cleared even while a write lock is open. That is why drawSubset also tests writeLocked, and
    // why the last unlock sets `written` again.
    indexLock_.written = attributeLock_.written = false;
    subsetsBuilt_ = true;
}

int32_t XMesh::drawSubset(GfxDevice* device, uint32_t attribute)
{
    if (!device)
        return GFXERR_INVALIDCALL;
    if (!subsetsBuilt_ || indexLock_.written || attributeLock_.written || indexLock_.writeLocked
        || attributeLock_.writeLocked)
        buildSubsets();
    // find() rather than [], so asking for an unused attribute adds no empty list. Drawing such an
    // attribute succeeds and does nothing.
    const auto it = subsets_.find(attribute);
    if (it == subsets_.end())
        return GFX_OK;
    device->setVertexShader(FVF_MESHVERTEX);
    // The lists hold indices into the full vertex array, so all vertices are passed for each
    // subset.
    return device->drawIndexedPrimitiveUP(PT_TRIANGLELIST, 0, uint32_t(vertices_.size()),
                                          uint32_t(it->second.size() / 3), it->second.data(), FMT_INDEX16,
                                          vertices_.data(), sizeof(MeshVertex));
}

RayHit XMesh::intersect(const Vector3& origin, const Vector3& direction) const
{
    RayHit best;
    const size_t n = vertices_.size();
    for (size_t f = 0; f < attributes_.size(); ++f) {
        const uint16_t* i = &indices_[3 * f];
        if (i[0] >= n || i[1] >= n || i[2] >= n)
            continue;
        const Vector3 p0{vertices_[i[0]].x, vertices_[i[0]].y, vertices_[i[0]].z};
        const Vector3 e1 = Vector3{vertices_[i[1]].x, vertices_[i[1]].y, vertices_[i[1]].z} - p0;
        const Vector3 e2 = Vector3{vertices_[i[2]].x, vertices_[i[2]].y, vertices_[i[2]].z} - p0;
        // Moller-Trumbore: solve origin + t dir = p0 + u e1 + v e2.
        const Vector3 p = vector3Cross(direction, e2);
        const float det = vector3Dot(e1, p);
        // A determinant of 0 means the ray runs parallel to the face or the face has no area. Its
        // sign isn't looked at, which is what lets both sides be hit.
        if (det == 0.0f)
            continue;
        const float inv = 1.0f / det;
        const Vector3 s = origin - p0;
        const float u = vector3Dot(s, p) * inv;
        // The negated form also rejects NaN, for which every comparison is false; u < 0 || u > 1
        // would let it through.
        if (!(u >= 0.0f && u <= 1.0f))
            continue;
        const Vector3 q = vector3Cross(s, e1);
        const float v = vector3Dot(direction, q) * inv;
        if (!(v >= 0.0f && u + v <= 1.0f))
            continue;
        const float t = vector3Dot(e2, q) * inv;
        if (!(t >= 0.0f))
            continue;
        ++best.hitCount;
        // The strict comparison keeps the lower face index when two faces are equally far.
        // Distances count in direction lengths: a plane 4 units ahead along (0,0,2) gives 2.
        if (!best.hit || t < best.distance) {
            best.hit = true;
            best.faceIndex = static_cast<uint32_t>(f);
            best.u = u;
            best.v = v;
            best.distance = t;
        }
    }
    return best;
}

int32_t loadXMesh(const std::string& fileName, std::unique_ptr<XMesh>& mesh, std::vector<XMaterial>& materials)
{
    MeshData data;
    if (const int32_t r = readXFile(fileName, data))
        return r;
    std::vector<XMaterial> loaded = std::move(data.materials);
    std::unique_ptr<XMesh> made;
    // Both outputs are assigned only after this has succeeded, so a refused mesh can't leave new
    // materials beside an old mesh.
    if (const int32_t r = XMesh::create(std::move(data), made))
        return r;
    mesh = std::move(made);
    materials = std::move(loaded);
    return 0;
}

int32_t saveXMesh(const std::string& fileName, const XMesh& mesh, std::span<const XMaterial> materials)
{
    // The writer is stricter than the mesh: it refuses indices past the vertices and attributes
    // without a material, so a mesh that can be held and drawn may still fail to save.
    return writeXFile(fileName, mesh.vertices(), mesh.indices(), mesh.attributes(), materials);
}

} // namespace vx
