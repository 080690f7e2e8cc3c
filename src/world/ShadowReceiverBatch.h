#pragma once
// The scene's one dynamic vertex buffer into which the faces of a receiver
// that can carry a caster's shadow are gathered, and from which they are
// drawn once more under the shadow texture.

#include <cstdint>

#include "host/math/Plane.h"
#include "host/math/Vector.h"

namespace vx {

class GfxDevice;
class GfxVertexBuffer;
class Mesh;

class ShadowReceiverBatch {
public:
    static constexpr std::uint32_t VERTEX_SIZE = 32;
    static constexpr std::uint32_t CAPACITY_BYTES = 786432;
    static constexpr std::uint32_t CAPACITY_VERTICES = CAPACITY_BYTES / VERTEX_SIZE;
    static constexpr int PLANE_COUNT = 5;

    ShadowReceiverBatch() = default;
    ~ShadowReceiverBatch() { releaseReceiverBuffer(); }
    ShadowReceiverBatch(const ShadowReceiverBatch&) = delete;
    ShadowReceiverBatch& operator=(const ShadowReceiverBatch&) = delete;

    bool createReceiverBuffer(GfxDevice* device);
    void releaseReceiverBuffer();

    // Appends the faces of the mesh turned to the light d (pointing towards
    // it) whose front side faces the point p; with cullByPlanes a face wholly
    // on the positive side of one of the planes is left out. Everything is in
    // the mesh's own coordinates. The caller sets vertexCount to 0 before the
    // first faces of a receiver: that first lock takes a fresh buffer, so the
    // draw of the receiver before it keeps what it reads.
    void appendReceiverFaces(const Mesh* mesh, const Vector3& d, const Vector3& p, const Plane* planes,
                             bool cullByPlanes);
    // Draws what was gathered; states, textures and world matrix are the caller's.
    void drawReceiverBatch(GfxDevice* device);

    std::uint8_t* writePointer = nullptr;
    GfxVertexBuffer* vertexBuffer = nullptr;
    std::uint32_t vertexCount = 0;
};

} // namespace vx
