#pragma once
// The SKY_BOX scene object: six textured faces of a cube of half side SIZE
// around the origin, seen from inside, drawn without fog, light or depth
// writes and never culled.

#include <array>
#include <memory>

#include "world/WorldObject.h"

namespace vx {

class SkyBox : public WorldObject {
public:
    static constexpr int FACES = 6;

    SkyBox();
    ~SkyBox() override;

    void drawModel(Renderer* renderer) override;
    void drawReflected(Renderer* renderer, const Plane& plane) override;
    void cullToFrustum(Renderer* renderer) override;
    void cullForReflection(Renderer* renderer, const Matrix& mirrorMatrix, const Plane& plane) override;
    void cullByDistance(const Vector3& eye) override;
    void writeSceneBlock(std::ostream& out) override;
    // False on a malformed value or a SIZE that is not positive and finite.
    bool readSceneBlock(std::istream& in, SceneBase* scene) override;

    // "pos_y.bmp", "neg_y.bmp", "pos_z.bmp", "neg_z.bmp", "neg_x.bmp", "pos_x.bmp"; null where one was not made.
    Mesh* face(int i) const { return faces_[std::size_t(i)].get(); }
    void buildSkyBoxFaces();

    float size = 10000.0f;

private:
    void drawFaces(Renderer* renderer, const Matrix& world);

    std::array<std::unique_ptr<Mesh>, FACES> faces_;
};

} // namespace vx
