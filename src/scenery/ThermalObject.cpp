/*
 * Wraps a tube mesh in a scene object that draws unlit, without fog and at full ambient light. One
 * test, shown(), gates both culling and drawing, and attachThermalTubes gives the scene the
 * function that makes these objects.
 */
#include "scenery/ThermalObject.h"

#include "platform/Mesh.h"
#include "platform/Renderer.h"
#include "world/SceneBase.h"

namespace vx {

ThermalObject::ThermalObject(std::unique_ptr<Mesh> tube) : tube_(std::move(tube))
{
    objectType = THERMAL_OBJECT;
    alphaBlend = 1;
    twoSided = 1;
    alphaTest = 0;
    specular = 0;
    isDynamic = 0;
    isCollidable = 0;
    receivesShadows = 0;
    savedInScene = 0;
    // The model is a borrowed pointer; tube_ keeps the mesh alive.
    setModel(tube_.get());
}

// Cleared before tube_ is freed, so the base destructor meets no dangling pointer.
ThermalObject::~ThermalObject() { model = nullptr; }

// An object without a scene is not shown.
bool ThermalObject::shown() const { return scene && scene->thermalsShown && !scene->inEnvironmentPass; }

void ThermalObject::cullToFrustum(Renderer* renderer)
{
    if (shown())
        WorldObject::cullToFrustum(renderer);
    else
        frustumVisible = 0;
}

void ThermalObject::cullForReflection(Renderer*, const Matrix&, const Plane&) { reflectionVisible = 0; }

void ThermalObject::drawModel(Renderer* renderer)
{
    if (!shown())
        return;
    GfxDevice* device = renderer->device();
    // The ambient colour is saved because the full white set below would otherwise stay on for
    // later objects.
    uint32_t ambient = 0;
    device->getRenderState(RS_AMBIENT, ambient);
    renderer->disableFog();
    renderer->disableLight(0);
    renderer->setAmbientLight(0xFFFFFFFFu);
    WorldObject::drawModel(renderer);
    renderer->setAmbientLight(ambient);
    renderer->enableLight(0);
    renderer->enableFog();
}

void ThermalObject::drawReflected(Renderer*, const Plane&) {}

void attachThermalTubes(SceneBase& scene)
{
    scene.makeThermalTube = [](std::unique_ptr<Mesh> tube) -> std::unique_ptr<WorldObject> {
        return std::make_unique<ThermalObject>(std::move(tube));
    };
}

} // namespace vx
