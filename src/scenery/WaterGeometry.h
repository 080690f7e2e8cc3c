#pragma once
// What the two water objects share: the texture range of a surface mesh,
// its rectangle in world space, the scrolling of its stream texture and the
// floating contacts of a body dipping into it.

#include "host/math/Matrix.h"
#include "host/math/Vector.h"

namespace vx {

class CollisionModel;
class Mesh;

// Minimum and maximum u and v over a mesh's vertices; all 0 without one.
struct TextureRange {
    float uMin = 0, uMax = 0, vMin = 0, vMax = 0;
};

TextureRange measureMeshTextureRange(const Mesh* mesh);

// x0, x1, z0, z1: the mesh box's lower and upper corners at y 0 moved by the matrix.
void computeMeshWaterRect(const Mesh* mesh, const Matrix& world, float rect[4]);

// Texture units gained per second per unit of velocity along x and z: the
// texture range over the mesh box's extent; 0 along a flat extent.
void scrollRates(const Mesh* mesh, const TextureRange& range, float& perX, float& perZ);

// Advances a scroll offset; each component wraps by 16 on its own, either
// way, so the offsets never drift apart or grow without bound (the stream
// texture repeats with every whole unit).
void advanceScroll(float offset[2], float du, float dv);

// The scroll as a two-coordinate texture transform: u shifted by -u offset, v by +v offset.
Matrix scrollTransform(const float offset[2]);

// Floating contacts of a collision model's shapes below `level` and strictly
// inside the rectangle, appended from `count` on, each with normal (0, 1, 0)
// and depth level - y. With `stopAfterEight` no further shape is visited once
// more than 8 contacts exist; no contact is ever written beyond `capacity`.
bool collectWaterContacts(float level, const float rect[4], Vector3* positions, Vector3* normals, float* depths,
                          int& count, CollisionModel* model, bool stopAfterEight, int capacity);

} // namespace vx
