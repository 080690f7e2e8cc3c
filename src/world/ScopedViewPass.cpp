/*
 * Brackets an extra render of the scene: the constructor records device state and changes scene
 * flags, and the destructor undoes both, so the scope of the object decides how long the change
 * lasts. The flags are plain values, not counters, so passes of one kind must not nest.
 */
#include "world/ScopedViewPass.h"

#include "platform/Renderer.h"
#include "world/SceneBase.h"

namespace vx {

ScopedViewPass::ScopedViewPass(SceneBase& scene, Renderer* renderer, Kind kind)
    : scene_(scene), device_(renderer->device()), kind_(kind)
{
    // The destructor releases the references taken here; without a depth surface, null is what it
    // puts back.
    device_->getRenderTarget(&target_);
    if (device_->getDepthStencilSurface(&depth_) != GFX_OK)
        depth_ = nullptr;
    device_->getViewport(viewport_);
    device_->getTransform(TS_PROJECTION, projection_);
    if (kind_ == ENVIRONMENT) {
        scene_.inEnvironmentPass = 1;
        scene_.cullingDistance *= 0.5f;
    } else {
        scene_.inSecondView = 1;
    }
    if (scene_.terrainRenderer)
        layerPasses_ = scene_.terrainRenderer->switchLayerPasses(false);
}

ScopedViewPass::~ScopedViewPass()
{
    if (scene_.terrainRenderer)
        scene_.terrainRenderer->switchLayerPasses(layerPasses_);
    if (kind_ == ENVIRONMENT) {
        scene_.cullingDistance *= 2.0f;
        scene_.inEnvironmentPass = 0;
    } else {
        scene_.inSecondView = 0;
    }
    // The target goes back first, because the viewport applies to the target in force.
    device_->setRenderTarget(target_, depth_);
    device_->setViewport(viewport_);
    device_->setTransform(TS_PROJECTION, projection_);
    if (target_)
        target_->release();
    if (depth_)
        depth_->release();
}

void ScopedViewPass::clear()
{
    if (scene_.clearColour)
        device_->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, scene_.clearColour, 1.0f, 0);
    else
        device_->clear(0, nullptr, CLEAR_ZBUFFER, 0, 1.0f, 0);
}

} // namespace vx
