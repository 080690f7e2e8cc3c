// Emitters and their particles stepped by a scene with a scripted step time:
// emission periods, the cap on one step's particles, lifetime, size, fading,
// the emission cone, wind drift, the camera facing, the scene block, and the
// billboards drawn on a real device.
#include "platform/GraphicsFixture.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <vector>

#include "host/math/Math.h"
#include "host/random/Random.h"
#include "platform/Mesh.h"
#include "world/Particle.h"
#include "world/ParticleEmitter.h"
#include "world/SceneBase.h"

namespace vx {
namespace {

// Empty slots in the scene's list are skipped, and the type is checked before the cast because the
// list also holds emitters. The pointers are borrowed: take a fresh list after a step that may end
// a particle's life.
std::vector<Particle*> particlesOf(const SceneBase& scene)
{
    std::vector<Particle*> out;
    for (WorldObject* o : scene.objects) {
        if (o && o->objectType == PART)
            out.push_back(static_cast<Particle*>(o));
    }
    return out;
}

bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class Particles : public ::testing::Test {
protected:
    // A fixed seed repeats the same random draws for each test, whatever ran before it.
    void SetUp() override { seedRandom(1); }

    // A period of 0 gives an emitter that makes particles only when emitParticle is called. The
    // emitter is handed to the scene, and nothing in the fixture deletes it.
    ParticleEmitter* addEmitter(float period)
    {
        auto* e = new ParticleEmitter;
        e->emissionPeriod = period;
        e->scene = &scene;
        EXPECT_TRUE(scene.addObject(e));
        return e;
    }

    SceneBase scene{0, SceneSetup{}};
};

struct EmissionCase {
    const char* name;
    float period;
    std::vector<float> steps;
    bool particleFx;
    int particles;
    // What emissionTimer should hold after the last step: the time not yet turned into particles.
    float timerLeft;
};

class EmissionPeriods : public Particles, public ::testing::WithParamInterface<EmissionCase> {};

TEST_P(EmissionPeriods, EmitOneParticlePerPeriodPassed)
{
    // The timer gathers step time and gives up one period for each particle. With a period of
    // 0.25, a step of 0.6 makes two particles and leaves 0.1.
    const EmissionCase& c = GetParam();
    scene.setup.particleFx = c.particleFx;
    ParticleEmitter* e = addEmitter(c.period);
    // Long lives: nothing dies while the case runs.
    e->setLifeRange(100, 100);
    for (float dt : c.steps)
        scene.stepScene(dt);
    EXPECT_EQ(particlesOf(scene).size(), std::size_t(c.particles));
    EXPECT_NEAR(e->emissionTimer, c.timerLeft, 1e-5f);
}

// A particle is due only once the timer exceeds the period, so a timer of exactly 0.25 makes none.
// Five steps of 0.125 show the same rule: the timer reads 0.125, 0.25, then 0.375, which emits and
// leaves 0.125, then 0.25 and 0.375 again, for two particles. These fractions are exact in binary,
// so the equality is real. With effects off the timer still runs down to 0.1, but no particle
// appears.
INSTANTIATE_TEST_SUITE_P(
    Cases, EmissionPeriods,
    ::testing::Values(EmissionCase{"oneLongStep", 0.25f, {0.6f}, true, 2, 0.1f},
                      EmissionCase{"timerExactlyAtThePeriod", 0.25f, {0.25f}, true, 0, 0.25f},
                      EmissionCase{"manySmallSteps", 0.25f, std::vector<float>(5, 0.125f), true, 2, 0.125f},
                      EmissionCase{"onRequestOnly", 0.0f, {5.0f}, true, 0, 0.0f},
                      EmissionCase{"particleEffectsOff", 0.25f, {0.6f}, false, 0, 0.1f}),
    [](const ::testing::TestParamInfo<EmissionCase>& info) { return std::string(info.param.name); });

// A step of 0.01 holds about ten million periods of 1e-9, so without the cap this one step would
// flood the scene.
TEST_F(Particles, AVerySmallPeriodMakesAtMostTheCapInOneStep)
{
    ParticleEmitter* e = addEmitter(1e-9f);
    e->setLifeRange(100, 100);
    scene.stepScene(0.01f);
    EXPECT_EQ(particlesOf(scene).size(), std::size_t(ParticleEmitter::MAX_EMITTED_PER_STEP));
    // The periods beyond the cap are dropped rather than saved up. A backlog kept in the timer
    // would go on emitting at the cap long after a slow step.
    EXPECT_LT(e->emissionTimer, e->emissionPeriod * 1.0001f);
    scene.stepScene(0.01f);
    // The first batch lives 100 seconds and is still there, so two capped steps add up.
    EXPECT_EQ(particlesOf(scene).size(), std::size_t(2 * ParticleEmitter::MAX_EMITTED_PER_STEP));
}

// Steps of 0.25 are exact in binary, so the age meets the life of 1 exactly after four steps and
// passes it on the fifth.
TEST_F(Particles, AParticleGrowsThenLeavesTheSceneAtTheEndOfItsLife)
{
    ParticleEmitter* e = addEmitter(0);
    e->setLifeRange(1, 1);
    e->startSizeMin = e->startSizeMax = 1;
    e->endSizeMin = e->endSizeMax = 3;
    e->emitParticle();
    std::vector<Particle*> made = particlesOf(scene);
    ASSERT_EQ(made.size(), 1u);
    Particle* p = made[0];
    scene.stepScene(0.25f);
    scene.stepScene(0.25f);
    EXPECT_FLOAT_EQ(p->age, 0.5f);
    // Halfway through its life the size is halfway between 1 and 3. The radius equals the size, so
    // its square is 4.
    EXPECT_FLOAT_EQ(p->size, 2.0f);
    EXPECT_FLOAT_EQ(p->boundRadius, 2.0f);
    EXPECT_FLOAT_EQ(p->boundRadiusSq, 4.0f) << "the culling radius follows the size";
    scene.stepScene(0.25f);
    scene.stepScene(0.25f);
    ASSERT_EQ(particlesOf(scene).size(), 1u) << "an age equal to the life is still alive";
    // Counts the whole list, emitter included, so that the drop by one shows that the particle
    // alone left.
    const std::size_t before = scene.objects.size();
    // The age becomes 1.25, beyond the life. The pointer p is not used from here on.
    scene.stepScene(0.25f);
    EXPECT_TRUE(particlesOf(scene).empty());
    EXPECT_EQ(scene.objects.size(), before - 1);
    // particlesOf skips null slots and would hide a hole, so the list itself is searched for one.
    EXPECT_EQ(std::count(scene.objects.begin(), scene.objects.end(), nullptr), 0);
}

TEST_F(Particles, FadingStartsAtTheFadeFractionAndEndsAtTheLife)
{
    Particle p{nullptr};
    p.life = 2;
    // fadeStart is an age and not a fraction: nine tenths of a life of 2 is 1.8.
    p.fadeStart = 0.9f * 2;
    struct Case {
        float age, alpha;
    };
    // Alpha is 1 up to the fade start and then falls in a straight line to 0 at the end of life.
    // At age 1.9 it is (2 - 1.9) / (2 - 1.8) = 0.5, and at 1.95 it is 0.25.
    for (const Case c : {Case{0, 1}, Case{1.0f, 1}, Case{1.8f, 1}, Case{1.9f, 0.5f}, Case{1.95f, 0.25f}, Case{2, 0}}) {
        p.age = c.age;
        EXPECT_NEAR(p.alpha(), c.alpha, 1e-5f) << c.age;
    }
}

TEST_F(Particles, ParticlesFlyWithinTheConeAroundTheDirectionOnBothSides)
{
    ParticleEmitter* e = addEmitter(0);
    // The two angles are in degrees and bound a hollow cone: particles leave between 10 and 30
    // degrees from straight down.
    e->setEmitDirection({0, -1, 0}, 10, 30);
    // The direction is vertical here, so the perpendicular must come out level and of unit length.
    EXPECT_NEAR(e->perpendicular.x, -1, 1e-6f);
    EXPECT_NEAR(e->perpendicular.y, 0, 1e-6f);
    EXPECT_NEAR(e->perpendicular.z, 0, 1e-6f);
    e->setSpeedRange(2, 4);
    for (int i = 0; i < 200; ++i)
        e->emitParticle();
    int east = 0, west = 0;
    for (const Particle* p : particlesOf(scene)) {
        const float speed = vector3Length(p->velocity);
        EXPECT_GE(speed, 2 - 1e-4f);
        EXPECT_LE(speed, 4 + 1e-4f);
        // The direction is straight down, so -velocity.y / speed is the cosine of the angle to it.
        // Rounding can push that slightly past 1, where acos gives NaN, hence the clamp. The speed
        // is at least 2, so the division is sound.
        const float angle = std::acos(std::clamp(-p->velocity.y / speed, -1.0f, 1.0f)) * 180 / PI;
        EXPECT_GE(angle, 10 - 1e-2f);
        EXPECT_LE(angle, 30 + 1e-2f);
        (p->velocity.x > 0 ? east : west)++;
    }
    // An even spread would put about 100 of the 200 on each side. Asking for more than 40 leaves
    // room for chance but fails if the cone is swept on one side only.
    EXPECT_GT(east, 40);
    EXPECT_GT(west, 40);
}

TEST_F(Particles, GravityWindAndDampingMoveAParticle)
{
    ParticleEmitter* e = addEmitter(0);
    // Starting at rest leaves gravity, wind and damping as the only sources of motion.
    e->setSpeedRange(0, 0);
    e->gravity = {0, -10, 0};
    e->damping = 0.5f;
    e->wind = 1;
    e->setLifeRange(10, 10);
    scene.windField.strength = 5;
    // The field points along +z, yet the particle is expected to gain speed along -z.
    scene.windField.direction = {0, 0, 1};
    e->emitParticle();
    Particle* p = particlesOf(scene).at(0);
    scene.stepScene(0.1f);
    // (0, -1, -0.1) after gravity and wind, halved by the damping.
    EXPECT_NEAR(p->velocity.y, -0.5f, 1e-5f);
    EXPECT_NEAR(p->velocity.z, -0.05f, 1e-5f);
    // The position moves by the damped velocity: -0.5 * 0.1 = -0.05. Using the speed from before
    // the damping would give -0.1.
    EXPECT_NEAR(p->boundCentre.y, -0.05f, 1e-5f);
}

// With the particle right above the eye, the line to the camera is parallel to the vertical, so no
// sideways axis can be derived from the two. The earlier axes have to stay, not turn into NaN.
TEST_F(Particles, AParticleStraightAboveTheCameraKeepsItsLastFacing)
{
    Particle p{nullptr};
    p.scene = &scene;
    p.size = 2;
    scene.cameraEye = {0, 0, 0};
    // A slanting view comes first, to give the particle a well defined facing to keep.
    p.boundCentre = {0, 5, 5};
    p.animateObject(0);
    const Matrix seen = p.worldMatrix;
    p.boundCentre = {0, 10, 0};
    p.animateObject(0);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_TRUE(std::isfinite(p.worldMatrix.m[r][c]));
            EXPECT_FLOAT_EQ(p.worldMatrix.m[r][c], seen.m[r][c]);
        }
    }
    // Row 3 holds the translation, which must still follow the particle although the three axis
    // rows are frozen.
    EXPECT_FLOAT_EQ(p.worldMatrix.m[3][1], 10.0f);
}

