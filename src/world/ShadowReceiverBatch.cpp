/*
 * Collects the mesh faces that can show a shadow into a vertex buffer and draws them as one
 * triangle list. The buffer must be created first; then, for each receiver, the count is reset,
 * faces are appended from one or more meshes, and the batch is drawn. The public vertexCount ties
 * these steps together as write position, lock mode and draw size.
 */
#include "world/ShadowReceiverBatch.h"

#include <algorithm>
#include <cstring>

#include "host/gfx/GfxDevice.h"
#include "platform/Mesh.h"

namespace vx {

namespace {

constexpr std::uint32_t RECEIVER_FVF = FVF_MESHVERTEX;

Vector3 positionOf(const MeshVertex& v) { return Vector3(v.x, v.y, v.z); }

} // namespace

bool ShadowReceiverBatch::createReceiverBuffer(GfxDevice* device)
{
    // Releasing first lets this be called again without leaking the earlier buffer.
    releaseReceiverBuffer();
    if (!device)
        return false;
    return device->createVertexBuffer(CAPACITY_BYTES, USAGE_DYNAMIC | USAGE_WRITEONLY, RECEIVER_FVF, POOL_DEFAULT,
                                      &vertexBuffer) == GFX_OK;
}

void ShadowReceiverBatch::releaseReceiverBuffer()
{
    if (vertexBuffer)
        vertexBuffer->release();
    vertexBuffer = nullptr;
    writePointer = nullptr;
    vertexCount = 0;
}

void ShadowReceiverBatch::appendReceiverFaces(const Mesh* mesh, const Vector3& d, const Vector3& p,
                                              const Plane* planes, bool cullByPlanes)
{
    if (!vertexBuffer || vertexCount >= CAPACITY_VERTICES || !mesh || !mesh->meshPointer())
        return;
    if (cullByPlanes && !planes)
        return;
    // Later appends promise not to touch vertices already written, which holds because they write
    // only behind vertexCount.
    const std::uint32_t flags = vertexCount == 0 ? LOCK_DISCARD : LOCK_NOOVERWRITE;
    if (vertexBuffer->lock(0, 0, &writePointer, flags) != GFX_OK) {
        writePointer = nullptr;
        return;
    }
    const XMesh& x = *mesh->meshPointer();
    const auto vertices = x.vertices();
    const auto indices = x.indices();
    const std::size_t faces = std::min(std::size_t(x.faceCount()), indices.size() / 3);
    // The capacity is 24576 vertices, or 8192 faces. As the count moves in threes from 0, one
    // below capacity always leaves room for a whole face; faces beyond that are dropped.
    for (std::size_t f = 0; f < faces && vertexCount < CAPACITY_VERTICES; ++f) {
        const std::uint16_t i0 = indices[f * 3], i1 = indices[f * 3 + 1], i2 = indices[f * 3 + 2];
        if (i0 >= vertices.size() || i1 >= vertices.size() || i2 >= vertices.size())
            continue;
        const Vector3 p0 = positionOf(vertices[i0]), p1 = positionOf(vertices[i1]), p2 = positionOf(vertices[i2]);
        // The back-face normal of a clockwise face.
        const Vector3 n = vector3Cross(p2 - p1, p1 - p0);
        // As n points backwards, a positive product with d means the face is turned from the
        // light. One edge-on to the light stays, but one whose plane contains p goes.
        if (vector3Dot(n, d) > 0 || !(vector3Dot(n, p - p0) < 0))
            continue;
        // All three corners must lie outside the same plane; a face outside only by different
        // planes is kept.
        if (cullByPlanes) {
            bool outside = false;
            for (int k = 0; k < PLANE_COUNT && !outside; ++k)
                outside = planeDotCoord(planes[k], p0) > 0 && planeDotCoord(planes[k], p1) > 0 &&
                          planeDotCoord(planes[k], p2) > 0;
            if (outside)
                continue;
        }
        std::uint8_t* out = writePointer + std::size_t(vertexCount) * VERTEX_SIZE;
        for (const std::uint16_t i : {i0, i1, i2}) {
            // Copies the vertex as it stands, so MeshVertex, VERTEX_SIZE and the vertex format
            // must agree.
            std::memcpy(out, &vertices[i], VERTEX_SIZE);
            out += VERTEX_SIZE;
        }
        vertexCount += 3;
    }
    // The buffer has to be unlocked before it is drawn, and the pointer is invalid from here on.
    vertexBuffer->unlock();
    writePointer = nullptr;
}

void ShadowReceiverBatch::drawReceiverBatch(GfxDevice* device)
{
    if (!device || !vertexBuffer)
        return;
    device->setVertexShader(RECEIVER_FVF);
    device->setStreamSource(0, vertexBuffer, VERTEX_SIZE);
    if (vertexCount > 0)
        device->drawPrimitive(PT_TRIANGLELIST, 0, vertexCount / 3);
}

} // namespace vx
