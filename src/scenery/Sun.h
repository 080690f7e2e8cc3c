#pragma once
// The SUN scene object: two additive billboards standing at eye + POS (the
// sun is infinitely far: it keeps its direction from the eye), a disc that
// grows into a turning halo while the sun is in view and shrinks back when
// something hides it from the eye.

#include <memory>

#include "world/SceneRender.h"

namespace vx {

class Sun : public SunObject {
public:
    // The fade runs from 0 to 1 in a tenth of a second.
    static constexpr float FADE_RATE = 10.0f;

    // Keeps a reference to the scene's camera eye.
    explicit Sun(const Vector3& eye);
    ~Sun() override;

    void drawModel(Renderer* renderer) override;
    void drawReflected(Renderer* renderer, const Plane& plane) override;
    void animateObject(float dt) override;
    void cullToFrustum(Renderer* renderer) override;
    void cullByDistance(const Vector3& eye) override;
    void writeSceneBlock(std::ostream& out) override;
    bool readSceneBlock(std::istream& in, SceneBase* scene) override;
    void updateOcclusion(WorldObject* const* objects, int count, const Vector3& eye) override;

    bool buildSunBillboards();
    const Matrix& secondBillboard() const { return secondMatrix_; }
    // Where the sun is drawn for the current eye.
    Vector3 drawnCentre() const { return eye_ + position; }

    float discSize = 1000.0f;
    float haloSize = 4000.0f;
    float fade = 1.0f;
    float haloAngle = 0.0f;
    float angularSpeed = 0.0122718f;
    Vector3 colour1{1, 1, 1};
    Vector3 colour2{0, 0, 0};
    std::uint8_t inView = 0;

private:
    bool skipped() const;

    const Vector3& eye_;
    Matrix secondMatrix_ = Matrix::identity();
    std::unique_ptr<Mesh> quad_;
};

} // namespace vx
