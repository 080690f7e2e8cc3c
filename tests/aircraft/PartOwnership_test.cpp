// Who deletes an aircraft's parts: the scene once addToScene has handed them
// over, the model before that, in whichever order the two are destroyed.
// Each part must be deleted exactly once (the sanitizer build catches a
// second delete; the counted part shows the first happened, and when).

#include <gtest/gtest.h>

#include <memory>

#include "ModelFixture.h"
#include "aircraft/BodyPart.h"
#include "aircraft/FlightTest.h"
#include "aircraft/FlyingModel.h"
#include "world/Scene.h"

namespace vx {
namespace {

using test::ModelFileWriter;
using test::PartSpec;

class CountedPart : public BodyPart {
public:
    explicit CountedPart(int& deaths) : deaths(deaths) {}
    ~CountedPart() override { ++deaths; }

private:
    int& deaths;
};

class PartOwnership : public test::ModelFolderTest {
protected:
    void SetUp() override
    {
        ModelFolderTest::SetUp();
        ModelFileWriter w;
        PartSpec hull;
        hull.name = "hull";
        PartSpec fin;
        fin.name = "fin";
        fin.offset = {0, 0.3f, -0.8f};
        fin.jointType = 4;
        w.parts = {hull, fin};
        writeModel("glider", w);
        // Claims a third part the file does not hold: both parts are read, then refused.
        w.claimedPartCount = 3;
        writeModel("truncated", w);
    }

    // Loads the glider and adds a counted part to it.
    void loadCounted(FlyingModel& model, int& deaths)
    {
        ASSERT_EQ(model.loadModelFile("glider", nullptr, nullptr), 0);
        ASSERT_EQ(model.addPart(std::make_unique<CountedPart>(deaths)), 0);
        ASSERT_EQ(model.numParts, 3);
    }
};

TEST_F(PartOwnership, EachPartIsDeletedOnceWhateverTheOrder)
{
    struct Case {
        const char* name;
        bool createdByScene, added, sceneFirst;
        // Deletions of the counted part after the first and after the second destruction.
        int afterFirst, afterSecond;
    };
    const Case cases[] = {
        {"scene's aircraft, added", true, true, true, 1, 1},
        {"scene's aircraft, never added", true, false, true, 1, 1},
        {"own model added, scene destroyed first", false, true, true, 1, 1},
        {"own model added, model destroyed first", false, true, false, 0, 1},
        {"own model never added, scene destroyed first", false, false, true, 0, 1},
        {"own model never added, model destroyed first", false, false, false, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int deaths = 0;
        auto scene = std::make_unique<Scene>(0, SceneSetup{});
        std::unique_ptr<FlyingModel> own;
        FlyingModel* model = c.createdByScene ? scene->createFlyingModel<FlyingModel>() : (own = std::make_unique<FlyingModel>()).get();
        ASSERT_NE(model, nullptr);
        loadCounted(*model, deaths);
        if (c.added) {
            model->addToScene(scene.get());
            ASSERT_EQ(scene->objects.size(), 3u);
            for (int i = 0; i < 20; ++i)
                scene->stepScene(0.01f);
        }
        if (c.sceneFirst)
            scene.reset();
        else
            own.reset();
        EXPECT_EQ(deaths, c.afterFirst);
        scene.reset();
        own.reset();
        EXPECT_EQ(deaths, c.afterSecond);
    }
}

TEST_F(PartOwnership, AFailedLoadLeavesNothingForTheSceneOrTheModelToDeleteTwice)
{
    auto scene = std::make_unique<Scene>(0, SceneSetup{});
    FlyingModel* failed = scene->createFlyingModel<FlyingModel>();
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->loadModelFile("truncated", nullptr, nullptr), MODEL_FILE_ERROR);
    EXPECT_EQ(failed->numParts, 0);
    EXPECT_EQ(failed->getPart(0), nullptr);
    // A second aircraft of the same scene loads and flies after the failure.
    int deaths = 0;
    FlyingModel* flying = scene->createFlyingModel<FlyingModel>();
    ASSERT_NE(flying, nullptr);
    loadCounted(*flying, deaths);
    flying->addToScene(scene.get());
    for (int i = 0; i < 20; ++i)
        scene->stepScene(0.01f);
    EXPECT_EQ(scene->objects.size(), 3u);
    scene.reset();
    EXPECT_EQ(deaths, 1);
}

TEST_F(PartOwnership, FlightTestSurvivesAModelThatFailsToLoad)
{
    for (const char* name : {"truncated", "missing"}) {
        SCOPED_TRACE(name);
        FlightTest test;
        EXPECT_NE(test.load(root.string(), name), 0);
        EXPECT_EQ(test.model->numParts, 0);
        // The same instrument then loads a good model into a new scene.
        ASSERT_EQ(test.load(root.string(), "glider"), 0);
        EXPECT_EQ(test.model->numParts, 2);
        test.launch(50.0f, 10.0f, false);
        test.step();
    }
}

} // namespace
} // namespace vx
