/*
 * Helpers for a water surface: they relate its texture to its size, scroll that texture, and
 * collect the points of a collision model that lie under the water level. The texture range feeds
 * scrollRates, and the offsets kept by advanceScroll feed scrollTransform. The rectangle from
 * computeMeshWaterRect has the layout that collectWaterContacts expects.
 */
#include "scenery/WaterGeometry.h"

#include <algorithm>

#include "platform/Mesh.h"
#include "world/CollisionModel.h"
#include "world/GenericShape.h"

namespace vx {

namespace {

constexpr float SCROLL_WRAP = 16.0f;

// 16.25 becomes 0.25, a whole number of repeats that a wrapped texture does not show. One
// subtraction is enough only while a single step stays within 16.
float wrapped(float offset)
{
    if (offset > SCROLL_WRAP)
        return offset - SCROLL_WRAP;
    if (offset < -SCROLL_WRAP)
        return offset + SCROLL_WRAP;
    return offset;
}

} // namespace

TextureRange measureMeshTextureRange(const Mesh* mesh)
{
    TextureRange range;
    // Without vertices the range keeps its default values.
    if (!mesh || !mesh->meshPointer() || mesh->meshPointer()->vertexCount() == 0)
        return range;
    const auto vertices = mesh->meshPointer()->vertices();
    range.uMin = range.uMax = vertices[0].u;
    range.vMin = range.vMax = vertices[0].v;
    for (const MeshVertex& v : vertices) {
        range.uMin = std::min(range.uMin, v.u);
        range.uMax = std::max(range.uMax, v.u);
        range.vMin = std::min(range.vMin, v.v);
        range.vMax = std::max(range.vMax, v.v);
    }
    return range;
}

// The layout is x, x, z, z, from the low and high corners of the box. Without a mesh all four are
// zero, and the strict comparisons in collectWaterContacts then let no point in.
void computeMeshWaterRect(const Mesh* mesh, const Matrix& world, float rect[4])
{
    if (!mesh) {
        std::fill(rect, rect + 4, 0.0f);
        return;
    }
    const Vector3 lo = vector3TransformCoord(Vector3(mesh->boxMinimum().x, 0, mesh->boxMinimum().z), world);
    const Vector3 hi = vector3TransformCoord(Vector3(mesh->boxMaximum().x, 0, mesh->boxMaximum().z), world);
    rect[0] = lo.x;
    rect[1] = hi.x;
    rect[2] = lo.z;
    rect[3] = hi.z;
}

// Texture units per unit of mesh length: u running from 0 to 4 over a width of 200 gives 0.02. A
// flat axis keeps rate 0, which avoids a division by zero.
void scrollRates(const Mesh* mesh, const TextureRange& range, float& perX, float& perZ)
{
    perX = perZ = 0;
    if (!mesh)
        return;
    const float width = mesh->boxMaximum().x - mesh->boxMinimum().x;
    const float depth = mesh->boxMaximum().z - mesh->boxMinimum().z;
    if (width > 0)
        perX = (range.uMax - range.uMin) / width;
    if (depth > 0)
        perZ = (range.vMax - range.vMin) / depth;
}

void advanceScroll(float offset[2], float du, float dv)
{
    offset[0] = wrapped(offset[0] + du);
    offset[1] = wrapped(offset[1] + dv);
}

Matrix scrollTransform(const float offset[2])
{
    // Two texture coordinates come in as (u, v, 1): the shift sits in the third row.
    Matrix m = Matrix::identity();
    // u moves against its offset and v with it: offsets (0.25, 0.5) take (1, 1) to (0.75, 1.5).
    m.m[2][0] = -offset[0];
    m.m[2][1] = offset[1];
    return m;
}

// Contacts are appended after the count already there, so several models can share the arrays.
// True means this call added at least one.
bool collectWaterContacts(float level, const float rect[4], Vector3* positions, Vector3* normals, float* depths,
                          int& count, CollisionModel* model, bool stopAfterEight, int capacity)
{
    if (!model)
        return false;
    const int before = count;
    const auto inside = [&](float x, float z) { return rect[0] < x && x < rect[1] && rect[2] < z && z < rect[3]; };
    const auto add = [&](const Vector3& p) {
        if (count >= capacity)
            return;
        positions[count] = p;
        normals[count] = Vector3(0, 1, 0);
        // Positive below the surface: level 10 and a point at 7.5 give 2.5.
        depths[count] = level - p.y;
        ++count;
    };
    for (int i = 0; i < model->shapeCount() && count < capacity; ++i) {
        // Checked between shapes only, so a shape once begun adds all its submerged corners, up to
        // the capacity.
        if (stopAfterEight && count > CONTACT_STOP_COUNT)
            break;
        CollisionShape& shape = model->worldShape(i);
        if (shape.shapeType == ShapeType::GENERIC) {
            const auto& generic = static_cast<const GenericShape&>(shape);
            for (const Vector3& corner : generic.corners) {
                if (corner.y < level && inside(corner.x, corner.z))
                    add(corner);
            }
        } else if (shape.shapeType == ShapeType::SPHERE) {
            // A sphere gives one contact, its lowest point: centre height 5, radius 2 and level 4
            // give a depth of 1.
            const Vector3 lowest(shape.centre.x, shape.centre.y - shape.radius, shape.centre.z);
            if (lowest.y < level && inside(shape.centre.x, shape.centre.z))
                add(lowest);
        }
    }
    return count > before;
}

} // namespace vx
