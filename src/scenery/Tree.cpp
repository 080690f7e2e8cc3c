/*
 * Turns a mesh about the vertical axis to face the eye. updateTransform stores the placement
 * without its translation, and animateObject combines that with the current facing to rebuild the
 * world matrix, so updateTransform must have run first. The collision model follows the same turn.
 */
#include "scenery/Tree.h"

#include "platform/Renderer.h"
#include "world/CollisionModel.h"

namespace vx {

namespace {

// Below this horizontal distance the eye is above the tree and gives no direction.
constexpr float MIN_FACING_DISTANCE_SQ = 1e-8f;

// Clamping keeps filtering at the texture's border from picking up texels of the opposite edge.
// Wrap is set afterwards, whatever was set before.
template <class Draw> void withClampedAddressing(Renderer* renderer, Draw draw)
{
    GfxDevice* device = renderer->device();
    device->setTextureStageState(0, TSS_ADDRESSU, TADDRESS_CLAMP);
    device->setTextureStageState(0, TSS_ADDRESSV, TADDRESS_CLAMP);
    draw();
    device->setTextureStageState(0, TSS_ADDRESSU, TADDRESS_WRAP);
    device->setTextureStageState(0, TSS_ADDRESSV, TADDRESS_WRAP);
}

void clearTranslation(Matrix& m) { m.m[3][0] = m.m[3][1] = m.m[3][2] = 0; }

} // namespace

Tree::Tree(const Vector3& eye) : eye_(eye)
{
    objectType = TREE;
    receivesShadows = 0;
}

void Tree::setModel(Mesh* mesh)
{
    // The base call comes first so that these two flags stand whatever it sets.
    WorldObject::setModel(mesh);
    alphaBlend = 1;
    alphaTest = 1;
}

void Tree::updateTransform()
{
    WorldObject::updateTransform();
    placedMatrix = worldMatrix;
    clearTranslation(placedMatrix);
    getUnscaledTransform(unscaledMatrix);
    clearTranslation(unscaledMatrix);
}

void Tree::animateObject(float)
{
    // The target is taken at eye height, so the turn has no tilt. An eye at (0, 2, 0) and a tree
    // at (0, 0, 10) look along +z, which gives an identity facing.
    const Vector3 at(worldMatrix.m[3][0], eye_.y, worldMatrix.m[3][2]);
    const float dx = at.x - eye_.x, dz = at.z - eye_.z;
    if (dx * dx + dz * dz > MIN_FACING_DISTANCE_SQ) {
        Matrix inverse;
        if (matrixInverse(inverse, matrixLookAtLH(eye_, at, Vector3(0, 1, 0)))) {
            clearTranslation(inverse);
            facing_ = inverse;
        }
    }
    Matrix billboard = facing_;
    billboard.m[3][0] = worldMatrix.m[3][0];
    billboard.m[3][1] = worldMatrix.m[3][1];
    billboard.m[3][2] = worldMatrix.m[3][2];
    // placedMatrix has no translation, so the product keeps the tree's position exactly and
    // repeated frames neither drift nor add up turns.
    worldMatrix = matrixMultiply(placedMatrix, billboard);
    if (collisionModel)
        collisionModel->setModelTransform(matrixMultiply(unscaledMatrix, billboard));
}

void Tree::drawModel(Renderer* renderer)
{
    withClampedAddressing(renderer, [&] { WorldObject::drawModel(renderer); });
}

void Tree::drawReflected(Renderer* renderer, const Plane& plane)
{
    withClampedAddressing(renderer, [&] { WorldObject::drawReflected(renderer, plane); });
}

} // namespace vx