// ---------------------------------------------------------------------------
// Scene block

const char* const CHIMNEY = "NULL smoke.tga GRAV 0 0.25 0 POS 10 20 30 DIR 0 1 0 ANG 0 12 SPIN -40 40 VEL 0.4 0.9 "
                            "AGE 5 8 0.4 SCA 0.4 0.7 2.5 4 FREQ 0.3 SLOW 0.4 WIND 1";

TEST_F(Particles, TheBlockReadsBackAsItWasWritten)
{
    ParticleEmitter first;
    std::istringstream in(CHIMNEY);
    ASSERT_TRUE(first.readSceneBlock(in, &scene));
    // The first word names the mesh, and NULL there means none.
    EXPECT_EQ(first.model, nullptr);
    EXPECT_FLOAT_EQ(first.boundCentre.y, 20);
    // Angles are degrees in the block and radians in the emitter: 12 becomes about 0.209.
    EXPECT_NEAR(first.coneMax, 12 * PI / 180, 1e-6f);
    EXPECT_NEAR(first.spinMin, -40 * PI / 180, 1e-6f);
    EXPECT_FLOAT_EQ(first.lifeMax, 8);
    EXPECT_FLOAT_EQ(first.fadeFraction, 0.4f);
    // SCA holds four sizes, the start range and then the end range: 0.4 to 0.7 growing to 2.5 to
    // 4.
    EXPECT_FLOAT_EQ(first.endSizeMax, 4);
    EXPECT_FLOAT_EQ(first.emissionPeriod, 0.3f);
    EXPECT_FLOAT_EQ(first.damping, 0.4f);
    EXPECT_EQ(first.wind, 1);

    std::ostringstream out;
    first.writeSceneBlock(out);
    const std::string written = out.str();
    // rfind with position 0 matches only at the very start, so this is a prefix test. The spaces
    // and tabs are part of the expected text.
    EXPECT_EQ(written.rfind("TYPE PART_EMIT  \tNULL  \tsmoke.tga  \tGRAV 0 0.25 0  \tPOS 10 20 30 \tDIR 0 1 0  \t", 0),
              0u)
        << written;
    // The writer puts the type tag first, but the reader starts after it, so the tag is cut off
    // before reading back.
    std::istringstream back(written.substr(std::string("TYPE PART_EMIT").size()));
    ParticleEmitter second;
    ASSERT_TRUE(second.readSceneBlock(back, &scene));
    // Compared with a tolerance because the angles go from radians to degrees and back, through
    // printed text.
    EXPECT_NEAR(second.coneMax, first.coneMax, 1e-6f);
    EXPECT_NEAR(second.spinMax, first.spinMax, 1e-6f);
    EXPECT_FLOAT_EQ(second.speedMax, first.speedMax);
    EXPECT_FLOAT_EQ(second.startSizeMin, first.startSizeMin);
    EXPECT_EQ(second.textureName, "smoke.tga");
}

