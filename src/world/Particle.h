#pragma once
// One particle of an emitter: a camera-facing quad that ages, grows or
// shrinks from its start to its end size, falls, drifts with the wind, slows
// and fades out over the last part of its life, then leaves the scene.

#include <memory>

#include "world/WorldObject.h"

namespace vx {

class Mesh;

class Particle : public WorldObject {
public:
    explicit Particle(std::shared_ptr<Mesh> mesh);

    void drawModel(Renderer* renderer) override;
    void drawReflected(Renderer* renderer, const Plane& plane) override;
    void stepObject(float dt) override;
    void animateObject(float dt) override;
    bool canCollideWith(WorldObject* other) override;
    void writeSceneBlock(std::ostream& out) override;
    bool readSceneBlock(std::istream& in, SceneBase* scene) override;

    // 1 until the fade starts, then down to 0 at the end of the life.
    float alpha() const;

    float age = 0;
    float life = 1;
    float fadeStart = 0.9f;
    float size = 1;
    float startSize = 1;
    float endSize = 1;
    float spin = 0;
    Vector3 velocity;
    Vector3 gravity;
    float damping = 0;
    std::uint8_t wind = 0;

private:
    // The base drawing with z writes, light 0 and the ambient light changed around it.
    void drawFaded(Renderer* renderer, bool reflected, const Plane* plane);

    std::shared_ptr<Mesh> billboard;
    // The last good facing: seen straight up or down there is no other to take.
    Matrix facing = Matrix::identity();
};

} // namespace vx
