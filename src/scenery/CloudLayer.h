#pragma once
// The CLOUDS scene object: a textured disc over the scene, its rim at the
// edge height and its centre at the centre height, the texture drifting with
// VEL; drawn blended, unlit, without depth writes, never culled.

#include <memory>
#include <optional>
#include <string>

#include "world/WorldObject.h"

namespace vx {

class CloudLayer : public WorldObject {
public:
    static constexpr int MAX_RIM_VERTICES = 65534;

    CloudLayer();
    ~CloudLayer() override;

    void drawModel(Renderer* renderer) override;
    void drawReflected(Renderer* renderer, const Plane& plane) override;
    void animateObject(float dt) override;
    void cullToFrustum(Renderer* renderer) override;
    void cullForReflection(Renderer* renderer, const Matrix& mirrorMatrix, const Plane& plane) override;
    void cullByDistance(const Vector3& eye) override;
    void writeSceneBlock(std::ostream& out) override;
    // False on a malformed value or a RES below 2 or above MAX_RIM_VERTICES.
    bool readSceneBlock(std::istream& in, SceneBase* scene) override;

    bool buildCloudDisc();
    const float* textureOffset() const { return offset_; }

    std::optional<std::string> textureName;
    Vector3 velocity{15, 0, 15};
    float textureScale = 1.0f;
    float initialOffset[2] = {0, 0};
    float radius = 1000.0f;
    float centreHeight = 600.0f;
    float edgeHeight = 500.0f;
    int rimVertices = 25;

private:
    void drawDisc(Renderer* renderer, const Matrix& world);

    float offset_[2] = {0, 0};
    std::unique_ptr<Mesh> disc_;
};

} // namespace vx