struct MalformedCase {
    const char* name;
    std::string block;
};

class MalformedEmitterBlocks : public Particles, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedEmitterBlocks, AreRefused)
{
    ParticleEmitter e;
    std::istringstream in(GetParam().block);
    EXPECT_FALSE(e.readSceneBlock(in, &scene));
}

// Cutting CHIMNEY at 120 characters keeps everything up to the word FREQ and loses its number as
// well as SLOW and WIND. The last case has every keyword but a word where a gravity number
// belongs.
INSTANTIATE_TEST_SUITE_P(Cases, MalformedEmitterBlocks,
                         ::testing::Values(MalformedCase{"empty", ""},
                                           MalformedCase{"noWind", std::string(CHIMNEY).substr(0, 120)},
                                           MalformedCase{"wordForANumber",
                                                         "NULL smoke.tga GRAV 0 up 0 POS 0 0 0 DIR 0 1 0 ANG 0 1 "
                                                         "SPIN 0 0 VEL 1 1 AGE 1 1 1 SCA 1 1 1 1 FREQ 1 SLOW 0 WIND 0"}),
                         [](const ::testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

struct OddValuesCase {
    const char* name;
    std::string block;
};

class OddEmitterValues : public Particles, public ::testing::WithParamInterface<OddValuesCase> {};

// Values a hand-written file may hold: nothing turns into NaN, nothing hangs.
TEST_P(OddEmitterValues, GiveFiniteParticlesInBoundedTime)
{
    auto* e = new ParticleEmitter;
    std::istringstream in(GetParam().block);
    ASSERT_TRUE(e->readSceneBlock(in, &scene));
    e->scene = &scene;
    ASSERT_TRUE(scene.addObject(e));
    EXPECT_TRUE(finite(e->direction));
    // 0.2 seconds in all, which is several periods for the cases with a period of 0.05.
    for (int i = 0; i < 20; ++i)
        scene.stepScene(0.01f);
    // These three are made after the last timed step, so even with a life of 0 there are particles
    // left to examine.
    for (int i = 0; i < 3; ++i)
        e->emitParticle();
    // The eye is right below the emitter, so particles that stay on its vertical axis meet the
    // facing case with no sideways axis. The zero step then refreshes the matrices without ageing
    // anything.
    scene.cameraEye = {0, -50, 0};
    scene.animateObjects(0);
    const std::vector<Particle*> made = particlesOf(scene);
    EXPECT_LE(made.size(), std::size_t(20 * ParticleEmitter::MAX_EMITTED_PER_STEP + 3));
    for (const Particle* p : made) {
        EXPECT_TRUE(finite(p->velocity));
        EXPECT_TRUE(finite(p->boundCentre));
        EXPECT_TRUE(std::isfinite(p->worldMatrix.m[0][0]));
    }
}

// Each case aims at one calculation: a zero direction cannot be normalised, a period of 1e-7 fits
// about 100000 times into a step of 0.01, and a life of 0 makes age over life 0 / 0. In the last
// one a closed cone and zero speed keep the particles on the axis above the eye.
INSTANTIATE_TEST_SUITE_P(
    Cases, OddEmitterValues,
    ::testing::Values(
        OddValuesCase{"noDirection", "NULL smoke.tga GRAV 0 0 0 POS 0 0 0 DIR 0 0 0 ANG 0 30 SPIN 0 0 VEL 1 2 AGE 1 "
                                     "1 0.5 SCA 1 1 1 1 FREQ 0.05 SLOW 0 WIND 0"},
        OddValuesCase{"tinyPeriod", "NULL smoke.tga GRAV 0 0 0 POS 0 0 0 DIR 0 1 0 ANG 0 30 SPIN 0 0 VEL 1 2 AGE 1 1 "
                                    "0.5 SCA 1 1 1 1 FREQ 0.0000001 SLOW 0 WIND 0"},
        OddValuesCase{"zeroLife", "NULL smoke.tga GRAV 0 0 0 POS 0 0 0 DIR 0 1 0 ANG 0 30 SPIN 0 0 VEL 1 2 AGE 0 0 "
                                  "0.9 SCA 1 1 1 1 FREQ 0.05 SLOW 0 WIND 0"},
        OddValuesCase{"straightUpFromBelow", "NULL smoke.tga GRAV 0 0 0 POS 0 0 0 DIR 0 1 0 ANG 0 0 SPIN 0 0 VEL 0 0 "
                                             "AGE 5 5 0.5 SCA 1 1 1 1 FREQ 0.05 SLOW 0 WIND 0"}),
    [](const ::testing::TestParamInfo<OddValuesCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Drawing

class ParticleDrawing : public test::GraphicsFixture {
protected:
    void SetUp() override
    {
        GraphicsFixture::SetUp();
        seedRandom(1);
    }
    void TearDown() override
    {
        // The scene and its billboards are released while the renderer still exists.
        scene.reset();
        GraphicsFixture::TearDown();
    }

    ParticleEmitter* addEmitter(float period)
    {
        auto* e = new ParticleEmitter;
        e->emissionPeriod = period;
        e->scene = scene.get();
        EXPECT_TRUE(scene->addObject(e));
        return e;
    }

    // Held by pointer so that TearDown can end it early; a plain member would last until the
    // fixture is destroyed, after the device is torn down.
    std::unique_ptr<SceneBase> scene = std::make_unique<SceneBase>(0, SceneSetup{});
};

TEST_F(ParticleDrawing, BillboardsFaceTheCameraAndFadeOnARealDevice)
{
    Renderer* renderer = this->renderer.get();
    renderer->setProjectionTransform(matrixPerspectiveFovLH(PI / 4, 1.0f, 0.25f, 100.0f));

    ParticleEmitter* e = addEmitter(0);
    ASSERT_TRUE(e->createBillboard("NULL", renderer));
    SceneBase& scene = *this->scene;
    // No speed, gravity or spin, so the particle stays at (3, 0, 10) and the views from different
    // sides can be compared.
    e->setSpeedRange(0, 0);
    e->gravity = Vector3();
    e->spinMin = e->spinMax = 0;
    e->setLifeRange(1, 1);
    e->fadeFraction = 0.5f;
    e->boundCentre = {3, 0, 10};
    e->emitParticle();
    Particle* p = particlesOf(scene).at(0);

    // Seen from the side: a quad turned to the eye still covers the view's centre.
    const auto drawFrom = [&](const Vector3& eye) {
        // Opaque black, so whatever the low byte of the pixel holds was added by the particle.
        graphics->clearTargetAndDepth(0xFF000000u, 1.0f);
        renderer->beginScene();
        scene.renderScene(renderer, matrixLookAtLH(eye, p->boundCentre, {0, 1, 0}), eye, p->boundCentre,
                          vector3Normalize(p->boundCentre - eye));
        renderer->endScene();
        return pixel(32, 32);
    };
    // Both eyes are 10 away but at right angles, along x and then along z. A quad with a fixed
    // facing would be edge-on in one of them and leave the centre black.
    const std::uint32_t side = drawFrom({-7, 0, 10});
    EXPECT_GT(side & 0xFF, 0xF0u) << std::hex << side;
    const std::uint32_t front = drawFrom({3, 0, 0});
    EXPECT_GT(front & 0xFF, 0xF0u) << std::hex << front;
    // Three quarters through its life, half faded.
    for (int i = 0; i < 3; ++i)
        scene.stepScene(0.25f);
    // The age is 0.75 of a life of 1 and fading starts at 0.5, so alpha is (1 - 0.75) / (1 - 0.5)
    // = 0.5. White at half alpha over black gives about 128 of 255.
    const std::uint32_t faded = drawFrom({3, 0, 0});
    EXPECT_NEAR(double(faded & 0xFF), 128.0, 12.0) << std::hex << faded;
}

} // namespace
} // namespace vx
