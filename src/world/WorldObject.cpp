#include "world/WorldObject.h"

#include <istream>
#include <ostream>

namespace vx {

WorldObject::WorldObject() { attachModel(nullptr); }

WorldObject::WorldObject(Mesh* mesh) { attachModel(mesh); }

WorldObject::~WorldObject() = default;

void WorldObject::attachModel(Mesh* mesh)
{
    model = mesh;
    boundCentre = Vector3();
    boundRadius = 1;
    boundRadiusSq = 1;
}

void WorldObject::setModel(Mesh* mesh) { attachModel(mesh); }

void WorldObject::drawModel(Renderer*) {}
bool WorldObject::drawObject(Renderer*) { return false; }
void WorldObject::renderShadowTexture(Renderer*) {}
void WorldObject::drawReceivedShadows(Renderer*) {}
void WorldObject::drawReflected(Renderer*, const Plane&) {}
void WorldObject::stepObject(float) {}
void WorldObject::animateObject(float) {}
bool WorldObject::canCollideWith(WorldObject*) { return true; }
void WorldObject::onCollision(const Vector3*, const Vector3*, const float*, int, WorldObject*) {}
void WorldObject::cullToFrustum(Renderer*) {}
void WorldObject::cullForReflection(Renderer*, const Matrix&, const Plane&) {}
void WorldObject::cullByDistance(const Vector3&) {}
void WorldObject::selectLod() {}
void WorldObject::updateTransform() {}
void WorldObject::getUnscaledTransform(Matrix&) {}
void WorldObject::writeSceneBlock(std::ostream&) {}
bool WorldObject::readSceneBlock(std::istream&, SceneBase*) { return false; }
void WorldObject::loadCollisionShape(CollisionModel*&, const char*, Mesh*) {}
void WorldObject::writeSceneObject(std::ostream&) {}
Matrix WorldObject::orientationMatrix(const Vector3&) { return Matrix::identity(); }

} // namespace vx
