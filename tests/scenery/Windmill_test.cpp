// The windmill: its rotor model and object, the rotor turning by the ROT
// speed and wrapping its angle to one turn, and the turned rotor on screen.

#include "SceneryFixture.h"

#include "scenery/Windmill.h"
#include "world/CollisionModel.h"

namespace vx::test {
namespace {

struct RotorNameCase {
    std::optional<std::string> tower;
    std::string rotor;
};

TEST(WindmillRotorName, LastTwoCharactersBecomeTwoX)
{
    const RotorNameCase cases[] = {{"tower.x", "tower2.x"}, {"mill.x", "mill2.x"}, {"ab", "2.x"}, {"x", ""},
                                   {"", ""},                {std::nullopt, ""}};
    for (const RotorNameCase& c : cases)
        EXPECT_EQ(Windmill::rotorModelName(c.tower), c.rotor) << c.tower.value_or("(none)");
}

class WindmillTest : public SceneryTest {
protected:
    void SetUp() override
    {
        SceneryTest::SetUp();
        if (HasFatalFailure())
            return;
        writeBoxModel("tower.x", {-1, -20, 0.5f}, {1, 0, 2.5f}, {0.3f, 0.3f, 0.3f, 1});
        // One blade along x in front of the hub.
        writeBoxModel("tower2.x", {-6, -0.4f, -0.5f}, {6, 0.4f, 0}, {1, 0.1f, 0.1f, 1});
    }

    Windmill* mill(const std::string& model, const std::string& rot)
    {
        return read(new Windmill, "ALPHA 0 0 " + model + " POS 0 30 40 OR 0 0 0 SC 1 1 1 TER 0 0 MISC 0 0 " + rot);
    }
};

TEST_F(WindmillTest, RotorIsASeparateUnsavedObjectOfTheScene)
{
    Windmill* windmill = mill("tower.x", "ROT 0 0 1 31.4159");
    ASSERT_NE(windmill, nullptr);
    ASSERT_NE(windmill->rotor, nullptr);
    ASSERT_EQ(scene->objects.size(), 2u);
    EXPECT_EQ(scene->objects[0], windmill->rotor) << "the rotor is added while the block is read";
    EXPECT_EQ(windmill->rotor->savedInScene, 0);
    EXPECT_FALSE(windmill->rotor->modelFileName);
    EXPECT_NE(windmill->rotor->collisionModel, nullptr);
    EXPECT_EQ(windmill->rotor->position, windmill->position);
    std::ostringstream out;
    windmill->rotor->writeSceneObject(out);
    EXPECT_TRUE(out.str().empty());
    windmill->writeSceneObject(out);
    EXPECT_NE(out.str().find("tower.x"), std::string::npos);
    EXPECT_NE(out.str().find("ROT 0 0 1 31.4159"), std::string::npos);

    // No rotor for a name too short to carry one, for "NULL" or a rotor model that does not load.
    for (const char* model : {"x", "NULL", "nothing.x"}) {
        Windmill* bare = mill(model, "ROT 0 0 1 1");
        ASSERT_NE(bare, nullptr) << model;
        EXPECT_EQ(bare->rotor, nullptr) << model;
        bare->animateObject(0.1f);
    }
    EXPECT_EQ(read(new Windmill, "ALPHA 0 0 tower.x POS 0 30 40 OR 0 0 0 SC 1 1 1 TER 0 0 MISC 0 0 ROT 0 0 1"),
              nullptr);
}

TEST_F(WindmillTest, DefaultSpeedTurnsFiveTimesASecondAndTheAngleStaysWithinOneTurn)
{
    Windmill* windmill = mill("tower.x", "ROT 0 0 1 31.4159");
    ASSERT_NE(windmill, nullptr);
    windmill->animateObject(0.05f);
    EXPECT_NEAR(windmill->angle, PI / 2, 1e-4f);
    const Matrix expected = matrixMultiply(matrixRotationZ(PI / 2), windmill->worldMatrix);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(windmill->rotor->worldMatrix.m[r][c], expected.m[r][c], 1e-4f);
    EXPECT_NEAR(windmill->rotor->collisionModel->currentTransform().m[0][1], 1.0f, 1e-4f);
    for (int i = 0; i < 1000; ++i)
        windmill->animateObject(0.37f);
    EXPECT_GE(windmill->angle, 0.0f);
    EXPECT_LT(windmill->angle, 2 * PI);

    // A zero axis turns nothing.
    Windmill* still = mill("tower.x", "ROT 0 0 0 5");
    ASSERT_NE(still, nullptr);
    still->animateObject(1);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_TRUE(std::isfinite(still->rotor->worldMatrix.m[r][c]));
    EXPECT_EQ(still->rotor->worldMatrix.m[0][0], still->worldMatrix.m[0][0]);
}

// The blade lies across the hub; a quarter turn stands it up over the hub.
TEST_F(WindmillTest, RotorTurnsOnScreenByTheScenesSpeed)
{
    Windmill* windmill = mill("tower.x", "ROT 0 0 1 1.5707964");
    ASSERT_NE(windmill, nullptr);
    const Vector3 eye{0, 30, 20};
    const Vector3 hub{0, 30, 40};
    const auto redAt = [&](int x, int y) { return red(pixel(x, y)) > 0x80 && green(pixel(x, y)) < 0x60; };
    // 4 m from the hub at 20 m: 4 / 20 / tan(22.5 degrees) of half the height.
    const int offset = int(4.0f / 20.0f / std::tan(PI / 8) * (H / 2));
    render(eye, hub);
    EXPECT_TRUE(redAt(W / 2 + offset, H / 2));
    EXPECT_FALSE(redAt(W / 2, H / 2 - offset));
    scene->animateObjects(1.0f);
    render(eye, hub);
    EXPECT_FALSE(redAt(W / 2 + offset, H / 2));
    EXPECT_TRUE(redAt(W / 2, H / 2 - offset));
}

} // namespace
} // namespace vx::test
