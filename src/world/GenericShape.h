#pragma once
// A convex hexahedron: eight corners, six outward face planes, twelve edges
// and a flag per face. Covers boxes, wedges and skewed blocks.
//
// Corner order for a box with minimum m and maximum M:
//   P0 (M.x, M.y, m.z)  P1 (M.x, m.y, m.z)  P2 (m.x, m.y, m.z)  P3 (m.x, M.y, m.z)
//   P4 (M.x, M.y, M.z)  P5 (M.x, m.y, M.z)  P6 (m.x, m.y, M.z)  P7 (m.x, M.y, M.z)
// Faces 0..5 are z minimum, z maximum, y maximum, x maximum, y minimum, x minimum.

#include "host/math/Plane.h"
#include "world/CollisionShape.h"

namespace vx {

class SphereShape;

struct ShapeEdge {
    Vector3 start;
    // The edge runs from start to start + direction.
    Vector3 direction;
};

class GenericShape : public CollisionShape {
public:
    static constexpr int CORNERS = 8;
    static constexpr int FACES = 6;
    static constexpr int EDGES = 12;

    // The four faces that share an edge with each face, and each face's edges;
    // filled by initShapeTopology.
    static int faceNeighbours[FACES][4];
    static int faceEdges[FACES][4];

    GenericShape() : CollisionShape(ShapeType::GENERIC) {}

    void initFromMesh(const Mesh& mesh) override;
    void initFromBounds(const ShapeBounds& bounds);
    void toWorld(CollisionShape& world, const Matrix& matrix) override;
    bool contacts(CollisionShape& other, Vector3* positions, Vector3* normals, float* depths,
                  int& count) override;
    bool overlaps(CollisionShape& other) override;
    void write(std::ostream& out) const override;
    bool read(std::istream& in) override;
    void copyTo(CollisionShape& shape) override;
    void mirrorX() override;
    void mirrorY() override;
    void mirrorZ() override;
    void scale(const Vector3& s) override;
    void transform(const Matrix& matrix) override;
    bool containsPoint(const Vector3& point) const override;

    void computeCentreAndRadius();
    void buildEdges();
    void buildPlanes();
    // Edge tests call this first; edges are built lazily after the corners change.
    void makeEdgesCurrent();

    Plane planes[FACES];
    ShapeEdge edges[EDGES];
    Vector3 corners[CORNERS];
    bool edgesCurrent = false;
    bool faceEnabled[FACES] = {true, true, true, true, true, true};

private:
    void cornersChanged();
    // True when every face has a unit normal and the centre lies strictly
    // inside all of them: flat, inside-out or non-finite corners are not a solid.
    bool isSolid() const;
    void swapCorners(int a, int b, int c, int d, int e, int f, int g, int h);
};

// Which faces of each shape of a pair are near the other shape, and which
// edges lie between two near faces; valid during one pair test.
struct HexPairScratch {
    bool nearA[GenericShape::FACES];
    bool nearB[GenericShape::FACES];
    bool activeA[GenericShape::EDGES];
    bool activeB[GenericShape::EDGES];
};

void initShapeTopology();

bool sphereHexOverlap(const SphereShape& s, GenericShape& h);
// Normals point from h towards s.
bool sphereHexContact(const SphereShape& s, const GenericShape& h, Vector3* positions,
                      Vector3* normals, float* depths, int& count);
bool hexHexOverlap(GenericShape& a, GenericShape& b);
// Normals point from b towards a.
bool hexHexContacts(GenericShape& a, GenericShape& b, Vector3* positions, Vector3* normals,
                    float* depths, int& count);
void markNearFaces(const GenericShape& a, const GenericShape& b, HexPairScratch& scratch);
bool pointInFace(const GenericShape& h, const Vector3& point, int face);
bool edgeCrossesPlane(const ShapeEdge& edge, const Plane& plane);
bool edgePlaneIntersection(Vector3& out, const ShapeEdge& edge, const Plane& plane);
bool sphereHitsSegment(const Vector3& centre, float radius, const ShapeEdge& edge);

} // namespace vx
