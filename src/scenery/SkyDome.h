#pragma once
// The SKY_DOME scene object: a textured dome of radius R and height H over
// the origin, rings from the top down to the horizon, its texture laid on
// from above; drawn without fog, light or depth writes and never culled.

#include <memory>

#include "world/WorldObject.h"

namespace vx {

class SkyDome : public WorldObject {
public:
    static constexpr int MAX_VERTICES = 65535;

    SkyDome();
    ~SkyDome() override;

    void drawModel(Renderer* renderer) override;
    void drawReflected(Renderer* renderer, const Plane& plane) override;
    void cullToFrustum(Renderer* renderer) override;
    void cullForReflection(Renderer* renderer, const Matrix& mirrorMatrix, const Plane& plane) override;
    void cullByDistance(const Vector3& eye) override;
    void writeSceneBlock(std::ostream& out) override;
    // False on a malformed value, fewer than 1 ring or 2 segments, or more
    // than MAX_VERTICES vertices.
    bool readSceneBlock(std::istream& in, SceneBase* scene) override;

    // The dome mesh for the current values; false when it could not be made.
    bool buildDome();

    float radius = 10000.0f;
    float height = 3000.0f;
    float textureScale = 1.0f;
    float textureOffset = 0.0f;
    int rings = 4;
    int segments = 41;

private:
    void drawDome(Renderer* renderer, const Matrix& world);

    std::unique_ptr<Mesh> dome_;
};

} // namespace vx
