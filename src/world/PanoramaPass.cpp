// SceneBase: the photographic landscape's step of the render pass, and the
// look pitch its cameras are held to.

#include <algorithm>
#include <cmath>

#include "host/gfx/GfxDevice.h"
#include "host/math/Math.h"
#include "platform/Renderer.h"
#include "world/Cameras.h"
#include "world/SceneBase.h"
#include "world/SceneRender.h"

namespace vx {

namespace {

constexpr float DEGREES = 180.0f / PI;

} // namespace

void SceneBase::renderPanorama(Renderer* renderer)
{
    GfxDevice* device = renderer->device();
    GfxViewport viewport;
    device->getViewport(viewport);
    const float aspect = viewport.height > 0 ? float(viewport.width) / float(viewport.height) : 1.0f;
    // The cameras' field of view is the vertical angle the photographs show
    // across the viewport's height. The projection takes that same angle, so
    // the aircraft and the photographed ground share one scale.
    fieldOfView = photoSky->panoramaFieldOfView() / aspect / DEGREES;
    renderer->setProjectionTransform(matrixPerspectiveFovLH(fieldOfView, aspect, nearClip, farClip));
    renderer->setZWriteEnable(false);
    photoSky->drawPanorama(renderer->graphicsDevice(), cameraEye, cameraAt);
    renderer->setZWriteEnable(true);
    device->setVertexShader(FVF_MESHVERTEX);
}

void clampPanoramaPitch(const Vector3& eye, Vector3& at, float lowestPitch, float highestPitch,
                        float fieldOfView)
{
    const Vector3 d = at - eye;
    const float length = vector3Length(d);
    if (!(length > 0.0f))
        return;
    Vector3 horizontal(d.x, 0, d.z);
    if (vector3LengthSq(horizontal) > 0.0f)
        horizontal = vector3Normalize(horizontal);
    else
        horizontal = Vector3(0, 0, 1);
    const float pitch = std::asin(std::clamp(d.y / length, -1.0f, 1.0f)) * DEGREES;
    const float half = fieldOfView * DEGREES / 2;
    const float lower = lowestPitch + half, upper = highestPitch - half;
    // Photographs shorter than the view invert the bounds; the upper one wins,
    // as the panorama then shows its photographs from their top edge.
    float target = pitch;
    if (target < lower)
        target = lower;
    if (target > upper)
        target = upper;
    if (target == pitch)
        return;
    const float a = target / DEGREES;
    at = eye + (horizontal * std::cos(a) + Vector3(0, 1, 0) * std::sin(a)) * length;
}

} // namespace vx
