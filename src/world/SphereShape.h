#pragma once
#include "world/CollisionShape.h"

namespace vx {

class SphereShape : public CollisionShape {
public:
    SphereShape() : CollisionShape(ShapeType::SPHERE) {}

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
    bool containsPoint(const Vector3& point) const override;
};

// One contact at the point of b's surface deepest inside a, normal from b
// towards a; none when the spheres do not touch or their centres coincide.
bool sphereSphereContact(const SphereShape& a, const SphereShape& b, Vector3* positions,
                         Vector3* normals, float* depths, int& count);

} // namespace vx
