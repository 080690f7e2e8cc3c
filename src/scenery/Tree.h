#pragma once
// The TREE scene object: an alpha-tested mesh that turns about the vertical
// axis each frame so that its -z side faces the eye.

#include "world/WorldObject.h"

namespace vx {

class Tree : public WorldObject {
public:
    // Keeps a reference to the scene's camera eye.
    explicit Tree(const Vector3& eye);

    void drawModel(Renderer* renderer) override;
    void drawReflected(Renderer* renderer, const Plane& plane) override;
    void animateObject(float dt) override;
    void setModel(Mesh* mesh) override;
    void updateTransform() override;

    // The world matrix without its translation, and the same without scaling.
    Matrix placedMatrix = Matrix::identity();
    Matrix unscaledMatrix = Matrix::identity();

private:
    const Vector3& eye_;
    // The last facing, kept while the eye stands straight above the tree.
    Matrix facing_ = Matrix::identity();
};

} // namespace vx
