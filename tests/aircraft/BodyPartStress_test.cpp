// Body part stress: the break-off threshold, joint feedback, the
// indestructible setting, water drag and which parts may collide.
#include <gtest/gtest.h>

#include "ModelFixture.h"
#include "host/LoopbackMixer.h"
#include "platform/LoopbackSound.h"
#include "platform/Sound3D.h"
#include "platform/SoundDevice.h"
#include "platform/WaveBuilder.h"
#include "world/SceneBase.h"
#include "aircraft/BodyPart.h"
#include "aircraft/FlyingModel.h"

namespace vx {
namespace {

using test::ModelFileWriter;
using test::PartSpec;

class StressTest : public test::ModelFolderTest {
protected:
    void SetUp() override
    {
        ModelFolderTest::SetUp();
        ModelFileWriter w;
        PartSpec main;
        PartSpec wing;
        wing.name = "wing";
        wing.jointType = 4;
        w.parts = {main, wing, wing};
        writeModel("m", w);
        model = std::make_unique<FlyingModel>();
        ASSERT_EQ(model->loadModelFile("m", nullptr, nullptr), 0);
        model->resetModel();
    }
    void TearDown() override
    {
        model.reset();
        ModelFolderTest::TearDown();
    }

    std::unique_ptr<FlyingModel> model;
};

TEST_F(StressTest, BreakOffThresholdOfTheAerodynamicLoad)
{
    // 4000 / (20 x 1.1) = 181.8 N of aerodynamic force in one step.
    struct Case {
        float maxForce;
        Vector3 load;
        bool breaks;
    };
    const Case cases[] = {
        {4000, {0, 181, 0}, false},
        {4000, {0, 183, 0}, true},
        {4000, {-100, 0, -150}, false}, // length 180.3
        {4000, {-110, 0, -150}, true},  // length 186.0
        {4000, {0, 0, 0}, false},
        {-1, {0, 0, 0}, true}, // a negative limit breaks at the first check
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxForce << " " << c.load.x << " " << c.load.y << " " << c.load.z);
        model->resetModel();
        model->takeWarning();
        BodyPart* wing = model->getPart(1);
        wing->maxForce = c.maxForce;
        // Through the force helper, as every part adds its aerodynamic load.
        wing->addLocalForceAtLocalPos(c.load * 0.5f, {0, 0, 0});
        wing->addLocalForceAtLocalPos(c.load * 0.5f, {1, 0, 0});
        model->checkPartStresses();
        EXPECT_EQ(wing->detached != 0, c.breaks);
        EXPECT_EQ(model->partsDetached, c.breaks);
        EXPECT_EQ(model->state, c.breaks ? MODEL_CRASHED : MODEL_INTACT);
        EXPECT_EQ(model->takeWarning().level, c.breaks ? WARN_DESTROYED : WARN_NONE);
        EXPECT_EQ(wing->forceSum, Vector3());
        EXPECT_EQ(model->getPart(2)->detached, 0);
    }
}

TEST_F(StressTest, JointFeedbackCountsOnceWithTheSafetyFactor)
{
    BodyPart* wing = model->getPart(1);
    const dBodyID other = model->getPart(2)->bodyId;
    // A joint observed through the wing's record; the values stand for what
    // the world step writes into it.
    dJointGroupID group = dJointGroupCreate(0);
    dJointID joint = dJointCreateFixed(physicsWorld, group);
    dJointAttach(joint, wing->bodyId, other);
    dJointSetFixed(joint);
    wing->addJointFeedback(joint, 1);
    EXPECT_EQ(wing->feedbackCount, 1);
    wing->feedbackRecords[0].f1[1] = 3000;
    wing->maxForce = 3350; // 3300 holds
    model->checkPartStresses();
    EXPECT_EQ(wing->detached, 0);
    EXPECT_EQ(wing->feedbackCount, 0);
    wing->addJointFeedback(joint, 2);
    wing->feedbackRecords[0].f2[0] = 3000;
    wing->feedbackRecords[0].f1[1] = 0;
    wing->maxForce = 3250;
    wing->maxTorque = 1e9f;
    wing->feedbackRecords[0].t2[2] = 0;
    model->checkPartStresses();
    EXPECT_EQ(wing->detached, 1); // 3300 > 3250
    // Twelve records at most; the rest are not observed.
    BodyPart* part = model->getPart(2);
    for (int i = 0; i < 20; ++i)
        part->addJointFeedback(joint, 1);
    EXPECT_EQ(part->feedbackCount, BodyPart::MAX_FEEDBACK);
    dJointGroupDestroy(group);
}

TEST_F(StressTest, IndestructibleFlightKeepsNoLoadForLater)
{
    BodyPart* wing = model->getPart(1);
    model->indestructible = true;
    for (int s = 0; s < 100; ++s) {
        wing->addLocalForceAtLocalPos({0, 100, 0}, {0, 0, 0});
        model->checkPartStresses();
    }
    EXPECT_EQ(wing->detached, 0);
    // Switched off mid-flight: the next check sees only the next step's load.
    model->indestructible = false;
    wing->addLocalForceAtLocalPos({0, 100, 0}, {0, 0, 0});
    model->checkPartStresses();
    EXPECT_EQ(wing->detached, 0);
    EXPECT_EQ(model->state, MODEL_INTACT);
}

TEST_F(StressTest, BreakingOffPlaysTheBreakSoundWhereThePartIs)
{
    SoundDevice soundDevice(nullptr);
    VX_REQUIRE_LOOPBACK_SOUND(soundDevice);
    std::filesystem::create_directories(root / "sounds");
    const std::vector<uint8_t> wave =
        test::WaveBuilder().format(1, 22050, 16).chunk("data", test::sineBytes(22050, 22050)).bytes();
    std::ofstream(root / "sounds" / "breakage.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(wave.data()), std::streamsize(wave.size()));
    SceneBase scene(0, SceneSetup());
    scene.soundDevice = &soundDevice;
    scene.loadEffectSounds();
    ASSERT_EQ(scene.breakSoundIndex, 3);
    Sound3D* breakSound = scene.soundSources[3]->sound.get();
    ASSERT_NE(breakSound, nullptr);
    for (int i = 0; i < 3; ++i)
        model->getPart(i)->scene = &scene;

    BodyPart* wing = model->getPart(1);
    dBodySetPosition(wing->bodyId, 10, 0, 0);
    model->detachPart(1);
    EXPECT_TRUE(breakSound->isPlaying());
    const test::Levels l = test::settledLevels(*soundDevice.audioDevice());
    EXPECT_GT(l.right, 2.0 * l.left) << "heard where the wing broke off, at +x";

    breakSound->stopPlaying();
    model->detachPart(1);
    EXPECT_FALSE(breakSound->isPlaying()) << "a part already off makes no second sound";
    for (int i = 0; i < 3; ++i)
        model->getPart(i)->scene = nullptr;
}

TEST_F(StressTest, CollisionFilterTruthTable)
{
    BodyPart* main = model->getPart(0);
    BodyPart* wing = model->getPart(1);
    BodyPart* flap = model->getPart(2);
    FlyingModel stranger;
    auto foreign = std::make_unique<BodyPart>();
    foreign->owner = &stranger;
    dBodyEnable(foreign->bodyId);
    BodyPart loose; // a BODY object of the scene
    WorldObject scenery;

    // Anything that is not a body part is always tested.
    EXPECT_TRUE(wing->canCollideWith(&scenery));
    EXPECT_TRUE(wing->canCollideWith(nullptr));
    // Parts of one rigid assembly never meet.
    EXPECT_FALSE(wing->canCollideWith(main));
    EXPECT_FALSE(wing->canCollideWith(flap));
    // Another aircraft's part, and a loose scene body, are met.
    EXPECT_TRUE(wing->canCollideWith(foreign.get()));
    dBodyEnable(loose.bodyId);
    EXPECT_TRUE(wing->canCollideWith(&loose));
    EXPECT_TRUE(loose.canCollideWith(wing));

    // A broken-off part meets the aircraft it came from, both ways.
    model->detachPart(1);
    EXPECT_TRUE(wing->canCollideWith(main));
    EXPECT_TRUE(main->canCollideWith(wing));
    EXPECT_TRUE(flap->canCollideWith(wing));
    // Two sleeping bodies are not tested.
    model->disableBodies();
    dBodyDisable(loose.bodyId);
    EXPECT_FALSE(wing->canCollideWith(main));
    EXPECT_FALSE(loose.canCollideWith(wing));
    dBodyEnable(loose.bodyId);
    EXPECT_TRUE(loose.canCollideWith(wing));
}

TEST_F(StressTest, WaterDragAtTheContactPoint)
{
    BodyPart* main = model->getPart(0);
    model->placeAt({0, 0, 0});
    model->resetModel();
    main->setBodyLinearVelocity({0, 0, 5});
    main->updateVelocities();
    const dBodyID body = main->bodyId;
    const auto force = [&] {
        const dReal* f = dBodyGetForce(body);
        return Vector3(float(f[0]), float(f[1]), float(f[2]));
    };
    // Depth 0: no drag, no lift.
    main->applyContactDrag(0, main->getBodyPosition(), 1);
    EXPECT_EQ(force(), Vector3());
    EXPECT_EQ(main->forceSum, Vector3());
    // No contacts: nothing.
    main->applyContactDrag(0.1f, main->getBodyPosition(), 0);
    EXPECT_EQ(force(), Vector3());
    // k = 2 m s^2 d, against the motion, split over the contacts, plus 0.12 k upwards.
    main->applyContactDrag(0.1f, main->getBodyPosition(), 2);
    const float k = 2 * main->mass * 25 * 0.1f;
    EXPECT_NEAR(force().z, -k / 2, 1e-3f);
    EXPECT_NEAR(force().y, 0.12f * k, 1e-3f);
}

} // namespace
} // namespace vx
