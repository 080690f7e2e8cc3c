#pragma once
// A world object that spawns particles: camera-facing textured quads that fly
// off in a cone around a direction, fall under their own gravity, drift with
// the wind, slow down, grow or shrink and fade out. Placed by scene files
// (PART_EMIT) or made in code for engine exhaust, bullet smoke and water
// splashes. With a period above 0 it emits by itself at that period,
// otherwise only when its owner calls emitParticle. Nothing is emitted while
// the scene's particle effects are off.

#include <iosfwd>
#include <memory>
#include <string>

#include "world/WorldObject.h"

namespace vx {

class Mesh;
class Renderer;

class ParticleEmitter : public WorldObject {
public:
    // However small the period, a step makes at most this many particles.
    static constexpr int MAX_EMITTED_PER_STEP = 64;

    ParticleEmitter();
    ~ParticleEmitter() override;

    void stepObject(float dt) override;
    void animateObject(float dt) override;
    void writeSceneBlock(std::ostream& out) override;
    bool readSceneBlock(std::istream& in, SceneBase* scene) override;

    // Angles in degrees. A direction without length emits upwards.
    void setEmitDirection(const Vector3& direction, float minimumDegrees, float maximumDegrees);
    void setLifeRange(float minimum, float maximum);
    void setSpeedRange(float minimum, float maximum);
    // The quad every particle of this emitter draws; without a renderer it has
    // no texture. False when it cannot be made: the particles are then invisible.
    bool createBillboard(const std::string& textureName, Renderer* renderer);
    void emitParticle();

    Vector3 gravity{0, -10, 0};
    Vector3 direction{0, 1, 0};
    Vector3 perpendicular{1, 0, 0};
    float fadeFraction = 0.9f;
    float lifeMin = 1.0f, lifeMax = 1.5f;
    float coneMin = 0, coneMax = 0.7853982f;
    float speedMin = 10, speedMax = 15;
    float spinMin = 0, spinMax = 6.2831855f;
    float startSizeMin = 1, startSizeMax = 1;
    float endSizeMin = 1, endSizeMax = 1;
    float emissionPeriod = 1.0f;
    float damping = 0;
    float emissionTimer = 0;
    std::uint8_t wind = 0;
    // Shared with every particle, so it outlives the emitter while they fly.
    std::shared_ptr<Mesh> billboard;
    std::string textureName;
};

} // namespace vx
