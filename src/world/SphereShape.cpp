/*
 * Implements a collision shape made of a centre and a radius: fitting it to a mesh, moving it to
 * world space, testing it against other shapes and storing it as text. toWorld fills a separate
 * world shape from this one and marks it valid, so repeated calls cost nothing until that mark is
 * cleared. The contact and overlap tests use the stored centres directly, so both shapes must be
 * in the same space.
 */
#include "world/SphereShape.h"

#include "world/GenericShape.h"

#include <algorithm>
#include <istream>
#include <string>

namespace vx {

namespace {

// Below this centre distance the direction between the spheres is noise.
constexpr float COINCIDENT_DISTANCE = 1e-6f;

} // namespace

void SphereShape::initFromMesh(const Mesh& mesh)
{
    initFromBounds(meshShapeBounds(mesh));
}

void SphereShape::initFromBounds(const ShapeBounds& bounds)
{
    centre = bounds.centre;
    radius = std::max(bounds.radius, 0.01f);
    worldValid = false;
}

void SphereShape::toWorld(CollisionShape& world, const Matrix& matrix)
{
    // The flag tested belongs to the target, not to this shape. A new matrix has no effect until
    // the target's worldValid is cleared.
    if (world.worldValid || world.shapeType != ShapeType::SPHERE)
        return;
    world.centre = vector3TransformCoord(centre, matrix);
    // The model's transforms are unscaled; its scale is already in the radius.
    world.radius = radius;
    world.worldValid = true;
}

bool SphereShape::contacts(CollisionShape& other, Vector3* positions, Vector3* normals, float* depths,
                           int& count)
{
    // The shape type decides the cast, so it must match the object's real class. Any type other
    // than these two reports no contact.
    if (other.shapeType == ShapeType::SPHERE)
        return sphereSphereContact(*this, static_cast<SphereShape&>(other), positions, normals, depths,
                                   count);
    if (other.shapeType == ShapeType::GENERIC)
        return sphereHexContact(*this, static_cast<GenericShape&>(other), positions, normals, depths,
                                count);
    return false;
}

bool SphereShape::overlaps(CollisionShape& other)
{
    if (other.shapeType == ShapeType::SPHERE)
        return spheresOverlap(centre, radius, other.centre, other.radius);
    if (other.shapeType == ShapeType::GENERIC)
        return sphereHexOverlap(*this, static_cast<GenericShape&>(other));
    return false;
}

void SphereShape::write(std::ostream& out) const
{
    const ExactFloatFormat format(out);
    out << "SPHERE " << static_cast<int>(shapeType) << "\n";
    out << "    CENTER_POSITION: " << centre.x << " " << centre.y << " " << centre.z << "\n";
    out << "    RADIUS: " << radius << "\n\n";
}

bool SphereShape::read(std::istream& in)
{
    // Expects the stream just after the "SPHERE" line that write puts first. Labels are skipped as
    // single words without being compared, so the order of the values is what counts.
    std::string label;
    in >> label >> centre.x >> centre.y >> centre.z;
    in >> label >> radius;
    worldValid = false;
    return !in.fail();
}

void SphereShape::copyTo(CollisionShape& shape)
{
    auto* s = dynamic_cast<SphereShape*>(&shape);
    if (!s)
        return;
    s->centre = centre;
    s->radius = radius;
    // The flag goes along with the values: a copy of a finished world shape counts as finished,
    // and toWorld will leave it alone.
    s->worldValid = worldValid;
}

void SphereShape::mirrorX()
{
    centre.x = -centre.x;
}

void SphereShape::mirrorY()
{
    centre.y = -centre.y;
}

void SphereShape::mirrorZ()
{
    centre.z = -centre.z;
}

void SphereShape::scale(const Vector3& s)
{
    // A sphere cannot stretch along one axis, so the largest factor is taken to keep the scaled
    // mesh covered: factors 1, 2, 1 turn radius 3 into 6.
    radius *= std::max({s.x, s.y, s.z});
    centre = {centre.x * s.x, centre.y * s.y, centre.z * s.z};
}

bool SphereShape::containsPoint(const Vector3& point) const
{
    return vector3LengthSq(point - centre) <= radius * radius;
}

bool sphereSphereContact(const SphereShape& a, const SphereShape& b, Vector3* positions,
                         Vector3* normals, float* depths, int& count)
{
    const Vector3 v = a.centre - b.centre;
    const float distance = vector3Length(v);
    if (distance < COINCIDENT_DISTANCE)
        return false;
    const float depth = a.radius + b.radius - distance;
    const Vector3 normal = v / distance;
    // With a of radius 3 at x = 0 and b of radius 2 at x = 4, depth is 1, the normal is -x and the
    // contact lies at x = 2. Once b reaches past a's centre, the contact stays at that centre.
    const Vector3 position = depth <= a.radius ? a.centre - normal * (a.radius - depth) : a.centre;
    return appendContact(positions, normals, depths, count, position, normal, depth);
}

} // namespace vx
