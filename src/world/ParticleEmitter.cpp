/*
 * Releases particles into the scene at a set period and stores its settings as one block of scene
 * text. stepObject turns elapsed time into a number of emissions, and each one draws life, sizes,
 * spin, speed and direction at random from the emitter's ranges. The particles share one quad mesh
 * made by createBillboard, which therefore has to run before the first emission. Angles are held
 * in radians and written to and read from the scene in degrees.
 */
#include "world/ParticleEmitter.h"

#include <cmath>
#include <istream>
#include <ostream>

#include "host/math/Math.h"
#include "host/random/Random.h"
#include "platform/Mesh.h"
#include "shell/Globals.h"
#include "world/Particle.h"
#include "world/SceneBase.h"

namespace vx {

namespace {

constexpr float DEGREES = PI / 180.0f;
// The quad's texture coordinates stay a texel in from the edges of a 256 picture.
constexpr float INSET = 1.0f / 256.0f;

// Equal ends give exactly that value, which is how a range is pinned to a constant.
float between(float a, float b) { return a + randomUnit() * (b - a); }

// The label is read and dropped without being compared, so values are recognised by their position
// alone. On failure, part of the array may already be filled.
bool readLabelled(std::istream& in, float* values, int count)
{
    std::string label;
    if (!(in >> label))
        return false;
    for (int i = 0; i < count; ++i) {
        if (!(in >> values[i]))
            return false;
    }
    return true;
}

} // namespace

ParticleEmitter::ParticleEmitter()
{
    objectType = PART_EMIT;
    isDynamic = 1;
    isCollidable = 0;
    receivesShadows = 0;
}

ParticleEmitter::~ParticleEmitter() = default;

// Takes the cone's limits in degrees and stores them in radians. A direction of zero or non-finite
// length becomes straight up.
void ParticleEmitter::setEmitDirection(const Vector3& d, float minimumDegrees, float maximumDegrees)
{
    coneMin = minimumDegrees * DEGREES;
    coneMax = maximumDegrees * DEGREES;
    const float length = vector3Length(d);
    direction = length > 0 && std::isfinite(length) ? d / length : Vector3(0, 1, 0);
    // Either form has a zero dot product with the direction. The first shrinks to nothing when the
    // direction runs along z, so the second takes over there. Straight up, (0, 1, 0), gives (1, 0,
    // 0).
    if (std::fabs(direction.x) > 0.05f || std::fabs(direction.y) > 0.05f)
        perpendicular = Vector3(direction.y, -direction.x, 0);
    else
        perpendicular = Vector3(-direction.z, 0, direction.x);
}

void ParticleEmitter::setLifeRange(float minimum, float maximum)
{
    lifeMin = minimum;
    lifeMax = maximum;
}

void ParticleEmitter::setSpeedRange(float minimum, float maximum)
{
    speedMin = minimum;
    speedMax = maximum;
}

bool ParticleEmitter::createBillboard(const std::string& name, Renderer* renderer_)
{
    textureName = name;
    // Drops only this emitter's share: particles already flying keep the old mesh. If creation
    // fails, billboard stays empty while textureName keeps the new name.
    billboard.reset();
    // The corners run from -1 to 1, so a particle's size is half the side of its quad. The two
    // triangles share the diagonal from corner 0 to corner 2.
    const MeshVertex vertices[4] = {{-1, 1, 0, 0, 0, -1, INSET, INSET},
                                    {1, 1, 0, 0, 0, -1, 1 - INSET, INSET},
                                    {1, -1, 0, 0, 0, -1, 1 - INSET, 1 - INSET},
                                    {-1, -1, 0, 0, 0, -1, INSET, 1 - INSET}};
    const std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    MeshMaterial material;
    material.material.diffuse = {1, 1, 1, 1};
    material.material.ambient = {1, 1, 1, 1};
    material.material.power = 50;
    if (name != "NULL")
        material.textureFileName = name;
    std::unique_ptr<Mesh> mesh;
    if (createMeshFromArrays(mesh, renderer_, vertices, indices, 4, 6, &material, 1) != 0)
        return false;
    billboard = std::move(mesh);
    return true;
}

// Does nothing without a scene or with particle effects switched off in its setup.
void ParticleEmitter::emitParticle()
{
    if (!scene || !scene->setup.particleFx)
        return;
    auto* p = new Particle(billboard);
    p->life = between(lifeMin, lifeMax);
    p->startSize = between(startSizeMin, startSizeMax);
    p->endSize = between(endSizeMin, endSizeMax);
    p->size = p->startSize;
    // The fraction is of this particle's own life: 0.8 of a life of 5 starts the fade at age 4.
    p->fadeStart = fadeFraction * p->life;
    p->spin = between(spinMin, spinMax);
    p->gravity = gravity;
    p->damping = damping;
    p->wind = wind;
    p->scene = scene;

    float angle = between(coneMin, coneMax);
    if (randomValue() & 1)
        angle = -angle;
    // Tilts the direction away from the axis first, then swings the result around the axis by a
    // random part of a full turn. The other order would not work, as turning the direction about
    // itself leaves it unchanged.
    Vector3 d = vector3TransformNormal(direction, matrixRotationAxis(perpendicular, angle));
    d = vector3TransformNormal(d, matrixRotationAxis(direction, between(0, 2 * PI)));
    p->velocity = d * between(speedMin, speedMax);

    // The centre is what stepObject moves; the matrix gets the same position so that it is already
    // in place before the first animateObject.
    p->boundCentre = boundCentre;
    p->worldMatrix.m[3][0] = boundCentre.x;
    p->worldMatrix.m[3][1] = boundCentre.y;
    p->worldMatrix.m[3][2] = boundCentre.z;
    // A refused particle is still owned here and has to be freed.
    if (!scene->addObject(p))
        delete p;
}

void ParticleEmitter::stepObject(float dt)
{
    // Zero, negative and NaN periods switch emission off. The loop below relies on this, since
    // subtracting such a period would never bring the timer down.
    if (!(emissionPeriod > 0))
        return;
    emissionTimer += dt;
    int made = 0;
    // With an empty timer, a period of 0.1 and a step of 0.35, three particles are made and about
    // 0.05 carries over to the next step, provided the cap allows three.
    while (emissionTimer > emissionPeriod && made < MAX_EMITTED_PER_STEP) {
        emissionTimer -= emissionPeriod;
        emitParticle();
        ++made;
    }
    // A backlog the cap left would only grow: keep the part of a period.
    if (made == MAX_EMITTED_PER_STEP)
        emissionTimer = std::fmod(emissionTimer, emissionPeriod);
}

void ParticleEmitter::animateObject(float) {}

// The order of fields is the format: readSceneBlock takes them back in the same sequence, so both
// have to change together.
void ParticleEmitter::writeSceneBlock(std::ostream& out)
{
    if (!savedInScene)
        return;
    // An empty name is written as NULL so that it still fills its place as one word.
    const auto name = [&](const std::string& n) { out << (n.empty() ? std::string("NULL") : n) << "  \t"; };
    out << "TYPE " << objectTypeName(objectType) << "  \t";
    name(modelFileName ? *modelFileName : std::string());
    name(textureName);
    out << "GRAV " << gravity.x << " " << gravity.y << " " << gravity.z << "  \t";
    out << "POS " << position.x << " " << position.y << " " << position.z << " \t";
    out << "DIR " << direction.x << " " << direction.y << " " << direction.z << "  \t";
    out << "ANG " << coneMin / DEGREES << " " << coneMax / DEGREES << " \t";
    out << "SPIN " << spinMin / DEGREES << " " << spinMax / DEGREES << " \t";
    out << "VEL " << speedMin << " " << speedMax << " \t";
    out << "AGE " << lifeMin << " " << lifeMax << " " << fadeFraction << " \t";
    out << "SCA " << startSizeMin << " " << startSizeMax << " " << endSizeMin << " " << endSizeMax << " \t";
    out << "FREQ " << emissionPeriod << " \t";
    out << "SLOW " << damping << " \t";
    out << "WIND " << (wind ? 1 : 0) << " \t";
}

// Expects the stream just past the TYPE keyword, at the model name. All values go into locals
// first, so a block that ends early or holds a malformed number returns false with the emitter
// unchanged.
bool ParticleEmitter::readSceneBlock(std::istream& in, SceneBase* owner)
{
    std::string modelWord, texture;
    if (!(in >> modelWord >> texture))
        return false;
    float grav[3], pos[3], dir[3], ang[2], spinRange[2], vel[2], age[3], sca[4], freq = 0, slow = 0;
    if (!readLabelled(in, grav, 3) || !readLabelled(in, pos, 3) || !readLabelled(in, dir, 3) ||
        !readLabelled(in, ang, 2) || !readLabelled(in, spinRange, 2) || !readLabelled(in, vel, 2) ||
        !readLabelled(in, age, 3) || !readLabelled(in, sca, 4) || !readLabelled(in, &freq, 1) ||
        !readLabelled(in, &slow, 1))
        return false;
    std::string label;
    int windFlag = 0;
    if (!(in >> label >> windFlag))
        return false;

    gravity = Vector3(grav[0], grav[1], grav[2]);
    position = Vector3(pos[0], pos[1], pos[2]);
    spinMin = spinRange[0] * DEGREES;
    spinMax = spinRange[1] * DEGREES;
    setSpeedRange(vel[0], vel[1]);
    setLifeRange(age[0], age[1]);
    fadeFraction = age[2];
    startSizeMin = sca[0], startSizeMax = sca[1], endSizeMin = sca[2], endSizeMax = sca[3];
    emissionPeriod = freq;
    damping = slow;
    wind = windFlag != 0;

    // Takes the angles as read, because the conversion to radians happens inside; the spin range
    // above is converted here instead.
    setEmitDirection(Vector3(dir[0], dir[1], dir[2]), ang[0], ang[1]);
    createBillboard(texture, renderer);
    Mesh* mesh = nullptr;
    if (modelWord != "NULL") {
        // The name is kept even when no owner is given to supply the mesh, so saving the emitter
        // writes it out again.
        modelFileName = modelWord;
        mesh = owner ? owner->getModel(modelWord) : nullptr;
    } else {
        modelFileName.reset();
    }
    WorldObject::setModel(mesh);
    updateTransform();
    // Emitted particles start at boundCentre, so it is set to the emitter's position after the
    // model and transform calls.
    boundCentre = position;
    return true;
}

} // namespace vx
