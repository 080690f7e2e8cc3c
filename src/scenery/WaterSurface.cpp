/*
 * Moves a water plane up and down on a sine wave, scrolls its texture and gathers floating
 * contacts for bodies dipping into it. animateObject advances the scroll offset and the wave
 * phase, then resets the plane to the new height. worldMatrix keeps the placed height throughout:
 * the rise is added when the plane is computed, and to the matrix for the length of one draw.
 */
#include "scenery/WaterSurface.h"

#include <cmath>
#include <ostream>

#include "host/math/Math.h"
#include "platform/Renderer.h"
#include "scenery/BlockReader.h"
#include "world/CollisionShape.h"

namespace vx {

WaterSurface::WaterSurface() { objectType = WATER; }

// The base call comes first because both measurements read the member model. Measuring also puts
// the scroll back to 0.
void WaterSurface::setModel(Mesh* mesh)
{
    WorldObject::setModel(mesh);
    measureSurfaceTextureRange();
    computeMeshWaterRect(model, worldMatrix, waterRect);
}

void WaterSurface::measureSurfaceTextureRange()
{
    range_ = measureMeshTextureRange(model);
    scroll_[0] = scroll_[1] = 0;
}

void WaterSurface::updateTransform()
{
    WorldObject::updateTransform();
    computeMeshWaterRect(model, worldMatrix, waterRect);
    raisePlane();
}

// Maps the sine's -1 to 1 onto 0 to waveHeight, so the surface never sinks below its placed level.
// With height 3, phase 0 gives 1.5 and the starting phase of -PI/2 gives 0.
float WaterSurface::waveRise() const { return (std::sin(wavePhase) + 1.0f) * 0.5f * waveHeight; }

void WaterSurface::raisePlane() { waterPlane = Plane{0, 1, 0, -(worldMatrix.m[3][1] + waveRise())}; }

void WaterSurface::animateObject(float dt)
{
    float perX = 0, perZ = 0;
    scrollRates(model, range_, perX, perZ);
    // The v term runs the other way to the reflective water's.
    advanceScroll(scroll_, perX * velocity.x * dt, -perZ * velocity.z * dt);
    // Wrapping at one turn keeps the phase small, so adding a short dt loses no precision. At the
    // default 0.05 cycles per second a full wave takes 20 s.
    wavePhase = std::fmod(wavePhase + dt * waveFrequency * 2.0f * PI, 2.0f * PI);
    raisePlane();
}

bool WaterSurface::canCollideWith(WorldObject*) { return false; }

void WaterSurface::cullByDistance(const Vector3&) { sortKey = 0; }

bool WaterSurface::collectSurfaceFloatContacts(Vector3* positions, Vector3* normals, float* depths, int& count,
                                               CollisionModel* collision)
{
    return collectWaterContacts(level(), waterRect, positions, normals, depths, count, collision, false,
                                CONTACT_LIST_CAPACITY);
}

void WaterSurface::drawModel(Renderer* renderer)
{
    if (!model)
        return;
    GfxDevice* device = renderer->device();
    renderer->disableLighting();
    device->setTransform(TS_TEXTURE0, scrollTransform(scroll_));
    device->setTextureStageState(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT2);

    // The copy is put back after the draw; otherwise each frame's rise would pile on top of the
    // last.
    const Matrix placed = worldMatrix;
    worldMatrix.m[3][1] += waveRise();
    waterPlane = Plane{0, 1, 0, -worldMatrix.m[3][1]};
    WorldObject::drawModel(renderer);
    worldMatrix = placed;

    device->setTextureStageState(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE);
    renderer->enableLighting();
}

void WaterSurface::drawReflected(Renderer*, const Plane&) {}

void WaterSurface::writeSceneBlock(std::ostream& out)
{
    if (!savedInScene)
        return;
    WorldObject::writeSceneBlock(out);
    out << "VEL " << velocity.x << " " << velocity.y << " " << velocity.z << "  \t";
    out << "WAV " << waveHeight << " " << waveFrequency << "  \t";
}

bool WaterSurface::readSceneBlock(std::istream& in, SceneBase* owner)
{
    if (!WorldObject::readSceneBlock(in, owner))
        return false;
    if (!readGroup(in, velocity.x, velocity.y, velocity.z) || !readGroup(in, waveHeight, waveFrequency))
        return false;
    // The base block attached the mesh plainly: the surface's own set-up runs now.
    setModel(model);
    // Runs after both groups are read, so the plane is built with the loaded wave height.
    updateTransform();
    return true;
}

} // namespace vx
