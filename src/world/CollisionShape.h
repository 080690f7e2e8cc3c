#pragma once
// The convex shapes of a collision model and the contact-list conventions
// they share with the ground model and the water.

#include "host/math/Matrix.h"
#include "host/math/Vector.h"

#include <cstdint>
#include <ostream>

namespace vx {

class Mesh;

// Codes as the shape file writes them.
enum class ShapeType : int32_t { SPHERE = 0, GENERIC = 4 };

// Contact lists are three caller-owned parallel arrays (world position, unit
// normal pointing towards the first object, penetration depth) and a count.
// Producers append and stop after the pair or shape that takes the count
// above CONTACT_STOP_COUNT, so a list of CONTACT_LIST_CAPACITY always has room.
inline constexpr int CONTACT_STOP_COUNT = 8;
inline constexpr int CONTACT_LIST_CAPACITY = 128;

// Appends one contact unless its depth is not positive: a contact at or
// beyond the surface is not touching. True when it was appended.
bool appendContact(Vector3* positions, Vector3* normals, float* depths, int& count,
                   const Vector3& position, const Vector3& normal, float depth);

// The parts of a mesh's bounds that shapes and models are built from.
struct ShapeBounds {
    Vector3 boxMin;
    Vector3 boxMax;
    Vector3 centre;
    float radius = 0;
};

ShapeBounds meshShapeBounds(const Mesh& mesh);

// Shape blocks are written with enough digits that reading them back gives
// the same floats; the stream's own format is restored afterwards.
class ExactFloatFormat {
public:
    explicit ExactFloatFormat(std::ostream& out);
    ~ExactFloatFormat();
    ExactFloatFormat(const ExactFloatFormat&) = delete;
    ExactFloatFormat& operator=(const ExactFloatFormat&) = delete;

private:
    std::ostream& out;
    std::ios_base::fmtflags flags;
    std::streamsize precision;
};

// Squared centre distance against the squared sum of the radii.
bool spheresOverlap(const Vector3& centre1, float radius1, const Vector3& centre2, float radius2);

class CollisionShape {
public:
    explicit CollisionShape(ShapeType type) : shapeType(type) {}
    virtual ~CollisionShape() = default;

    virtual void initFromMesh(const Mesh& mesh);
    // Rebuilds the world copy when it is stale.
    virtual void toWorld(CollisionShape& world, const Matrix& matrix);
    // Appends contacts with normals pointing from other towards this shape.
    virtual bool contacts(CollisionShape& other, Vector3* positions, Vector3* normals, float* depths,
                          int& count);
    virtual bool overlaps(CollisionShape& other);
    virtual void write(std::ostream& out) const;
    // False when the block is cut short or describes no solid shape.
    virtual bool read(std::istream& in);
    virtual void copyTo(CollisionShape& shape);
    virtual void mirrorX();
    virtual void mirrorY();
    virtual void mirrorZ();
    virtual void scale(const Vector3& s);
    virtual void transform(const Matrix& matrix);
    virtual bool containsPoint(const Vector3& point) const;

    Vector3 centre;
    float radius = 0;
    // Fixed by the class, so the pair tests can dispatch on it.
    const ShapeType shapeType;
    bool worldValid = false;
};

} // namespace vx
