/*
 * Decides where a texture layer shows on a terrain patch and cuts out the faces it needs. Texture
 * coordinates are turned into a rectangle of texels, and a locked view of the texture is scanned
 * for a byte that differs from a given background value. The same test serves the whole patch, as
 * a quick yes or no, and each single face, when a coverage mesh is collected. Callers supply the
 * byte's place within a texel and the background value, and must use the same ones for both tests.
 */
#include "scenery/SplatPatch.h"

#include <algorithm>

#include "host/xfile/XMesh.h"
#include "platform/Mesh.h"
#include "widgets/UiTexture.h"

namespace vx {

namespace {

// Truncation of size * t + add, held to the texels 0 to size - 1 in floating
// point so that NaN and far-off coordinates never reach the conversion.
int texelIndex(float t, int size, float add)
{
    const float x = static_cast<float>(size) * t + add;
    // Written as a negation so that NaN, which fails every comparison, also ends up at texel 0.
    if (!(x >= 0.0f))
        return 0;
    if (x >= static_cast<float>(size - 1))
        return size - 1;
    return static_cast<int>(x);
}

// Level 0 of a texture, locked read-only for the life of the scan.
class LockedLevel {
public:
    LockedLevel(const UiTexture* texture, int byteIndex, int bytesPerTexel)
    {
        // A byte size of 0, as passed when there is no shadow map, ends here and leaves the object
        // invalid.
        if (!texture || !texture->texture() || byteIndex < 0 || bytesPerTexel < 1 || byteIndex >= bytesPerTexel)
            return;
        GfxSurfaceDesc desc;
        if (gfxFailed(texture->texture()->getLevelDesc(0, desc)))
            return;
        // A step wider than the texel would read beyond the row.
        if (bytesPerTexel > formatBytesPerPixel(desc.format))
            return;
        GfxLockedRect locked;
        if (gfxFailed(texture->texture()->lockRect(0, locked, nullptr, LOCK_READONLY)))
            return;
        // Set after the lock has succeeded, so the destructor unlocks exactly what was locked.
        texture_ = texture->texture();
        bits_ = static_cast<const std::uint8_t*>(locked.bits);
        pitch_ = locked.pitch;
        width = static_cast<int>(desc.width);
        height = static_cast<int>(desc.height);
        step_ = bytesPerTexel;
        byte_ = byteIndex;
    }
    ~LockedLevel()
    {
        if (texture_)
            texture_->unlockRect(0);
    }
    // A copy would unlock the same level a second time.
    LockedLevel(const LockedLevel&) = delete;
    LockedLevel& operator=(const LockedLevel&) = delete;

    bool valid() const { return bits_ != nullptr; }

    bool differs(const TexelRect& rect, std::uint8_t value) const
    {
        for (int row = rect.top; row <= rect.bottom; ++row) {
            // Rows are pitch_ bytes apart, which may be more than the texels fill. With a step of
            // 2 and byte 1, column 3 is read at byte 7 of its row.
            const std::uint8_t* line = bits_ + static_cast<std::ptrdiff_t>(row) * pitch_ + byte_;
            for (int column = rect.left; column <= rect.right; ++column) {
                if (line[static_cast<std::ptrdiff_t>(column) * step_] != value)
                    return true;
            }
        }
        return false;
    }

