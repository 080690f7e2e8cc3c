/*
 * Moves, turns and draws a single short-lived quad. stepObject ages it, updates size, velocity and
 * boundCentre, and hands it to the scene for discarding once its life is over. animateObject then
 * builds the world matrix from that state and the camera position, and both drawing calls go
 * through one routine that applies the fade. Nothing of a particle is saved, loaded or collided
 * with.
 */
#include "world/Particle.h"

#include <cmath>

#include "platform/Mesh.h"
#include "platform/Renderer.h"
#include "world/SceneBase.h"

namespace vx {

// The base class keeps a plain pointer, so billboard holds a share of the mesh to keep it alive.
// The base is initialised first, before the move empties the argument.
Particle::Particle(std::shared_ptr<Mesh> mesh) : WorldObject(mesh.get()), billboard(std::move(mesh))
{
    objectType = PART;
    isDynamic = 1;
    isCollidable = 0;
    alphaBlend = 1;
    receivesShadows = 0;
    savedInScene = 0;
}

float Particle::alpha() const
{
    if (age <= fadeStart)
        return 1.0f;
    // With fadeStart 0.9 and life 1, an age of 0.95 gives about 0.5. A fade that starts at or
    // after the end of life has no span to divide by and gives 0.
    const float span = life - fadeStart;
    if (!(span > 0))
        return 0.0f;
    return std::clamp(1.0f - (age - fadeStart) / span, 0.0f, 1.0f);
}

void Particle::stepObject(float dt)
{
    age += dt;
    if (age > life) {
        // Deferred while the scene steps, so the loop reaching this slot stays valid.
        if (scene)
            scene->discardObject(this);
        return;
    }
    // Linear in age: from 1 to 3 over a life of 2, an age of 0.5 gives 1.5.
    size = life > 0 ? startSize + (endSize - startSize) * age / life : endSize;
    boundRadius = size;
    boundRadiusSq = size * size;
    velocity += gravity * dt;
    if (wind && scene)
        velocity += -scene->windField.direction * (scene->windField.strength * dt * 0.2f);
    // Damping is a share per step and is not scaled by dt: 0.1 leaves 90 percent of the velocity
    // after each call.
    velocity -= velocity * damping;
    boundCentre += velocity * dt;
}

void Particle::animateObject(float)
{
    const Vector3 eye = scene ? scene->cameraEye : Vector3();
    const Vector3 toward = boundCentre - eye;
    // The limit is relative to distance: 100 units overhead, the quad needs more than about 0.01
    // units of sideways offset to be turned anew.
    const float horizontal = toward.x * toward.x + toward.z * toward.z;
    // Seen from straight below or above (or from its own centre) the look-at
    // has no up to turn about: keep the facing of the last frame.
    if (horizontal > 1e-8f * (horizontal + toward.y * toward.y) && horizontal > 0) {
        Matrix inverse;
        // The inverse of a view matrix turns the quad toward the eye. Its translation is dropped
        // because the position is written separately below.
        if (matrixInverse(inverse, matrixLookAtLH(eye, boundCentre, Vector3(0, 1, 0)))) {
            inverse.m[3][0] = inverse.m[3][1] = inverse.m[3][2] = 0;
            facing = inverse;
        }
    }
    // Scale comes first, then spin in the quad's own plane, then the turn to the camera; another
    // order would tilt or skew the quad.
    worldMatrix = matrixMultiply(matrixMultiply(matrixScaling(size, size, 1), matrixRotationZ(spin)), facing);
    worldMatrix.m[3][0] = boundCentre.x;
    worldMatrix.m[3][1] = boundCentre.y;
    worldMatrix.m[3][2] = boundCentre.z;
    boundRadius = (model ? model->boundingRadius() : 1.0f) * size;
    boundRadiusSq = boundRadius * boundRadius;
}

void Particle::drawFaded(Renderer* renderer, bool reflected, const Plane* plane)
{
    if (!model)
        return;
    GfxDevice* device = renderer->device();
    const float a = alpha();
    // These materials belong to a mesh that particles of one emitter share, so the alpha has to be
    // written before every draw.
    for (int i = 0; i < model->materialCount(); ++i) {
        GfxMaterial& m = model->meshMaterials()[i].material;
        m.diffuse.a = a;
        m.ambient.a = a;
    }
    // The picture's own alpha times the material's, so the fade shows on a textured quad.
    std::uint32_t alphaOp = TOP_SELECTARG1, alphaArg2 = TA_CURRENT;
    device->getTextureStageState(0, TSS_ALPHAOP, alphaOp);
    device->getTextureStageState(0, TSS_ALPHAARG2, alphaArg2);
    device->setTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    device->setTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
    renderer->setZWriteEnable(false);
    renderer->disableLight(0);
    renderer->setAmbientLight(0xFFFFFFFFu);
    // The qualified calls bypass the overrides, which would otherwise lead straight back here. The
    // plane is dereferenced only for a reflected draw.
    if (reflected)
        WorldObject::drawReflected(renderer, *plane);
    else
        WorldObject::drawModel(renderer);
    // Z writes and light 0 are switched on whatever they were before; only the two texture stage
    // values are put back as read.
    renderer->setZWriteEnable(true);
    renderer->setAmbientLight(scene ? scene->ambientColour : 0xff777777u);
    renderer->enableLight(0);
    device->setTextureStageState(0, TSS_ALPHAOP, alphaOp);
    device->setTextureStageState(0, TSS_ALPHAARG2, alphaArg2);
}

void Particle::drawModel(Renderer* renderer) { drawFaded(renderer, false, nullptr); }

void Particle::drawReflected(Renderer* renderer, const Plane& plane) { drawFaded(renderer, true, &plane); }

bool Particle::canCollideWith(WorldObject*) { return false; }

void Particle::writeSceneBlock(std::ostream&) {}

bool Particle::readSceneBlock(std::istream&, SceneBase*) { return false; }

} // namespace vx
