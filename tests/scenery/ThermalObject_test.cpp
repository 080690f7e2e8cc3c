// The thermal tubes: one per thermal the scene is given, never saved, shown
// only while the scene's thermals are shown, never in reflections or
// environment maps.

#include "SceneryFixture.h"

#include "scenery/ThermalObject.h"

namespace vx::test {
namespace {

// Puts one thermal into a scene and follows the tube object made for it, first its flags and mesh,
// then whether it reaches the screen. The helper attaches the tubes before adding the thermal and
// takes the scene's last object as the tube, so a null result fails the test before it is used.
// Drawing is judged by counting reddish pixels after a render.
class ThermalTubes : public SceneryTest {
protected:
    ThermalObject* addTube()
    {
        attachThermalTubes(*scene);
        ThermalRecord t;
        t.bottomX = 0, t.bottomY = 0, t.bottomZ = 60;
        t.topX = 0, t.topY = 200, t.topZ = 60;
        t.bottomRadius = 15, t.topRadius = 25;
        scene->addThermal(t);
        return scene->objects.empty() ? nullptr : dynamic_cast<ThermalObject*>(scene->objects.back());
    }

    int tubePixels() const
    {
        // Red must lead both other channels by more than 20: (120, 90, 95) counts, (120, 105, 90)
        // does not.
        return count([](std::uint32_t c) { return red(c) > blue(c) + 20 && red(c) > green(c) + 20; });
    }
};

TEST_F(ThermalTubes, EveryThermalGetsAnUnsavedTube)
{
    ThermalObject* tube = addTube();
    ASSERT_NE(tube, nullptr);
    EXPECT_EQ(tube->objectType, THERMAL_OBJECT);
    EXPECT_EQ(tube->savedInScene, 0);
    EXPECT_EQ(tube->isCollidable, 0);
    EXPECT_EQ(tube->alphaBlend, 1);
    EXPECT_EQ(tube->twoSided, 1);
    ASSERT_NE(tube->model, nullptr);
    EXPECT_EQ(tube->model->vertexCount(), 100);
    EXPECT_EQ(tube->model->faceCount() * 3, 294);
    std::ostringstream out;
    tube->writeSceneObject(out);
    EXPECT_TRUE(out.str().empty());
}

TEST_F(ThermalTubes, DrawnOnlyWhileThermalsAreShownAndNeverReflected)
{
    ThermalObject* tube = addTube();
    ASSERT_NE(tube, nullptr);
    const Vector3 eye{0, 50, -60};
    const Vector3 at{0, 50, 60};
    render(eye, at);
    EXPECT_FALSE(tube->frustumVisible);
    EXPECT_EQ(tubePixels(), 0);

    scene->thermalsShown = 1;
    render(eye, at);
    EXPECT_TRUE(tube->frustumVisible);
    EXPECT_GT(tubePixels(), 1000);

    // The thermals are still shown here, so the empty picture comes from the environment pass
    // alone.
    scene->inEnvironmentPass = 1;
    render(eye, at);
    EXPECT_EQ(tubePixels(), 0);
    scene->inEnvironmentPass = 0;

    // Set beforehand, so the zero below proves that the cull cleared it.
    tube->reflectionVisible = 1;
    tube->cullForReflection(renderer, Matrix::identity(), Plane{0, 1, 0, 0});
    EXPECT_EQ(tube->reflectionVisible, 0);
}

} // namespace
} // namespace vx::test