    int width = 0, height = 0;

private:
    GfxTexture* texture_ = nullptr;
    const std::uint8_t* bits_ = nullptr;
    std::int32_t pitch_ = 0;
    int step_ = 1, byte_ = 0;
};

struct UvBounds {
    // The limits start inside out, so the first vertex added replaces all four.
    float uMin = 1e30f, uMax = -1e30f, vMin = 1e30f, vMax = -1e30f;
    void add(const MeshVertex& v)
    {
        uMin = std::min(uMin, v.u);
        uMax = std::max(uMax, v.u);
        vMin = std::min(vMin, v.v);
        vMax = std::max(vMax, v.v);
    }
};

// 16-bit indices address 65535 vertices; a coverage mesh gives each face three of its own.
constexpr int COVERAGE_FACES_PER_MESH = XMESH_MAX_VERTICES / 3;

} // namespace

TexelRect texelRect(float uMin, float uMax, float vMin, float vMax, int width, int height)
{
    TexelRect rect;
    // The rectangle's default has right before left, which is what empty() reports.
    if (width < 1 || height < 1)
        return rect;
    rect.left = texelIndex(uMin, width, 0.0f);
    // The half texel takes in the next texel when the edge is at least halfway across it: with a
    // width of 256, u from 0.25 to 0.5 gives columns 64 to 128.
    rect.right = texelIndex(uMax, width, 0.5f);
    rect.top = texelIndex(vMin, height, 0.0f);
    rect.bottom = texelIndex(vMax, height, 0.5f);
    return rect;
}

SplatPatch::SplatPatch()
{
    objectType = TER_SPLAT;
    isCollidable = 0;
}

SplatPatch::~SplatPatch() = default;

bool SplatPatch::readSceneBlock(std::istream& in, SceneBase* owner) { return WorldObject::readSceneBlock(in, owner); }

TexelRect SplatPatch::texelRectOfPatch(const UiTexture* texture) const
{
    if (!model || !texture || model->vertexCount() < 1)
        return {};
    UvBounds bounds;
    // One box around all the vertices, so it contains the box of every face; a patch found plain
    // has no face that shows the layer.
    for (const MeshVertex& v : model->meshPointer()->vertices())
        bounds.add(v);
    return texelRect(bounds.uMin, bounds.uMax, bounds.vMin, bounds.vMax, texture->textureWidth(),
                     texture->textureHeight());
}

bool SplatPatch::textureRegionDiffers(const UiTexture* texture, std::uint8_t value, int byteIndex,
                                      int bytesPerTexel) const
{
    const LockedLevel level(texture, byteIndex, bytesPerTexel);
    // An unreadable texture counts as showing nothing, so the caller treats the layer or shadow as
    // absent.
    if (!level.valid())
        return false;
    const TexelRect rect = texelRectOfPatch(texture);
    return !rect.empty() && level.differs(rect, value);
}

void SplatPatch::buildCoverageMesh(std::shared_ptr<CoverageMesh>& out, const UiTexture* texture, std::uint8_t value,
                                   int byteIndex, int bytesPerTexel, Renderer* renderer) const
{
    if (!model)
        return;
    XMesh* mesh = model->meshPointer();
    // Faces are gathered into plain arrays within the inner block, so the texture and both mesh
    // buffers are unlocked again before new meshes are made.
    std::vector<std::vector<MeshVertex>> chunks;
    {
        const LockedLevel level(texture, byteIndex, bytesPerTexel);
        if (!level.valid())
            return;
        MeshVertex* vertices = nullptr;
        std::uint16_t* indices = nullptr;
        if (mesh->lockVertexBuffer(LOCK_READONLY, vertices) != 0)
            return;
        if (mesh->lockIndexBuffer(LOCK_READONLY, indices) != 0) {
            // Unlike the texture level, the mesh buffers have no guard object and must be released
            // by hand on each way out.
            mesh->unlockVertexBuffer();
            return;
        }
        const int vertexCount = mesh->vertexCount();
        for (int face = 0; face < mesh->faceCount(); ++face) {
            const std::uint16_t* corner = indices + static_cast<std::ptrdiff_t>(face) * 3;
            // A face with an index past the vertex buffer is left out instead of being read.
            if (corner[0] >= vertexCount || corner[1] >= vertexCount || corner[2] >= vertexCount)
                continue;
            UvBounds bounds;
            for (int k = 0; k < 3; ++k)
                bounds.add(vertices[corner[k]]);
            // The box can take in texels beside the triangle itself, so a face may be kept
            // needlessly but one that shows the layer is not lost.
            const TexelRect rect =
                texelRect(bounds.uMin, bounds.uMax, bounds.vMin, bounds.vMax, level.width, level.height);
            if (rect.empty() || !level.differs(rect, value))
                continue;
            // The limit is a whole number of faces, 21845 * 3 = 65535 corners, so no face is split
            // between two chunks.
            if (chunks.empty() || static_cast<int>(chunks.back().size()) >= COVERAGE_FACES_PER_MESH * 3)
                chunks.emplace_back();
            for (int k = 0; k < 3; ++k)
                chunks.back().push_back(vertices[corner[k]]);
        }
        mesh->unlockIndexBuffer();
        mesh->unlockVertexBuffer();
    }
    if (chunks.empty())
        return;

    MeshMaterial white;
    white.material.diffuse = white.material.ambient = {1, 1, 1, 1};
    const bool ownMaterials = model->materialCount() > 0;
    auto coverage = std::make_shared<CoverageMesh>();
    for (const std::vector<MeshVertex>& chunk : chunks) {
        std::vector<std::uint16_t> order(chunk.size());
        // Corners were copied out per face and are not shared, so the indices simply count up; the
        // highest possible is 65534.
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<std::uint16_t>(i);
        std::unique_ptr<Mesh> made;
        const int n = static_cast<int>(chunk.size());
        // A chunk whose mesh cannot be made is dropped while the others are kept.
        if (createMeshFromArrays(made, renderer, chunk.data(), order.data(), n, n,
                                 ownMaterials ? model->meshMaterials() : &white,
                                 ownMaterials ? model->materialCount() : 1) != 0)
            continue;
        made->meshPointer()->computeNormals();
        coverage->meshes.push_back(std::move(made));
    }
    // A non-null result therefore holds at least one mesh; otherwise out is left as it was, and
    // callers clear it beforehand.
    if (!coverage->meshes.empty())
        out = std::move(coverage);
}

} // namespace vx
