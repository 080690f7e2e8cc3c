// Bullets fired from a model in a real scene over flat ground: they leave
// the nose at their own speed whatever the model's, carry their own mass into
// what they hit, puff smoke and play the hit sound on the loopback device,
// splash on water, never meet each other, and leave the scene cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "ModelFixture.h"
#include "aircraft/Bullet.h"
#include "aircraft/FlyingModel.h"
#include "host/LoopbackMixer.h"
#include "host/math/Math.h"
#include "platform/LoopbackSound.h"
#include "platform/Mesh.h"
#include "platform/Sound3D.h"
#include "platform/SoundDevice.h"
#include "platform/WaveBuilder.h"
#include "world/GroundModel.h"
#include "world/ObjectGrid.h"
#include "world/Scene.h"
#include "world/CollisionModel.h"
#include "world/WaterObject.h"

namespace vx {
namespace {

using test::ModelFileWriter;
using test::PartSpec;

// Writes a 16-bit wave file of `frames` sine frames. The bytes are built in memory first and go
// out through a binary stream, because a text stream could translate newline bytes and spoil the
// samples.
void writeTone(const std::filesystem::path& file, std::uint32_t frames)
{
    const std::vector<std::uint8_t> bytes = test::WaveBuilder()
                                                .format(1, test::MIX_RATE, 16)
                                                .chunk("data", test::sineBytes(frames, test::MIX_RATE))
                                                .bytes();
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Null entries in the scene's object list are skipped before the type is read.
int countOf(const SceneBase& scene, int type)
{
    return static_cast<int>(std::count_if(scene.objects.begin(), scene.objects.end(),
                                          [type](const WorldObject* o) { return o && o->objectType == type; }));
}

// Returns the bullet that comes first in the object list, or null when there is none. The static
// cast rests on objectType alone. The scene drops a bullet at the step after its hit, so don't use
// the pointer beyond that.
Bullet* firstBullet(const SceneBase& scene)
{
    for (WorldObject* o : scene.objects) {
        if (o && o->objectType == BULLET)
            return static_cast<Bullet*>(o);
    }
    return nullptr;
}

// A water surface over the whole ground at y = 0.5 that floats any collision
// model dipping below it, and counts the splashes asked of it.
struct CountingWater : WaterObject {
    // The plane is y - 0.5 = 0 with its normal up. The rectangle's corners lie about 283 from the
    // centre (200 times the root of 2), so a bounding radius of 300 covers them. The squared
    // radius is stored separately and has to follow the radius.
    CountingWater()
    {
        objectType = WATER_REF;
        isCollidable = 1;
        waterPlane = Plane(0, 1, 0, -0.5f);
        waterRect[0] = waterRect[2] = -200;
        waterRect[1] = waterRect[3] = 200;
        boundCentre = {0, 0.5f, 0};
        boundRadius = 300;
        boundRadiusSq = boundRadius * boundRadius;
    }
    // Tests only the model's centre and adds at most one contact at index `count`, so contacts
    // gathered earlier stay in place. With the surface at 0.5, a centre at y = 0.3 gives a contact
    // at 0.5 with depth 0.2. A centre above the surface returns false and writes nothing.
    bool collectFloatContacts(Vector3* positions, Vector3* normals, float* depths, int& count,
                              CollisionModel* model) override
    {
        const Vector3 c = model->worldCentre();
        if (c.y > level())
            return false;
        positions[count] = {c.x, level(), c.z};
        normals[count] = {0, 1, 0};
        depths[count] = level() - c.y;
        ++count;
        return true;
    }
    // Counts each call but keeps only the latest point and velocity.
    void splash(const Vector3& point, const Vector3& velocity) override
    {
        ++splashes;
        lastPoint = point;
        lastVelocity = velocity;
    }
    int splashes = 0;
    Vector3 lastPoint, lastVelocity;
};

class Bullets : public test::ModelFolderTest {
protected:
    // The base set-up runs first because the files below go into its folder. Everything a scene
    // loads by name, meshes and sounds alike, is on disk before a test calls makeScene. Each tone
    // lasts a tenth of a second.
    void SetUp() override
    {
        ModelFolderTest::SetUp();
        ModelFileWriter w;
        PartSpec hull;
        hull.name = "hull";
        w.parts = {hull};
        writeModelText("gunship", w.text());
        test::writeBoxMesh((root / "gunship" / "hull.x").string(), {-0.5f, -0.2f, -1}, {0.5f, 0.2f, 1});
        test::writeBoxMesh((root / "bulletmesh.x").string(), {-0.02f, -0.02f, -0.05f}, {0.02f, 0.02f, 0.05f});
        test::writeBoxMesh((root / "crate.x").string(), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
        std::filesystem::create_directories(root / "sounds");
        for (const char* effect : {"bulletFire.wav", "bulletHit.wav", "watersplash.wav", "breakage.wav"})
            writeTone(root / "sounds" / effect, test::MIX_RATE / 10);
    }

    // Takes the scene down while the base fixture's set-up still stands, the reverse of the order
    // they were built in. `model` must not be used after the reset.
    void TearDown() override
    {
        scene.reset();
        ModelFolderTest::TearDown();
    }

    // Each test calls this itself, since one of them passes a sound device and the others run
    // without. The device is set before the effect sounds are loaded. A failed ASSERT in here
    // leaves only this function, so the test body would still carry on.
    void makeScene(SoundDevice* sound = nullptr)
    {
        scene = std::make_unique<Scene>(0, SceneSetup{});
        scene->soundDevice = sound;
        scene->loadEffectSounds();
        scene->groundModel = std::make_unique<GroundModel>(8, -200, 200, -200, 200);
        // The two triangles share a diagonal and make one flat square of 400 by 400. Both are
        // wound so that the cross product of their edges from the first corner points up.
        scene->groundModel->addTriangle({-200, 0, -200}, {-200, 0, 200}, {200, 0, -200});
        scene->groundModel->addTriangle({200, 0, -200}, {-200, 0, 200}, {200, 0, 200});
        // Forty cells over 400 units make each cell 10 units wide, and both grids cover the same
        // square as the ground.
        scene->staticGrid = std::make_unique<ObjectGrid>(40, 40, -200.0f, -200.0f, 400.0f, 400.0f);
        scene->dynamicGrid = std::make_unique<ObjectGrid>(40, 40, -200.0f, -200.0f, 400.0f, 400.0f);
        ASSERT_EQ(loadMeshFile(scene->bulletMesh, nullptr, "bulletmesh.x"), 0);
        model = scene->createFlyingModel<FlyingModel>();
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->loadModelFile("gunship", nullptr, nullptr), 0);
        model->placeAt({0, 0, 0});
        model->updateWorldMatrices();
        model->computeModelBounds();
        model->addToScene(scene.get());
        // Held in the air, nose along +z, out of the way of its own bullets.
        hold({0, 5, 0});
    }

    // Sets the model's state once; nothing pins it there during later steps. The reset comes first
    // so that the position and velocity given here stand. No orientation is taken, so a test that
    // turns the model does it after this call and updates the world matrices again.
    void hold(const Vector3& at, const Vector3& velocity = {})
    {
        model->resetModel();
        model->placeAt(at);
        model->setModelVelocity(velocity);
        model->updateWorldMatrices();
        model->enableBodies();
    }

    // A loose crate of `mass` kg resting on nothing at the point (gravity pulls it slowly).
    BodyPart* addCrate(const Vector3& at, float mass)
    {
        auto* crate = new BodyPart;
        crate->scene = scene.get();
        crate->setModel(scene->getModel("crate.x"));
        // The inertia stays at 0.2 about each axis whatever the mass.
        EXPECT_TRUE(crate->setMassAndInertia(mass, {0.2f, 0.2f, 0.2f}));
        crate->setBodyPosition(at);
        crate->updateWorldMatrix();
        crate->updateCollisionShape();
        crate->updateCollisionShape();
        EXPECT_TRUE(scene->addObject(crate));
        // A body the physics library has put to sleep is not moved, so the crate is woken
        // explicitly.
        dBodyEnable(crate->bodyId);
        return crate;
    }

    // Steps are fixed at 0.01 s, in which a bullet at 125 m/s covers 1.25 m. The step limits in
    // the tests follow from this.
    void step(int steps)
    {
        for (int i = 0; i < steps; ++i)
            scene->stepScene(0.01f);
    }

    std::unique_ptr<Scene> scene;
    FlyingModel* model = nullptr;
};

TEST_F(Bullets, LeaveTheNoseAtTheirOwnSpeedWithTheirOwnMass)
{
    makeScene();
    // The aircraft drifts sideways along x while its nose points along z, so any of its speed
    // passed on to the bullet would show in v.x.
    hold({0, 5, 0}, {30, 0, 0});
    const std::size_t before = scene->objects.size();
    model->fireBullet();
    ASSERT_EQ(scene->objects.size(), before + 1);
    Bullet* bullet = firstBullet(*scene);
    ASSERT_NE(bullet, nullptr);
    const Vector3 v = bullet->getBodyLinearVelocity();
    EXPECT_NEAR(v.x, 0, 1e-4f) << "the aircraft's own speed is not added";
    EXPECT_NEAR(v.z, Bullet::SPEED, 1e-3f);
    const BodyPart* main = model->getPart(0);
    // Makes sure the size is a real one, or the distance check below could pass with the bullet
    // starting inside the hull.
    EXPECT_GT(main->shadowSize, 0.5f);
    EXPECT_NEAR(bullet->getBodyPosition().z, main->worldMatrix.m[3][2] + 1.5f * main->shadowSize, 1e-4f);
    dMass m;
    dBodyGetMass(bullet->bodyId, &m);
    EXPECT_NEAR(m.mass, Bullet::BULLET_MASS, 1e-9);
    EXPECT_NEAR(m.I[0], Bullet::BULLET_INERTIA, 1e-9);
    EXPECT_EQ(bullet->material, 1);
    EXPECT_TRUE(bullet->isDynamic && bullet->isCollidable);
    EXPECT_EQ(std::count(scene->bodies.begin(), scene->bodies.end(), bullet), 1);
}

TEST_F(Bullets, NothingIsFiredOnceAPartBrokeOffOrWithoutTheMesh)
{
    makeScene();
    const std::size_t before = scene->objects.size();
    // Each condition is tried alone: the flag is put back before the mesh is taken away, so the
    // second refusal can only come from the missing mesh.
    model->partsDetached = true;
    model->fireBullet();
    EXPECT_EQ(scene->objects.size(), before);
    model->partsDetached = false;
    scene->bulletMesh.reset();
    model->fireBullet();
    EXPECT_EQ(scene->objects.size(), before);
}

TEST_F(Bullets, AHitShovesTheCrateWithTheBulletsMomentumThenTheBulletIsGone)
{
    makeScene();
    const float crateMass = 2.0f;
    BodyPart* crate = addCrate({0, 5, 20}, crateMass);
    model->fireBullet();
    Bullet* bullet = firstBullet(*scene);
    ASSERT_NE(bullet, nullptr);
    int steps = 0;
    // The crate is 20 m ahead at the nose's height, about 16 steps of 1.25 m. The limit of 50 ends
    // the loop if the bullet misses.
    while (!bullet->hit && steps < 50) {
        scene->stepScene(0.01f);
        ++steps;
    }
    ASSERT_TRUE(bullet->hit) << "the bullet reached the crate";
    EXPECT_LT(steps, 25);
    // The hit only marks the bullet; the next step removes it. From here on `bullet` must not be
    // touched.
    step(1);
    EXPECT_EQ(countOf(*scene, BULLET), 0) << "gone at the step after the hit";
    EXPECT_EQ(std::count(scene->bodies.begin(), scene->bodies.end(), nullptr), 0);
    EXPECT_EQ(countOf(*scene, PART), Bullet::PUFFS) << "three puffs of smoke";

    // 0.2 kg at up to 125 m/s into 2 kg: at most (1 + 0.9) x 25 / 2.2 m/s,
    // where the physics library's default 1 kg would give over three times as much.
    const float pushed = crate->getBodyLinearVelocity().z;
    const float momentum = Bullet::BULLET_MASS * Bullet::SPEED;
    // The momentum is 25, and 25 / 2.2 is about 11.4 m/s, so the push has to lie between about 5.7
    // and 22.2 m/s.
    EXPECT_GT(pushed, 0.5f * momentum / (crateMass + Bullet::BULLET_MASS));
    EXPECT_LT(pushed, 1.95f * momentum / (crateMass + Bullet::BULLET_MASS));
}

TEST_F(Bullets, TheHitAndTheShotSoundOnTheLoopbackDevice)
{
    SoundDevice sound(nullptr);
    VX_REQUIRE_LOOPBACK_SOUND(sound);
    makeScene(&sound);
    AudioDevice* mixer = sound.audioDevice();
    ASSERT_NE(scene->soundSources[scene->hitSoundIndex]->sound, nullptr);
    // Silence before the shot is the baseline for the level measured after the hit.
    EXPECT_LT(test::settledLevels(*mixer).both(), 1e-6);

    addCrate({0, 5, 20}, 2.0f);
    model->fireBullet();
    EXPECT_TRUE(scene->soundSources[scene->fireSoundIndex]->sound->isPlaying());
    EXPECT_FALSE(scene->soundSources[scene->hitSoundIndex]->sound->isPlaying());
    // The shot is cut off so that the level measured at the end comes from the hit and not from
    // its remains.
    scene->soundSources[scene->fireSoundIndex]->sound->stopPlaying();
    Bullet* bullet = firstBullet(*scene);
    while (bullet && !bullet->hit)
        scene->stepScene(0.01f);
    EXPECT_TRUE(scene->soundSources[scene->hitSoundIndex]->sound->isPlaying());
    EXPECT_GT(test::settledLevels(*mixer, 2048).both(), 1e-3) << "the hit is heard";
}

TEST_F(Bullets, IntoTheWaterTheySplashWithoutSmokeOrSound)
{
    makeScene();
    auto* water = new CountingWater;
    water->scene = scene.get();
    ASSERT_TRUE(scene->addObject(water));
    // The water is entered in the static grid by its own call, besides being added to the scene's
    // objects.
    scene->staticGrid->addToGrid(water);
    // Nose down at the water.
    model->resetModel();
    model->placeAt({0, 8, 0});
    // A quarter turn about x swings the nose from +z to straight down, which the check on the
    // bullet's y velocity confirms.
    model->setModelOrientation(matrixRotationX(PI / 2));
    model->updateWorldMatrices();
    model->enableBodies();
    model->fireBullet();
    Bullet* bullet = firstBullet(*scene);
    ASSERT_NE(bullet, nullptr);
    EXPECT_LT(bullet->getBodyLinearVelocity().y, -100.0f);
    // From y = 8 to the surface at 0.5 is at most 7.5 m, about six steps, so 20 are plenty.
    for (int i = 0; i < 20 && !bullet->hit; ++i)
        scene->stepScene(0.01f);
    ASSERT_TRUE(bullet->hit);
    // One hit asks for as many splashes as it would have made puffs on solid ground.
    EXPECT_EQ(water->splashes, Bullet::PUFFS);
    EXPECT_LT(water->lastVelocity.y, -20.0f) << "a quarter of the bullet's velocity";
    // A quarter of 125 is 31.25 m/s downwards, just inside this bound.
    EXPECT_GT(water->lastVelocity.y, -32.0f);
    EXPECT_EQ(countOf(*scene, PART), 0) << "no smoke on water";
}

TEST_F(Bullets, NeverMeetEachOther)
{
    makeScene();
    model->fireBullet();
    Bullet* first = firstBullet(*scene);
    ASSERT_NE(first, nullptr);
    // A second one coming straight back at it.
    hold({0, 5, 40});
    model->setModelOrientation(matrixRotationY(PI));
    model->updateWorldMatrices();
    model->fireBullet();
    ASSERT_EQ(countOf(*scene, BULLET), 2);
    EXPECT_FALSE(first->canCollideWith(first));
    // The bullets start less than 40 m apart and close at 2.5 m a step, so they pass within 16
    // steps. After 20 steps each has flown 25 m, and the first has not yet reached the model, now
    // at z = 40.
    step(20);
    for (WorldObject* o : scene->objects) {
        if (o && o->objectType == BULLET) {
            EXPECT_FALSE(static_cast<Bullet*>(o)->hit);
        }
    }
}

TEST_F(Bullets, ManyBulletsLeaveNothingBehind)
{
    makeScene();
    const std::size_t before = scene->objects.size();
    // Nose down at the ground, a burst of bullets each step.
    for (int burst = 0; burst < 40; ++burst) {
        // The bursts move along x from -15 to 12 in steps of 3 and then start over. The hold
        // resets the model each time, so the nose has to be turned down again after it.
        hold({float(burst % 10) * 3 - 15, 3, 0});
        model->setModelOrientation(matrixRotationX(PI / 2));
        model->updateWorldMatrices();
        // All five leave from the same spot within one step, so they overlap at birth and would
        // hit at once if bullets could meet.
        for (int i = 0; i < 5; ++i)
            model->fireBullet();
        step(1);
    }
    // One second is enough for the last bullets to land and their smoke to fade.
    step(100);
    EXPECT_EQ(countOf(*scene, BULLET), 0);
    EXPECT_EQ(countOf(*scene, PART), 0) << "the smoke has died away";
    EXPECT_EQ(scene->objects.size(), before);
}

} // namespace
} // namespace vx
