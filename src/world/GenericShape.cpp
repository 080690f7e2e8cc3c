/*
 * Models a solid with eight corners, six faces and twelve edges, and finds where it meets a sphere
 * or another such solid. The corners are the source: each edit ends in cornersChanged, which
 * derives centre, radius and planes at once and leaves the edges stale until makeEdgesCurrent.
 * toWorld fills a second shape from a matrix, and the pair tests need both shapes in the same
 * space. They work by signed plane distance, negative inside, and read the topology tables, so
 * initShapeTopology has to run first.
 */
#include "world/GenericShape.h"

#include "world/SphereShape.h"

#include <cmath>
#include <istream>
#include <string>
#include <utility>

namespace vx {

// The four faces that border each face, so all but itself and the opposite one; 0 and 1, 2 and 4,
// 3 and 5 are opposites.
int GenericShape::faceNeighbours[FACES][4];
int GenericShape::faceEdges[FACES][4];

namespace {

// The three corners each face plane passes through, in winding order.
constexpr int FACE_CORNERS[GenericShape::FACES][3] = {
    {0, 1, 2}, {7, 6, 5}, {0, 3, 7}, {0, 4, 5}, {2, 1, 5}, {7, 3, 2},
};

constexpr int EDGE_CORNERS[GenericShape::EDGES][2] = {
    {0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {4, 0}, {1, 5}, {2, 6}, {7, 3},
};

constexpr float FAR_AWAY = 10000000.0f;
constexpr float MIN_BOX_EXTENT = 0.02f;
// Two passes of at most one point per face and edge: 2 * 6 * 12 = 144.
constexpr int MAX_EDGE_POINTS = 2 * GenericShape::FACES * GenericShape::EDGES;

// Shapes are tested from program start, before any scene set-up repeats this.
const bool topologyReady = (initShapeTopology(), true);

// A point on a face counts as outside, and so does a NaN. Disabled faces take part too, because
// they still bound the solid.
bool strictlyInside(const GenericShape& h, const Vector3& p)
{
    for (const Plane& plane : h.planes)
        if (!(planeDotCoord(plane, p) < 0.0f))
            return false;
    return true;
}

bool anyFaceEnabled(const GenericShape& h)
{
    for (bool enabled : h.faceEnabled)
        if (enabled)
            return true;
    return false;
}

// Contact of a corner inside h: against h's enabled face the corner is
// closest to. A shape with every face disabled gives none.
bool cornerContact(const GenericShape& h, const Vector3& corner, float normalSign, Vector3* positions,
                   Vector3* normals, float* depths, int& count)
{
    // All values are negative inside, so the greatest marks the nearest face: of -0.1 and -0.4 the
    // first wins, with depth 0.1.
    int face = -1;
    float best = -FAR_AWAY;
    for (int i = 0; i < GenericShape::FACES; ++i) {
        if (!h.faceEnabled[i])
            continue;
        const float value = planeDotCoord(h.planes[i], corner);
        if (face < 0 || value > best) {
            best = value;
            face = i;
        }
    }
    if (face < 0)
        return false;
    const Plane& p = h.planes[face];
    // hexHexContacts passes 1 for a corner of a inside b and -1 the other way round, so the normal
    // points towards a both times.
    const Vector3 normal = vector3Normalize({p.a, p.b, p.c}) * normalSign;
    return appendContact(positions, normals, depths, count, corner, normal, std::fabs(best));
}

// Where the active edges of a cross the near, enabled faces of b, with b's
// face normals times normalSign.
void collectEdgePoints(const GenericShape& a, const bool* activeA, const GenericShape& b, const bool* nearB,
                       float normalSign, Vector3* points, Vector3* pointNormals, int& pointCount)
{
    for (int i = 0; i < GenericShape::FACES; ++i) {
        if (!nearB[i] || !b.faceEnabled[i])
            continue;
        const Plane& p = b.planes[i];
        const Vector3 faceNormal = vector3Normalize({p.a, p.b, p.c}) * normalSign;
        for (int e = 0; e < GenericShape::EDGES; ++e) {
            Vector3 point;
            if (activeA[e] && edgePlaneIntersection(point, a.edges[e], p) && pointInFace(b, point, i)) {
                points[pointCount] = point;
                pointNormals[pointCount] = faceNormal;
                ++pointCount;
            }
        }
    }
}

bool edgesCrossFaces(const GenericShape& a, const bool* activeA, const GenericShape& b, const bool* nearB)
{
    for (int i = 0; i < GenericShape::FACES; ++i) {
        if (!nearB[i] || !b.faceEnabled[i])
            continue;
        for (int e = 0; e < GenericShape::EDGES; ++e)
            if (activeA[e] && edgeCrossesPlane(a.edges[e], b.planes[i]))
                return true;
    }
    return false;
}

// The smallest distance of a point from the planes of h's enabled faces;
// FAR_AWAY when none is enabled.
float nearestEnabledFaceDistance(const GenericShape& h, const Vector3& p)
{
    float nearest = FAR_AWAY;
    for (int i = 0; i < GenericShape::FACES; ++i)
        if (h.faceEnabled[i])
            nearest = std::fmin(nearest, std::fabs(planeDotCoord(h.planes[i], p)));
    return nearest;
}

} // namespace

// Copies constant tables, so running it again changes nothing. Face 0, for example, has corners 0
// to 3, is bounded by edges 0 to 3 and borders faces 2 to 5.
void initShapeTopology()
{
    static constexpr int neighbours[GenericShape::FACES][4] = {
        {2, 3, 4, 5}, {2, 3, 4, 5}, {1, 3, 0, 5}, {2, 0, 4, 1}, {1, 3, 0, 5}, {2, 0, 4, 1},
    };
    static constexpr int edgesOfFace[GenericShape::FACES][4] = {
        {0, 1, 2, 3}, {4, 5, 6, 7}, {8, 3, 11, 7}, {8, 0, 9, 4}, {1, 10, 5, 9}, {2, 10, 6, 11},
    };
    for (int f = 0; f < GenericShape::FACES; ++f)
        for (int k = 0; k < 4; ++k) {
            GenericShape::faceNeighbours[f][k] = neighbours[f][k];
            GenericShape::faceEdges[f][k] = edgesOfFace[f][k];
        }
}

// ---------------------------------------------------------------------------
// Building

void GenericShape::computeCentreAndRadius()
{
    // The mean of the corners is the centre, and the farthest corner sets the radius, so the
    // sphere holds the whole solid. A cube of side 2 gets a radius of about 1.732.
    Vector3 sum;
    for (const Vector3& c : corners)
        sum += c;
    centre = sum * (1.0f / CORNERS);
    float farthest = 0.0f;
    for (const Vector3& c : corners)
        farthest = std::fmax(farthest, vector3Length(c - centre));
    radius = farthest;
}

void GenericShape::buildEdges()
{
    for (int e = 0; e < EDGES; ++e) {
        edges[e].start = corners[EDGE_CORNERS[e][0]];
        // Left unnormalised: start plus direction is the end corner, so the pair tests can treat 0
        // to 1 as the length of the edge.
        edges[e].direction = corners[EDGE_CORNERS[e][1]] - corners[EDGE_CORNERS[e][0]];
    }
}

void GenericShape::buildPlanes()
{
    // The order of the three corners makes the normals point outward. The fourth corner has no say
    // and is taken to lie in the same plane.
    for (int f = 0; f < FACES; ++f)
        planes[f] = planeFromPoints(corners[FACE_CORNERS[f][0]], corners[FACE_CORNERS[f][1]],
                                    corners[FACE_CORNERS[f][2]]);
}

// Building waits until a pair test needs the edges. Code that reads edges must call this first.
void GenericShape::makeEdgesCurrent()
{
    if (edgesCurrent)
        return;
    buildEdges();
    edgesCurrent = true;
}

// Must follow each change to the corners. toWorld checks the flag of its target, so a separate
// world copy stays old until its own worldValid is cleared.
void GenericShape::cornersChanged()
{
    computeCentreAndRadius();
    buildPlanes();
    worldValid = false;
    edgesCurrent = false;
}

bool GenericShape::isSolid() const
{
    for (const Plane& p : planes) {
        const float length = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
        // A length away from 1 betrays corners on one line, and a centre not behind each plane
        // betrays a flat or inside-out solid. The negated comparisons turn NaN away too.
        if (!(std::fabs(length - 1.0f) < 1e-3f) || !(planeDotCoord(p, centre) < 0.0f))
            return false;
    }
    return true;
}

void GenericShape::initFromMesh(const Mesh& mesh)
{
    initFromBounds(meshShapeBounds(mesh));
}

void GenericShape::initFromBounds(const ShapeBounds& bounds)
{
    Vector3 m = bounds.boxMin, M = bounds.boxMax;
    // A flat mesh still gets a box with some thickness to collide with.
    auto widen = [](float& low, float& high) {
        // A side from 1 to 1 becomes 0.99 to 1.01, widened evenly about its middle.
        if (high - low < MIN_BOX_EXTENT) {
            const float mid = (low + high) * 0.5f;
            low = mid - MIN_BOX_EXTENT * 0.5f;
            high = mid + MIN_BOX_EXTENT * 0.5f;
        }
    };
    widen(m.x, M.x);
    widen(m.y, M.y);
    widen(m.z, M.z);
    // Corners 0 to 3 go round the low z side and 4 to 7 repeat them at high z; the face and edge
    // tables depend on this numbering.
    corners[0] = {M.x, M.y, m.z};
    corners[1] = {M.x, m.y, m.z};
    corners[2] = {m.x, m.y, m.z};
    corners[3] = {m.x, M.y, m.z};
    corners[4] = {M.x, M.y, M.z};
    corners[5] = {M.x, m.y, M.z};
    corners[6] = {m.x, m.y, M.z};
    corners[7] = {m.x, M.y, M.z};
    for (bool& enabled : faceEnabled)
        enabled = true;
    cornersChanged();
}

void GenericShape::toWorld(CollisionShape& world, const Matrix& matrix)
{
    if (world.worldValid || world.shapeType != ShapeType::GENERIC)
        return;
    auto& w = static_cast<GenericShape&>(world);
    for (int i = 0; i < CORNERS; ++i)
        w.corners[i] = vector3TransformCoord(corners[i], matrix);
    w.centre = vector3TransformCoord(centre, matrix);
    // The radius is carried over unchanged, so the matrix must keep lengths, as rotation and
    // translation do.
    w.radius = radius;
    w.buildPlanes();
    w.edgesCurrent = false;
    w.worldValid = true;
}

void GenericShape::copyTo(CollisionShape& shape)
{
    auto* g = dynamic_cast<GenericShape*>(&shape);
    if (!g)
        return;
    g->centre = centre;
    g->radius = radius;
    g->worldValid = worldValid;
    for (int i = 0; i < CORNERS; ++i)
        g->corners[i] = corners[i];
    for (int i = 0; i < FACES; ++i)
        g->faceEnabled[i] = faceEnabled[i];
    g->cornersChanged();
    worldValid = false;
    edgesCurrent = false;
}

// ---------------------------------------------------------------------------
// Editing

void GenericShape::swapCorners(int a, int b, int c, int d, int e, int f, int g, int h)
{
    std::swap(corners[a], corners[b]);
    std::swap(corners[c], corners[d]);
    std::swap(corners[e], corners[f]);
    std::swap(corners[g], corners[h]);
}

// Mirroring swaps corners as well, so the faces keep their order and stay outward.
void GenericShape::mirrorX()
{
    // With x from 1 to 3, corner 0 takes the 1 of corner 3 and becomes -1, while corner 3 becomes
    // -3, so corner 0 is still on the high x side.
    swapCorners(0, 3, 1, 2, 4, 7, 5, 6);
    for (Vector3& c : corners)
        c.x = -c.x;
    cornersChanged();
}

void GenericShape::mirrorY()
{
    swapCorners(0, 1, 3, 2, 4, 5, 7, 6);
    for (Vector3& c : corners)
        c.y = -c.y;
    cornersChanged();
}

void GenericShape::mirrorZ()
{
    swapCorners(0, 4, 1, 5, 2, 6, 3, 7);
    for (Vector3& c : corners)
        c.z = -c.z;
    cornersChanged();
}

void GenericShape::scale(const Vector3& s)
{
    // Scales about the origin, so a solid away from it moves as well.
    for (Vector3& c : corners)
        c = {c.x * s.x, c.y * s.y, c.z * s.z};
    cornersChanged();
}

void GenericShape::transform(const Matrix& matrix)
{
    for (Vector3& c : corners)
        c = vector3TransformCoord(c, matrix);
    cornersChanged();
}

bool GenericShape::containsPoint(const Vector3& point) const
{
    for (const Plane& p : planes)
        if (planeDotCoord(p, point) > 0.0f)
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// Shape file block

void GenericShape::write(std::ostream& out) const
{
    const ExactFloatFormat format(out);
    // read starts at the first POINT, so whoever calls it must have consumed this line.
    out << "GENERIC " << static_cast<int>(shapeType) << "\n";
    for (const Vector3& c : corners)
        out << "    POINT: " << c.x << " " << c.y << " " << c.z << "\n";
    out << "    PLANES_ENABLED: ";
    for (bool enabled : faceEnabled)
        out << (enabled ? 1 : 0) << " ";
    out << "\n\n";
}

bool GenericShape::read(std::istream& in)
{
    std::string label;
    for (Vector3& c : corners)
        in >> label >> c.x >> c.y >> c.z;
    in >> label;
    for (bool& enabled : faceEnabled) {
        int flag = 0;
        in >> flag;
        // The lowest bit alone decides: 1 and 3 enable the face, 0 and 2 disable it.
        enabled = (flag & 1) != 0;
    }
    // Runs after a failed read as well, so the old shape is not kept when false comes back.
    // isSolid needs the fresh centre and planes.
    cornersChanged();
    return !in.fail() && isSolid();
}

// ---------------------------------------------------------------------------
// Pair tests

bool GenericShape::overlaps(CollisionShape& other)
{
    if (other.shapeType == ShapeType::SPHERE)
        return sphereHexOverlap(static_cast<SphereShape&>(other), *this);
    if (other.shapeType == ShapeType::GENERIC)
        return hexHexOverlap(*this, static_cast<GenericShape&>(other));
    return false;
}

bool GenericShape::contacts(CollisionShape& other, Vector3* positions, Vector3* normals, float* depths,
                            int& count)
{
    if (other.shapeType == ShapeType::GENERIC)
        return hexHexContacts(*this, static_cast<GenericShape&>(other), positions, normals, depths, count);
    if (other.shapeType != ShapeType::SPHERE)
        return false;
    const int first = count;
    const bool found =
        sphereHexContact(static_cast<SphereShape&>(other), *this, positions, normals, depths, count);
    // sphereHexContact points its normals at the sphere, but here this solid comes first. Entries
    // before first belong to earlier pairs and must stay.
    for (int i = first; i < count; ++i)
        normals[i] = -normals[i];
    return found;
}

bool pointInFace(const GenericShape& h, const Vector3& point, int face)
{
    // Tests the four bordering planes, not the face's own, so the caller has to check the distance
    // from the face.
    for (int k = 0; k < 4; ++k)
        if (planeDotCoord(h.planes[GenericShape::faceNeighbours[face][k]], point) > 0.0f)
            return false;
    return true;
}

bool edgeCrossesPlane(const ShapeEdge& edge, const Plane& plane)
{
    // A value of 0 counts as not below, so an end that just touches from below crosses and one
    // from above does not.
    const bool startBelow = planeDotCoord(plane, edge.start) < 0.0f;
    const bool endBelow = planeDotCoord(plane, edge.start + edge.direction) < 0.0f;
    return startBelow != endBelow;
}

bool edgePlaneIntersection(Vector3& out, const ShapeEdge& edge, const Plane& plane)
{
    const float along = planeDotNormal(plane, edge.direction);
    // A parallel edge gives no point, even if it lies in the plane, and out is left alone.
    if (along == 0.0f)
        return false;
    // From value 3 at the start to -1 at the end, along is -4 and t is 0.75.
    const float t = -planeDotCoord(plane, edge.start) / along;
    if (t > 1.0f || t < 0.0f)
        return false;
    out = edge.start + edge.direction * t;
    return true;
}

bool sphereHitsSegment(const Vector3& centre, float radius, const ShapeEdge& edge)
{
    const Vector3 offset = edge.start - centre;
    const float a = vector3Dot(edge.direction, edge.direction);
    const float b = 2.0f * vector3Dot(offset, edge.direction);
    const float c = vector3LengthSq(offset) - radius * radius;
    const float discriminant = b * b - 4.0f * a * c;
    if (discriminant < 0.0f)
        return false;
    // An edge of no length would divide by zero below; it hits when its single point is within the
    // sphere.
    if (a == 0.0f)
        return c <= 0.0f;
    const float root = std::sqrt(discriminant);
    const float t1 = (-b - root) / (2.0f * a);
    const float t2 = (-b + root) / (2.0f * a);
    // The segment also hits when it lies wholly inside the sphere (t1 < 0 < 1 < t2).
    return t1 <= 1.0f && t2 >= 0.0f;
}

bool sphereHexOverlap(const SphereShape& s, GenericShape& h)
{
    float values[GenericShape::FACES];
    // Stays true when the sphere is behind all planes by more than its radius. It then touches no
    // face or edge, and only this flag reports the overlap.
    bool deepInside = true;
    for (int i = 0; i < GenericShape::FACES; ++i) {
        values[i] = planeDotCoord(h.planes[i], s.centre);
        if (values[i] > s.radius)
            return false;
        if (!(values[i] < -s.radius))
            deepInside = false;
    }
    h.makeEdgesCurrent();
    for (int i = 0; i < GenericShape::FACES; ++i)
        if (std::fabs(values[i]) <= s.radius && pointInFace(h, s.centre, i))
            return true;
    for (const ShapeEdge& edge : h.edges)
        if (sphereHitsSegment(s.centre, s.radius, edge))
            return true;
    return deepInside;
}

bool sphereHexContact(const SphereShape& s, const GenericShape& h, Vector3* positions,
                      Vector3* normals, float* depths, int& count)
{
    float values[GenericShape::FACES];
    int outside = 0;
    for (int i = 0; i < GenericShape::FACES; ++i) {
        values[i] = planeDotCoord(h.planes[i], s.centre);
        if (values[i] > s.radius)
            return false;
        if (values[i] > 0.0f)
            ++outside;
    }
    if (outside >= 4)
        return false;

    // The face the centre is nearest to (inside) or beyond (one face out).
    int face = 0;
    float best = -FAR_AWAY;
    for (int i = 0; i < GenericShape::FACES; ++i)
        if (values[i] > best) {
            best = values[i];
            face = i;
        }
    const Plane& p = h.planes[face];
    const Vector3 faceNormal{p.a, p.b, p.c};
    // With radius 1, a centre 0.4 above a face gives depth 0.6, and one 0.3 below gives 1.3; the
    // position lands on the face's plane in both cases.
    if (outside <= 1)
        return appendContact(positions, normals, depths, count, s.centre - faceNormal * best, faceNormal,
                             s.radius - best);

    // Beyond an edge or a corner: the nearest point of it.
    Vector3 q = s.centre;
    // Steps back by each positive distance, which reaches the nearest point when the faces are
    // square to each other. Distances 0.3 and 0.4 leave 0.5 between centre and q, so radius 1
    // gives depth 0.5 and radius 0.45 gives no contact.
    for (int i = 0; i < GenericShape::FACES; ++i)
        if (values[i] > 0.0f)
            q -= Vector3{h.planes[i].a, h.planes[i].b, h.planes[i].c} * values[i];
    const Vector3 away = s.centre - q;
    const float distance = vector3Length(away);
    // A centre practically on the edge has no direction of its own; the face it is beyond gives one.
    const Vector3 normal = distance > 1e-6f ? away / distance : faceNormal;
    return appendContact(positions, normals, depths, count, q, normal, s.radius - distance);
}

void markNearFaces(const GenericShape& a, const GenericShape& b, HexPairScratch& scratch)
{
    for (int e = 0; e < GenericShape::EDGES; ++e) {
        scratch.activeA[e] = true;
        scratch.activeB[e] = true;
    }
    for (int i = 0; i < GenericShape::FACES; ++i) {
        scratch.nearA[i] = std::fabs(planeDotCoord(a.planes[i], b.centre)) < b.radius;
        scratch.nearB[i] = std::fabs(planeDotCoord(b.planes[i], a.centre)) < a.radius;
    }
    for (int i = 0; i < GenericShape::FACES; ++i)
        for (int k = 0; k < 4; ++k) {
            // An edge lies in the planes of two faces, so one of them missing the other solid's
            // bounding sphere is enough to rule the edge out. Edge 0 needs both face 0 and face 3
            // near.
            if (!scratch.nearA[i])
                scratch.activeA[GenericShape::faceEdges[i][k]] = false;
            if (!scratch.nearB[i])
                scratch.activeB[GenericShape::faceEdges[i][k]] = false;
        }
}

bool hexHexOverlap(GenericShape& a, GenericShape& b)
{
    // A face plane with the other solid wholly on or in front of it separates the two, so mere
    // touching is no overlap.
    for (int i = 0; i < GenericShape::FACES; ++i) {
        bool bOutside = true, aOutside = true;
        for (int c = 0; c < GenericShape::CORNERS; ++c) {
            if (planeDotCoord(a.planes[i], b.corners[c]) < 0.0f)
                bOutside = false;
            if (planeDotCoord(b.planes[i], a.corners[c]) < 0.0f)
                aOutside = false;
        }
        if (bOutside || aOutside)
            return false;
    }
    // Handles one solid inside the other, where no edge meets a face.
    for (int c = 0; c < GenericShape::CORNERS; ++c)
        if (strictlyInside(b, a.corners[c]) || strictlyInside(a, b.corners[c]))
            return true;
    a.makeEdgesCurrent();
    b.makeEdgesCurrent();
    HexPairScratch scratch;
    markNearFaces(a, b, scratch);
    return edgesCrossFaces(a, scratch.activeA, b, scratch.nearB) ||
           edgesCrossFaces(b, scratch.activeB, a, scratch.nearA);
}

bool hexHexContacts(GenericShape& a, GenericShape& b, Vector3* positions, Vector3* normals,
                    float* depths, int& count)
{
    // The list may already hold contacts of other pairs, and the result speaks for this pair
    // alone. One call adds at most 8 + 8 + 1 = 17.
    const int first = count;
    HexPairScratch scratch;
    markNearFaces(a, b, scratch);

    for (const Vector3& corner : a.corners)
        if (strictlyInside(b, corner))
            cornerContact(b, corner, 1.0f, positions, normals, depths, count);
    for (const Vector3& corner : b.corners)
        if (strictlyInside(a, corner))
            cornerContact(a, corner, -1.0f, positions, normals, depths, count);

    a.makeEdgesCurrent();
    b.makeEdgesCurrent();
    Vector3 points[MAX_EDGE_POINTS];
    Vector3 pointNormals[MAX_EDGE_POINTS];
    int pointCount = 0;
    collectEdgePoints(a, scratch.activeA, b, scratch.nearB, 1.0f, points, pointNormals, pointCount);
    collectEdgePoints(b, scratch.activeB, a, scratch.nearA, -1.0f, points, pointNormals, pointCount);

    if (pointCount > 0) {
        Vector3 mean, normalSum;
        for (int i = 0; i < pointCount; ++i) {
            mean += points[i];
            normalSum += pointNormals[i];
        }
        mean *= 1.0f / static_cast<float>(pointCount);
        // Opposite faces cancel out (crossed edges): push a away from the contact instead.
        const Vector3 direction = vector3LengthSq(normalSum) < 0.001f ? a.centre - mean : normalSum;
        const Vector3 normal = vector3Normalize(direction);
        // Points found only on a's faces (b has none enabled) are measured against a's.
        const float depth =
            anyFaceEnabled(b) ? nearestEnabledFaceDistance(b, mean) : nearestEnabledFaceDistance(a, mean);
        // A zero normal, as when a's centre is the mean itself, cannot push either way, so nothing
        // is added.
        if (vector3LengthSq(normal) > 0.0f)
            appendContact(positions, normals, depths, count, mean, normal, depth);
    }
    return count > first;
}

} // namespace vx
