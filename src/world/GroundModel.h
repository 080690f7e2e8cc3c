#pragma once
// Ground height and normal anywhere on a landscape, from its terrain triangles
// registered in a fixed 200 x 200 grid over the terrain's bounding rectangle,
// plus an optional tiled bump map; and the contacts of collision shapes with it.

#include <cstdint>
#include <vector>

#include "host/math/Plane.h"
#include "host/math/Vector.h"

namespace vx {

class Mesh;
class CollisionModel;
class Canvas;

// The surface plane faces up (b >= 0); the three vertical edge planes face
// out of the triangle, so a point (x, z) is inside when every edge plane
// gives a x + c z + d <= 0.
struct GroundTriangle {
    Plane surface;
    Plane edges[3];
};

class GroundModel {
public:
    static constexpr int CELLS = 200;

    GroundModel(int triangleCapacity, float minX, float maxX, float minZ, float maxZ);
    virtual ~GroundModel();
    GroundModel(const GroundModel&) = delete;
    GroundModel& operator=(const GroundModel&) = delete;

    // Adds every face of a terrain mesh; a buffer that does not lock adds nothing.
    void buildFromMesh(Mesh* mesh);
    // One face of buildFromMesh; false once the capacity is used up.
    bool addTriangle(const Vector3& p0, const Vector3& p1, const Vector3& p2);

    float heightAt(float x, float z) const;
    // The height and the surface plane's own (unsmoothed) normal.
    float heightAndNormalAt(Vector3& normal, float x, float z) const;
    Vector3 unsmoothedNormalAt(float x, float z) const;
    // Average of the unsmoothed normals on a 5 x 5 metre lattice, not renormalised.
    void normalAt(Vector3& out, float x, float z) const;

    // Appends the contacts of every shape of the model with the ground; stops
    // before a shape once the count is above 8.
    bool collectGroundContacts(Vector3* positions, Vector3* normals, float* depths, int& count,
                               CollisionModel* model) const;

    // Bump samples from the red values of an image, one byte a pixel, rows top
    // first. Null does nothing. A non-square image gives its top-left square.
    void loadBumpMap(const std::uint8_t* red, int width, int height, float scale);
    // The same from the red channel of a canvas; one that does not lock gives flat samples.
    void loadBumpMap(Canvas* canvas, float scale);
    float bumpHeightAt(float x, float z) const;

    int cellIndexX(float x) const;
    int cellIndexZ(float z) const;

    // The plane the triangle lookup gives at (x, z), without the wrap.
    const Plane& planeAt(float x, float z) const;

    int triangleCount() const { return static_cast<int>(triangles.size()); }
    const GroundTriangle& triangle(int index) const { return triangles[index]; }
    const std::vector<std::int32_t>& cellTriangles(int column, int row) const
    {
        return cells[column * CELLS + row];
    }
    int bumpMapSize() const { return bumpSize; }

    float minX, minZ, width, depth, maxX, maxZ;
    float cellWidth, cellDepth;
    // Set by the scene when the terrain repeats without limit.
    bool wrap = false;

    // Sub-cells per cell edge of the lookup index (built on the first query
    // after triangles were added).
    int lookupSubdivisions() const;

private:
    struct Bounds {
        float minX, maxX, minZ, maxZ;
    };

    // Column or row of a coordinate, held to 0..199 in floating point so that
    // NaN, infinities and a zero extent cannot reach the integer conversion.
    static int clampedCell(float offset, float cellSize);
    // The same over `count` cells of `size`.
    static int clampedSubCell(float offset, float size, int count);
    // The rectangle is widened by a small margin against rounding at its borders.
    static bool touchesRect(const GroundTriangle& t, const Bounds& tb, float x0, float x1, float z0, float z1,
                            float marginX, float marginZ);
    void wrapPoint(float& x, float& z) const;
    void buildLookup() const;

    std::vector<std::vector<std::int32_t>> cells;
    std::vector<GroundTriangle> triangles;
    std::vector<Bounds> triangleBounds;
    int capacity;
    std::vector<float> bumpSamples;
    int bumpSize = 0;

    // Each cell's list split over s x s sub-cells, every sub-list in the
    // cell's own order and holding every triangle that can contain a point of
    // its sub-cell: the first containing triangle of the sub-list is the first
    // of the cell's list, found after a handful of tests instead of hundreds.
    mutable bool lookupCurrent = false;
    mutable int subdivisions = 1;
    mutable std::vector<std::int32_t> subStart;
    mutable std::vector<std::int32_t> subItems;
};

} // namespace vx
