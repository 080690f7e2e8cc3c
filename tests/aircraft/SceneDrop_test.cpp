// A body-only aircraft in a real scene over flat ground: it lands, slides to
// a stop, and loses its skid when it hits the ground hard.
#include <gtest/gtest.h>

#include "ModelFixture.h"
#include "aircraft/BodyPart.h"
#include "aircraft/FlyingModel.h"
#include "world/GroundModel.h"
#include "world/ObjectGrid.h"
#include "world/Scene.h"

namespace vx {
namespace {

using test::ModelFileWriter;
using test::PartSpec;

constexpr float SKID_LIMIT = 2000.0f;

class SceneDrop : public test::ModelFolderTest {
protected:
    void SetUp() override
    {
        ModelFolderTest::SetUp();
        ModelFileWriter w;
        PartSpec hull;
        hull.name = "hull";
        hull.mass = 2.0f;
        PartSpec skid;
        skid.name = "skid";
        skid.offset = {0, -0.3f, 0};
        skid.maxForce = SKID_LIMIT;
        skid.jointType = 4;
        w.parts = {hull, skid};
        writeModelText("glider", w.text());
        test::writeBoxMesh((root / "glider" / "hull.x").string(), {-0.5f, -0.2f, -1}, {0.5f, 0.2f, 1});
        test::writeBoxMesh((root / "glider" / "skid.x").string(), {-0.3f, -0.05f, -0.5f}, {0.3f, 0.05f, 0.5f});

        scene = std::make_unique<Scene>(0, SceneSetup{});
        scene->groundModel = std::make_unique<GroundModel>(8, -200, 200, -200, 200);
        scene->groundModel->addTriangle({-200, 0, -200}, {-200, 0, 200}, {200, 0, -200});
        scene->groundModel->addTriangle({200, 0, -200}, {-200, 0, 200}, {200, 0, 200});
        scene->dynamicGrid = std::make_unique<ObjectGrid>(40, 40, -200.0f, -200.0f, 400.0f, 400.0f);
        model = scene->createFlyingModel<FlyingModel>();
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->loadModelFile("glider", nullptr, nullptr), 0);
        model->addToScene(scene.get());
        // The skid is a plain part: keep its own air load small so only the ground can break it.
        model->getPart(1)->area = 0.001f;
        model->getPart(0)->area = 0.001f;
    }

    void TearDown() override
    {
        scene.reset();
        ModelFolderTest::TearDown();
    }

    // Drops the model with its lowest point `height` above the ground.
    void drop(float height, const Vector3& velocity = {})
    {
        model->resetModel();
        model->placeAt({0, 0, 0});
        model->placeAt({0, height - model->lowestPoint(), 0});
        model->setModelVelocity(velocity);
        model->enableBodies();
    }

    // Steps until the skid breaks or the time is up; the lowest point when it broke.
    float stepFor(float seconds, bool* broke = nullptr)
    {
        float brokeAt = 1e6f;
        for (int s = 0; s < static_cast<int>(seconds * 100); ++s) {
            scene->stepScene(0.01f);
            if (model->partsDetached && brokeAt == 1e6f)
                brokeAt = model->getModelPosition().y;
        }
        if (broke)
            *broke = model->partsDetached;
        return brokeAt;
    }

    std::unique_ptr<Scene> scene;
    FlyingModel* model = nullptr;
};

TEST_F(SceneDrop, GentleDropLandsOnTheSkidAndComesToRest)
{
    drop(0.3f);
    bool broke = true;
    stepFor(3.0f, &broke);
    EXPECT_FALSE(broke);
    EXPECT_EQ(model->state, MODEL_INTACT);
    // Resting on the skid: its bottom at the ground, within the contact layer.
    EXPECT_NEAR(model->lowestPoint(), 0.0f, 0.03f);
    EXPECT_NEAR(model->getModelPosition().y, 0.35f, 0.03f);
    EXPECT_LT(vector3Length(model->getModelVelocity()), 0.05f);
    // The skid's body and collision shapes follow the hull.
    const Vector3 skid = model->getPart(1)->getBodyPosition();
    EXPECT_NEAR(skid.y, model->getModelPosition().y - 0.3f, 1e-3f);
}

TEST_F(SceneDrop, SlidesAlongTheGroundToAStop)
{
    drop(0.01f);
    stepFor(1.0f);
    const float startZ = model->getModelPosition().z;
    model->enableBodies();
    // Forward, along the skid: friction at its bottom pitches it less than it can bear.
    model->setModelVelocity({0, 0, 4});
    stepFor(0.1f);
    EXPECT_GT(model->getModelVelocity().z, 0.5f);
    EXPECT_LT(model->getModelVelocity().z, 4.0f);
    stepFor(2.0f);
    const float slid = model->getModelPosition().z - startZ;
    // Friction 1 stops 4 m/s in under a second and a metre.
    EXPECT_GT(slid, 0.4f);
    EXPECT_LT(slid, 1.5f);
    EXPECT_LT(vector3Length(model->getModelVelocity()), 0.05f);
    EXPECT_NEAR(model->lowestPoint(), 0.0f, 0.03f);
    EXPECT_FALSE(model->partsDetached);
}

TEST_F(SceneDrop, HardImpactBreaksTheSkidOff)
{
    drop(1.0f, {0, -20, 0});
    bool broke = false;
    const float brokeAt = stepFor(2.0f, &broke);
    ASSERT_TRUE(broke);
    // It broke on the ground, not in the air.
    EXPECT_LT(brokeAt, 0.6f);
    EXPECT_EQ(model->state, MODEL_CRASHED);
    EXPECT_EQ(model->takeWarning().level, WARN_DESTROYED);
    BodyPart* skid = model->getPart(1);
    EXPECT_EQ(skid->detached, 1);
    // The skid lies on the ground; the hull on the ground or on the skid.
    EXPECT_GT(model->getPart(0)->getBodyPosition().y, 0.15f);
    EXPECT_LT(model->getPart(0)->getBodyPosition().y, 0.35f);
    EXPECT_NEAR(skid->getBodyPosition().y, 0.05f, 0.05f);
}

TEST_F(SceneDrop, TheSameImpactHoldsAStrongerSkidOrAnIndestructibleFlight)
{
    model->getPart(1)->maxForce = 1e6f;
    drop(1.0f, {0, -20, 0});
    bool broke = true;
    stepFor(2.0f, &broke);
    EXPECT_FALSE(broke);
    EXPECT_NEAR(model->lowestPoint(), 0.0f, 0.03f);

    model->getPart(1)->maxForce = SKID_LIMIT;
    model->indestructible = true;
    drop(1.0f, {0, -20, 0});
    stepFor(2.0f, &broke);
    EXPECT_FALSE(broke);
    model->indestructible = false;
    stepFor(0.5f, &broke);
    EXPECT_FALSE(broke);
}

} // namespace
} // namespace vx
