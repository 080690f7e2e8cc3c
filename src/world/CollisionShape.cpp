/*
 * Holds what the collision shapes share: appending to a contact list, bounds taken from a mesh,
 * exact number output and a sphere test. The virtual methods defined here do nothing or answer
 * false, so a shape class overrides just what it supports. A caller reads that false as no
 * contact, no overlap or nothing read.
 */
#include "world/CollisionShape.h"

#include "platform/Mesh.h"

namespace vx {

bool appendContact(Vector3* positions, Vector3* normals, float* depths, int& count,
                   const Vector3& position, const Vector3& normal, float depth)
{
    // Written so that a NaN depth is refused as well.
    if (!(depth > 0.0f))
        return false;
    // There is no bounds check here, so the caller must leave room at index count.
    positions[count] = position;
    normals[count] = normal;
    depths[count] = depth;
    ++count;
    return true;
}

ExactFloatFormat::ExactFloatFormat(std::ostream& out_)
    : out(out_), flags(out_.flags()), precision(out_.precision(9))
{
    // With fixed notation left on, 9 would count decimals instead of significant digits.
    out.unsetf(std::ios_base::floatfield);
}

ExactFloatFormat::~ExactFloatFormat()
{
    out.flags(flags);
    out.precision(precision);
}

ShapeBounds meshShapeBounds(const Mesh& mesh)
{
    return {mesh.boxMinimum(), mesh.boxMaximum(), mesh.boundingCentre(), mesh.boundingRadius()};
}

bool spheresOverlap(const Vector3& centre1, float radius1, const Vector3& centre2, float radius2)
{
    // Touching counts as overlap: radii 1 and 2 at distance 3 compare 9 with 9.
    const float reach = radius1 + radius2;
    return vector3LengthSq(centre1 - centre2) <= reach * reach;
}

void CollisionShape::initFromMesh(const Mesh&) {}

void CollisionShape::toWorld(CollisionShape&, const Matrix&) {}

bool CollisionShape::contacts(CollisionShape&, Vector3*, Vector3*, float*, int&)
{
    return false;
}

bool CollisionShape::overlaps(CollisionShape&)
{
    return false;
}

void CollisionShape::write(std::ostream&) const {}

bool CollisionShape::read(std::istream&)
{
    return false;
}

void CollisionShape::copyTo(CollisionShape&) {}

void CollisionShape::mirrorX() {}

void CollisionShape::mirrorY() {}

void CollisionShape::mirrorZ() {}

void CollisionShape::scale(const Vector3&) {}

void CollisionShape::transform(const Matrix&) {}

bool CollisionShape::containsPoint(const Vector3&) const
{
    return false;
}

} // namespace vx
