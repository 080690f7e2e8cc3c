/*
 * Answers height and normal queries on a terrain of triangles and turns shape penetration into
 * contacts. addTriangle stores a plane and three edge planes for a triangle and lists its index in
 * the coarse grid cells it touches. The first query after that splits those lists into a finer
 * flat index, which planeAt scans for the first triangle containing the point. The height and
 * normal methods wrap the point if the terrain repeats and then go through planeAt, while the
 * contact code adds the bump height on top. Adding a triangle marks the index stale, so
 * alternating additions and queries rebuilds it again and again.
 */
#include "world/GroundModel.h"

#include <algorithm>
#include <cmath>

#include "platform/Canvas.h"
#include "platform/Mesh.h"
#include "world/CollisionModel.h"
#include "world/GenericShape.h"

namespace vx {

namespace {

// The answer outside the terrain and in gaps between triangles: height 0 with a normal straight
// up.
constexpr Plane FLAT_GROUND{0, 1, 0, 0};
// An edge plane no point is inside of: triangles without an area seen from
// above get three of them and are never found by a lookup.
constexpr Plane NO_POINT{0, 0, 0, 1};
// Cells are widened by this fraction of their size when triangles are
// registered, so that rounding at a cell border never leaves a triangle out
// of a cell in which the lookup would find it.
constexpr float CELL_MARGIN = 1e-3f;

// Leaves out b and y because edge planes are vertical. Zero or less means the inner side, so a
// point on the edge counts as inside.
float edgeValue(const Plane& p, float x, float z) { return p.a * x + p.c * z + p.d; }

// Vertical plane through the edge's start with the unit normal (-dz, 0, dx):
// the outer side of a clockwise triangle seen from above.
Plane edgePlane(const Vector3& from, const Vector3& to)
{
    // Both points must differ in x or z, or there is no direction to normalise; addTriangle checks
    // this before it asks for edge planes.
    const Vector3 n = vector3Normalize(Vector3(-(to.z - from.z), 0, to.x - from.x));
    return Plane(n.x, 0, n.z, -(n.x * from.x + n.z * from.z));
}

} // namespace

// The factor 0.005 is 1 / CELLS and must change with it: a terrain 1000 wide gets cells 5 wide.
// The cell sizes are computed from width and depth, so those must stay declared before them in the
// class.
GroundModel::GroundModel(int triangleCapacity, float minX_, float maxX_, float minZ_, float maxZ_)
    : minX(minX_), minZ(minZ_), width(maxX_ - minX_), depth(maxZ_ - minZ_), maxX(maxX_), maxZ(maxZ_),
      cellWidth(width * 0.005f), cellDepth(depth * 0.005f), cells(CELLS * CELLS),
      capacity(std::max(triangleCapacity, 0))
{
    // addTriangle refuses to go past this capacity, so the vector never reallocates and references
    // handed out by planeAt and triangle() survive later additions.
    triangles.reserve(capacity);
    triangleBounds.reserve(capacity);
}

GroundModel::~GroundModel() = default;

int GroundModel::clampedCell(float offset, float cellSize) { return clampedSubCell(offset, cellSize, CELLS); }

// Both borders belong to the grid: x == maxX divides to about 200 and is held to column 199. NaN
// fails the negated test and gives -1 like any point outside.
int GroundModel::cellIndexX(float x) const
{
    if (!(x >= minX && x <= maxX))
        return -1;
    return clampedCell(x - minX, cellWidth);
}

int GroundModel::cellIndexZ(float z) const
{
    if (!(z >= minZ && z <= maxZ))
        return -1;
    return clampedCell(z - minZ, cellDepth);
}

// Separating-line test: the rectangle misses the triangle if all four of its corners lie outside
// one edge, or if the bounding boxes are apart. The margins must not be dropped, since a corner
// exactly on an edge line counts as outside here but as inside in planeAt.
bool GroundModel::touchesRect(const GroundTriangle& t, const Bounds& tb, float x0, float x1, float z0, float z1,
                              float marginX, float marginZ)
{
    x0 -= marginX;
    x1 += marginX;
    z0 -= marginZ;
    z1 += marginZ;
    for (const Plane& e : t.edges) {
        if (edgeValue(e, x0, z0) >= 0 && edgeValue(e, x1, z0) >= 0 && edgeValue(e, x0, z1) >= 0
            && edgeValue(e, x1, z1) >= 0)
            return false;
    }
    // All three corners beyond one side line is the bounding box beyond it.
    return !(tb.maxX < x0 || tb.minX > x1 || tb.maxZ < z0 || tb.minZ > z1);
}

// False means only that the capacity is used up. A degenerate triangle still takes a slot and
// returns true, so a mesh import carries on after it.
bool GroundModel::addTriangle(const Vector3& p0, const Vector3& p1, const Vector3& p2)
{
    if (static_cast<int>(triangles.size()) >= capacity)
        return false;

    GroundTriangle t;
    const Vector3 normal = vector3Normalize(vector3Cross(p1 - p0, p2 - p0));
    t.surface = planeFromPointNormal(p0, normal);
    // A downward normal means the corners run counter-clockwise seen from above. The surface is
    // turned up here and the edge planes are turned below, so either winding gives the same inside
    // test.
    const bool flipped = t.surface.b < 0;
    if (flipped)
        t.surface = planeFromPointNormal(p0, -normal);

    // Catches corners that coincide seen from above and triangles whose normal has no length;
    // neither can supply three usable edge planes.
    const bool edgeless = (p0.x == p1.x && p0.z == p1.z) || (p1.x == p2.x && p1.z == p2.z)
                          || (p2.x == p0.x && p2.z == p0.z) || vector3LengthSq(normal) == 0.0f;
    if (edgeless) {
        t.edges[0] = t.edges[1] = t.edges[2] = NO_POINT;
    } else {
        t.edges[0] = edgePlane(p0, p1);
        t.edges[1] = edgePlane(p1, p2);
        t.edges[2] = edgePlane(p2, p0);
        // A counter-clockwise triangle has its edge normals pointing inwards;
        // turned round they describe the same triangle.
        if (flipped) {
            for (Plane& e : t.edges)
                e = Plane(-e.a, 0, -e.c, -e.d);
        }
    }

    // The same index addresses triangles and triangleBounds, so the two must always be appended
    // together.
    const int index = static_cast<int>(triangles.size());
    const Bounds tb{std::min({p0.x, p1.x, p2.x}), std::max({p0.x, p1.x, p2.x}), std::min({p0.z, p1.z, p2.z}),
                    std::max({p0.z, p1.z, p2.z})};
    triangles.push_back(t);
    triangleBounds.push_back(tb);
    lookupCurrent = false;
    // Stored and counted, but registered in no cell.
    if (edgeless)
        return true;

    const float mx = cellWidth * CELL_MARGIN, mz = cellDepth * CELL_MARGIN;
    // Clamping puts parts beyond the terrain into the border cells as candidates; touchesRect then
    // drops the cells that the triangle does not really reach.
    const int column0 = clampedCell(tb.minX - mx - minX, cellWidth);
    const int column1 = clampedCell(tb.maxX + mx - minX, cellWidth);
    const int row0 = clampedCell(tb.minZ - mz - minZ, cellDepth);
    const int row1 = clampedCell(tb.maxZ + mz - minZ, cellDepth);
    for (int i = column0; i <= column1; ++i) {
        for (int k = row0; k <= row1; ++k) {
            const float x0 = minX + i * cellWidth, z0 = minZ + k * cellDepth;
            // Indices are appended in rising order, and planeAt relies on it: where triangles
            // overlap, the one added first wins.
            if (touchesRect(t, tb, x0, minX + (i + 1) * cellWidth, z0, minZ + (k + 1) * cellDepth, mx, mz))
                cells[i * CELLS + k].push_back(index);
        }
    }
    return true;
}

int GroundModel::clampedSubCell(float offset, float size, int count)
{
    const float cell = offset / size;
    // Written as a negation so that NaN, which a zero size can produce from 0 / 0, ends up in cell
    // 0 together with negative offsets.
    if (!(cell >= 0.0f))
        return 0;
    // Compared before the conversion because casting an infinite or too large float to int is
    // undefined. With count 4 and size 2, offset 5 gives cell 2 and offset 9 gives 3.
    if (cell >= static_cast<float>(count - 1))
        return count - 1;
    return static_cast<int>(cell);
}

// Calling this after the last addTriangle builds the index up front, so that later queries only
// read the mutable members.
int GroundModel::lookupSubdivisions() const
{
    if (!lookupCurrent)
        buildLookup();
    return subdivisions;
}

// Splits every cell's list over its s x s sub-cells and packs the results into subItems, with
// subStart holding where each sub-list begins.
void GroundModel::buildLookup() const
{
    std::size_t entries = 0;
    for (const auto& list : cells)
        entries += list.size();
    // About four triangles a sub-cell on an even terrain.
    const double perCell = static_cast<double>(entries) / (CELLS * CELLS);
    // An average of 100 entries a cell gives sqrt(25) = 5 subdivisions; an empty grid gives 1, and
    // anything above 196 entries gives the maximum of 8.
    subdivisions = std::clamp(static_cast<int>(std::ceil(std::sqrt(perCell / 4))), 1, 8);
    const int s = subdivisions;
    const float subWidth = cellWidth / s, subDepth = cellDepth / s;
    const float mx = subWidth * CELL_MARGIN, mz = subDepth * CELL_MARGIN;

    // One element more than there are sub-cells, so that subStart[slot + 1] is a valid end for the
    // last one too.
    subStart.assign(static_cast<std::size_t>(CELLS) * CELLS * s * s + 1, 0);
    subItems.clear();
    subItems.reserve(entries * 2);
    std::vector<std::vector<std::int32_t>> lists(static_cast<std::size_t>(s) * s);
    std::size_t slot = 0;
    for (int i = 0; i < CELLS; ++i) {
        for (int k = 0; k < CELLS; ++k) {
            const float cellX = minX + i * cellWidth, cellZ = minZ + k * cellDepth;
            for (auto& list : lists)
                list.clear();
            // Walking the cell's list in order keeps each sub-list in that order, which preserves
            // which triangle is found first.
            for (const std::int32_t index : cells[i * CELLS + k]) {
                const GroundTriangle& t = triangles[index];
                const Bounds& tb = triangleBounds[index];
                const int u0 = clampedSubCell(tb.minX - mx - cellX, subWidth, s);
                const int u1 = clampedSubCell(tb.maxX + mx - cellX, subWidth, s);
                const int v0 = clampedSubCell(tb.minZ - mz - cellZ, subDepth, s);
                const int v1 = clampedSubCell(tb.maxZ + mz - cellZ, subDepth, s);
                for (int u = u0; u <= u1; ++u) {
                    for (int v = v0; v <= v1; ++v) {
                        const float x0 = cellX + u * subWidth, z0 = cellZ + v * subDepth;
                        // The outermost sub-cells reach as far as their cell does.
                        const float x1 = u == s - 1 ? minX + (i + 1) * cellWidth : x0 + subWidth;
                        const float z1 = v == s - 1 ? minZ + (k + 1) * cellDepth : z0 + subDepth;
                        if (touchesRect(t, tb, u == 0 ? cellX : x0, x1, v == 0 ? cellZ : z0, z1, mx, mz))
                            lists[u * s + v].push_back(index);
                    }
                }
            }
            // The slots are filled in the order column, row, u, v. planeAt computes the same
            // number directly, so the loops and its formula must change together.
            for (const auto& list : lists) {
                subStart[slot] = static_cast<std::int32_t>(subItems.size());
                subItems.insert(subItems.end(), list.begin(), list.end());
                ++slot;
            }
        }
    }
    subStart[slot] = static_cast<std::int32_t>(subItems.size());
    lookupCurrent = true;
}

void GroundModel::buildFromMesh(Mesh* mesh)
{
    if (!mesh || !mesh->meshPointer())
        return;
    XMesh& x = *mesh->meshPointer();
    MeshVertex* vertices = nullptr;
    std::uint16_t* indices = nullptr;
    if (x.lockVertexBuffer(LOCK_READONLY, vertices) != 0)
        return;
    // The vertex buffer is already locked here, so this exit has to release it.
    if (x.lockIndexBuffer(LOCK_READONLY, indices) != 0) {
        x.unlockVertexBuffer();
        return;
    }
    const int vertexCount = x.vertexCount();
    const auto position = [vertices](std::uint16_t i) { return Vector3(vertices[i].x, vertices[i].y, vertices[i].z); };
    for (int face = 0; face < x.faceCount(); ++face) {
        const std::uint16_t i0 = indices[3 * face], i1 = indices[3 * face + 1], i2 = indices[3 * face + 2];
        // A face that refers to a vertex beyond the buffer is skipped and the rest of the mesh is
        // still read.
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
            continue;
        // The capacity is used up, so no later face could be added; leaving by break still reaches
        // the unlocks.
        if (!addTriangle(position(i0), position(i1), position(i2)))
            break;
    }
    x.unlockIndexBuffer();
    x.unlockVertexBuffer();
}

void GroundModel::wrapPoint(float& x, float& z) const
{
    if (!wrap)
        return;
    // fmod keeps the sign of its first argument, so one width is added to bring points just below
    // the minimum into range. With minX -100 and width 200, x = 150 becomes fmod(450, 200) - 100 =
    // -50, and x = -250 also becomes -50.
    x = std::fmod((x - minX) + width, width) + minX;
    z = std::fmod((z - minZ) + depth, depth) + minZ;
}

const Plane& GroundModel::planeAt(float x, float z) const
{
    // Strict comparisons: a point on the border gets the flat ground, although cellIndexX accepts
    // it. NaN is turned away here as well.
    if (!(x > minX && x < maxX && z > minZ && z < maxZ))
        return FLAT_GROUND;
    if (!lookupCurrent)
        buildLookup();
    const int column = clampedCell(x - minX, cellWidth), row = clampedCell(z - minZ, cellDepth);
    const int s = subdivisions;
    const float subWidth = cellWidth / s, subDepth = cellDepth / s;
    const int u = clampedSubCell(x - (minX + column * cellWidth), subWidth, s);
    const int v = clampedSubCell(z - (minZ + row * cellDepth), subDepth, s);
    // With s = 2, column 1, row 0, u = 1 and v = 0 this is (200 * 2 + 1) * 2 + 0 = 802.
    const std::size_t slot = (static_cast<std::size_t>(column * CELLS + row) * s + u) * s + v;
    for (std::int32_t n = subStart[slot], end = subStart[slot + 1]; n < end; ++n) {
        const GroundTriangle& t = triangles[subItems[n]];
        // A point on a shared edge is inside both triangles, so neighbours leave no gap between
        // them and the earlier one supplies the plane.
        if (edgeValue(t.edges[0], x, z) <= 0 && edgeValue(t.edges[1], x, z) <= 0
            && edgeValue(t.edges[2], x, z) <= 0)
            return t.surface;
    }
    return FLAT_GROUND;
}

float GroundModel::heightAt(float x, float z) const
{
    Vector3 normal;
    return heightAndNormalAt(normal, x, z);
}

float GroundModel::heightAndNormalAt(Vector3& normal, float x, float z) const
{
    // The wrapped coordinates are also needed for the height below, because the plane found
    // belongs to the terrain's base copy.
    wrapPoint(x, z);
    const Plane& p = planeAt(x, z);
    normal = Vector3(p.a, p.b, p.c);
    // A vertical plane has no single height at a point; 0 is returned instead of dividing by zero,
    // and the normal is still that of the plane.
    if (p.b == 0)
        return 0;
    // Solves a x + b y + c z + d = 0 for y.
    return -(p.a * x + p.c * z + p.d) / p.b;
}

Vector3 GroundModel::unsmoothedNormalAt(float x, float z) const
{
    wrapPoint(x, z);
    const Plane& p = planeAt(x, z);
    return Vector3(p.a, p.b, p.c);
}

void GroundModel::normalAt(Vector3& out, float x, float z) const
{
    Vector3 sum;
    // Takes 25 samples one unit apart, hence the factor 0.04. Each sample wraps by itself; without
    // wrapping, those past the border contribute the flat normal.
    for (int i = -2; i <= 2; ++i) {
        for (int k = -2; k <= 2; ++k)
            sum += unsmoothedNormalAt(x + i, z + k);
    }
    out = sum * 0.04f;
}

bool GroundModel::collectGroundContacts(Vector3* positions, Vector3* normals, float* depths, int& count,
                                        CollisionModel* model) const
{
    if (!model)
        return false;
    bool added = false;
    // The count is tested only between shapes, so a hexahedron begun at the limit can still offer
    // up to eight corner contacts.
    for (int i = 0; i < model->shapeCount() && count <= CONTACT_STOP_COUNT; ++i) {
        CollisionShape& shape = model->worldShape(i);
        if (shape.shapeType == ShapeType::GENERIC) {
            // Only the corners are tested, so ground that rises into a face or edge between them
            // gives no contact. The depth is measured vertically, not along the normal.
            for (const Vector3& p : static_cast<GenericShape&>(shape).corners) {
                Vector3 n;
                const float h = heightAndNormalAt(n, p.x, p.z) + bumpHeightAt(p.x, p.z);
                if (p.y < h)
                    added |= appendContact(positions, normals, depths, count, p, n, h - p.y);
            }
        } else if (shape.shapeType == ShapeType::SPHERE) {
            const Vector3& c = shape.centre;
            Plane plane = planeAt(c.x, c.z);
            plane.d += bumpHeightAt(c.x, c.z);
            const Vector3 n(plane.a, plane.b, plane.c);
            const float distance = planeDotCoord(plane, c);
            // Distance is measured along the plane's normal. A radius of 2 at distance 1.5 gives
            // depth 0.5, placed at the sphere's point furthest against the normal; a centre below
            // the plane gives a depth above the radius.
            if (distance < shape.radius)
                added |= appendContact(positions, normals, depths, count, c - n * shape.radius, n,
                                       shape.radius - distance);
        }
    }
    return added;
}

void GroundModel::loadBumpMap(const std::uint8_t* red, int imageWidth, int imageHeight, float scale)
{
    // Returns before the clear, so an earlier bump map stays in use.
    if (!red)
        return;
    bumpSamples.clear();
    bumpSize = std::max(0, std::min(imageWidth, imageHeight));
    bumpSamples.assign(static_cast<std::size_t>(bumpSize) * bumpSize, 0.0f);
    for (int y = 0; y < bumpSize; ++y) {
        for (int x = 0; x < bumpSize; ++x) {
            // The source rows are imageWidth apart while the stored rows are bumpSize apart;
            // mixing the two would shear a non-square image.
            const float value = red[static_cast<std::size_t>(y) * imageWidth + x];
            // Centres the range on zero: red 0 gives -scale / 2 and red 255 gives +scale / 2.
            bumpSamples[static_cast<std::size_t>(y) * bumpSize + x] = (value / 255.0f - 0.5f) * scale;
        }
    }
}

void GroundModel::loadBumpMap(Canvas* canvas, float scale)
{
    if (!canvas)
        return;
    const int w = std::max(0, canvas->canvasWidth());
    const int h = std::max(0, canvas->canvasHeight());
    if (gfxFailed(canvas->lockCanvas())) {
        bumpSize = std::min(w, h);
        bumpSamples.assign(static_cast<std::size_t>(bumpSize) * bumpSize, 0.0f);
        return;
    }
    // The red values are copied out first, so the canvas is unlocked before the samples are
    // computed.
    std::vector<std::uint8_t> red(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            red[static_cast<std::size_t>(y) * w + x] = redOf(canvas->getPixel(x, y));
    }
    canvas->unlockCanvas();
    loadBumpMap(red.data(), w, h, scale);
}

// The map repeats once per world unit, and the nearest sample is taken without interpolation. With
// 5 samples a side, v = -0.25 has the fraction 0.75 and gives 0.75 * 4 + 0.5 = 3.5, index 3.
float GroundModel::bumpHeightAt(float x, float z) const
{
    // Covers both no map loaded and a map of size zero, for which the index below would have
    // nothing to address.
    if (bumpSamples.empty())
        return 0;
    const float s = static_cast<float>(bumpSize - 1);
    const auto index = [s](float v) {
        const float cell = s * (v - std::floor(v)) + 0.5f;
        // NaN or infinite coordinates make cell NaN, which must not reach the integer conversion.
        if (!(cell >= 0.0f))
            return 0;
        // A fraction near 1 rounds past the end, 4.4 for 5 samples for instance, and is held to
        // the last one.
        return static_cast<int>(std::min(cell, s));
    };
    return bumpSamples[static_cast<std::size_t>(index(z)) * bumpSize + index(x)];
}

} // namespace vx
