/*
 * Draws a tower and turns a separate rotor object in step with it. readSceneBlock creates the
 * rotor and hands it to the scene; animateObject then writes a new world matrix into it, and into
 * its collision model if it has one, on each call. The drawing methods here cover the tower alone.
 */
#include "scenery/Windmill.h"

#include <cmath>
#include <ostream>

#include "host/math/Math.h"
#include "platform/Renderer.h"
#include "scenery/BlockReader.h"
#include "world/CollisionModel.h"
#include "world/SceneBase.h"

namespace vx {

Windmill::Windmill() { objectType = WINDMILL; }

std::string Windmill::rotorModelName(const std::optional<std::string>& towerModel)
{
    // The size test also keeps the unsigned size() - 2 below from wrapping round to a huge count.
    if (!towerModel || towerModel->size() < 2)
        return {};
    return towerModel->substr(0, towerModel->size() - 2) + "2.x";
}

void Windmill::updateTransform()
{
    WorldObject::updateTransform();
    rotorWorldMatrix = worldMatrix;
    getUnscaledTransform(unscaledMatrix);
}

void Windmill::animateObject(float dt)
{
    angle = std::fmod(angle + dt * rotationSpeed, 2.0f * PI);
    // A zero axis names no turn.
    rotorRotation = vector3LengthSq(rotationAxis) > 0 ? matrixRotationAxis(rotationAxis, angle) : Matrix::identity();
    // The turn is applied before the tower's placement, so the rotor spins about an axis through
    // its own model origin. The other order would swing it round the world's origin.
    rotorWorldMatrix = matrixMultiply(rotorRotation, worldMatrix);
    if (!rotor)
        return;
    rotor->worldMatrix = rotorWorldMatrix;
    if (rotor->collisionModel)
        rotor->collisionModel->setModelTransform(matrixMultiply(rotorRotation, unscaledMatrix));
}

void Windmill::drawTower(Renderer* renderer, const Matrix& world)
{
    if (!model)
        return;
    GfxDevice* device = renderer->device();
    if (alphaTest) {
        // With a reference of 1 and greater-or-equal, only fully transparent pixels are dropped.
        // Both alpha states are switched off after the mesh whatever the flags were.
        device->setRenderState(RS_ALPHATESTENABLE, 1);
        device->setRenderState(RS_ALPHAREF, 1);
        device->setRenderState(RS_ALPHAFUNC, CMP_GREATEREQUAL);
    }
    if (alphaBlend)
        renderer->enableAlphaBlend();
    renderer->setWorldTransform(world);
    renderer->drawMesh(model);
    device->setRenderState(RS_ALPHATESTENABLE, 0);
    renderer->disableAlphaBlend();
}

void Windmill::drawModel(Renderer* renderer) { drawTower(renderer, worldMatrix); }

void Windmill::drawReflected(Renderer* renderer, const Plane& plane)
{
    drawTower(renderer, matrixMultiply(worldMatrix, matrixReflect(plane)));
}

void Windmill::writeSceneBlock(std::ostream& out)
{
    if (!savedInScene)
        return;
    WorldObject::writeSceneBlock(out);
    out << "ROT " << rotationAxis.x << " " << rotationAxis.y << " " << rotationAxis.z << " " << rotationSpeed
        << "  \t";
}

bool Windmill::readSceneBlock(std::istream& in, SceneBase* owner)
{
    if (!WorldObject::readSceneBlock(in, owner))
        return false;
    if (!readGroup(in, rotationAxis.x, rotationAxis.y, rotationAxis.z, rotationSpeed))
        return false;
    const std::string rotorName = rotorModelName(modelFileName);
    // A missing owner, name or mesh is no failure: the block still reads as good and the tower
    // stands without a rotor.
    Mesh* rotorMesh = owner && !rotorName.empty() ? owner->getModel(rotorName) : nullptr;
    if (!rotorMesh)
        return true;
    auto* made = new WorldObject(rotorMesh);
    // Not saved with the scene, since reading the windmill's block makes the rotor again.
    made->savedInScene = 0;
    made->alphaBlend = alphaBlend;
    made->alphaTest = alphaTest;
    made->orientation = orientation;
    made->position = position;
    made->scale = scale;
    made->updateTransform();
    made->loadCollisionShape(made->collisionModel, rotorName.c_str(), rotorMesh);
    made->modelFileName.reset();
    made->scene = owner;
    // The scene owns the rotor only once addObject accepts it. On refusal it is deleted here and
    // rotor stays null, which animateObject checks.
    if (!owner->addObject(made)) {
        delete made;
        return true;
    }
    rotor = made;
    return true;
}

} // namespace vx
