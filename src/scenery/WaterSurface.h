#pragma once
// The WATER scene object: a water surface whose mesh comes from the scene
// file, its stream texture scrolling with VEL and the whole surface rising
// and falling with a slow wave (WAV: height in metres, cycles per second).
// Bodies in its rectangle float on it; it has no reflection or splashes.

#include "scenery/WaterGeometry.h"
#include "world/WaterObject.h"

namespace vx {

class WaterSurface : public WaterObject {
public:
    WaterSurface();

    void drawModel(Renderer* renderer) override;
    void drawReflected(Renderer* renderer, const Plane& plane) override;
    void animateObject(float dt) override;
    bool canCollideWith(WorldObject* other) override;
    void cullByDistance(const Vector3& eye) override;
    void setModel(Mesh* mesh) override;
    void updateTransform() override;
    void writeSceneBlock(std::ostream& out) override;
    bool readSceneBlock(std::istream& in, SceneBase* scene) override;
    virtual void measureSurfaceTextureRange();

    // Every shape is visited; the list never takes more than its 128 entries.
    bool collectSurfaceFloatContacts(Vector3* positions, Vector3* normals, float* depths, int& count,
                                     CollisionModel* model) override;

    // The height the wave has lifted the surface to, over its placed level.
    float waveRise() const;
    const float* scrollOffset() const { return scroll_; }
    const TextureRange& textureRange() const { return range_; }

    Vector3 velocity{5, 0, 5};
    float waveHeight = 3.0f;
    float waveFrequency = 0.05f;
    float wavePhase = -1.5707963f;

private:
    // The plane at the wave's current height, so floating follows the
    // surface whether or not it was drawn this frame.
    void raisePlane();

    TextureRange range_;
    float scroll_[2] = {0, 0};
};

} // namespace vx
