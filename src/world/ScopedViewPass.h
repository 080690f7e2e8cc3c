#pragma once
// One extra camera pass of the scene (an environment render or the second
// view): for its life the pass flag is set and the terrain's layer passes
// are off, an environment render also halves the culling distance, and the
// render target, depth surface, viewport and projection it found are put
// back when it ends.

#include "host/gfx/GfxDevice.h"
#include "host/math/Matrix.h"

namespace vx {

class Renderer;
class SceneBase;

class ScopedViewPass {
public:
    enum Kind { ENVIRONMENT, SECOND_VIEW };

    ScopedViewPass(SceneBase& scene, Renderer* renderer, Kind kind);
    ~ScopedViewPass();
    ScopedViewPass(const ScopedViewPass&) = delete;
    ScopedViewPass& operator=(const ScopedViewPass&) = delete;

    // The current viewport: depth to 1, and the target to the scene's clear
    // colour when it has one (a landscape without sky would otherwise show
    // what the target held before).
    void clear();

private:
    SceneBase& scene_;
    GfxDevice* device_;
    Kind kind_;
    bool layerPasses_ = false;
    GfxSurface* target_ = nullptr;
    GfxSurface* depth_ = nullptr;
    GfxViewport viewport_{};
    Matrix projection_ = Matrix::identity();
};

} // namespace vx
