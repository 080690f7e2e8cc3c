// The shipped aircraft of the build's content folder, flown by the flight-test
// instrument in still air: each stays inside the figures of its class, so a
// change to the flight model that spoils one of them fails here. The figures
// are those the flighttest tool prints, from the same runs.

#include "aircraft/FlightTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ode/ode.h>

#include "aircraft/EnginePart.h"
#include "aircraft/FlyingModel.h"
#include "aircraft/FuelTankPart.h"
#include "aircraft/RotorPart.h"
#include "host/random/Random.h"

namespace vx {
namespace {

const std::string MODELS = std::string(VOLANTRIX_CONTENT_DIR) + "/models";

constexpr float G = 9.81f;

// Weight of the whole aircraft: part 0 carries its mass.
float weight(FlightTest& test) { return test.model->getPart(0)->mass * G; }

// Thrust along the flight path with the aircraft held still at full throttle,
// after the engine has run up.
float staticThrust(FlightTest& test)
{
    FlyingModel* model = test.model;
    test.launch(100.0f, 0, true);
    test.setChannel(ServoMixer::CHANNEL_THROTTLE, 1.0f);
    const dBodyID body = model->mainBodyId();
    dMatrix3 level;
    dRSetIdentity(level);
    double thrust = 0;
    constexpr int runUp = 300, measured = 100;
    for (int i = 0; i < runUp + measured; ++i) {
        dBodySetRotation(body, level);
        dBodySetPosition(body, 0, 100, 0);
        dBodySetLinearVel(body, 0, 0, 0);
        dBodySetAngularVel(body, 0, 0, 0);
        model->stepJoints(FlightTest::STEP, false);
        model->updateWorldMatrices();
        dBodySetForce(body, 0, 0, 0);
        dBodySetTorque(body, 0, 0, 0);
        model->stepModel(FlightTest::STEP, 0, 0, 0, 1.225f);
        if (i >= runUp)
            thrust += dBodyGetForce(body)[2] / measured;
    }
    dBodySetForce(body, 0, 0, 0);
    dBodySetTorque(body, 0, 0, 0);
    return static_cast<float>(thrust);
}

// Every run starts from the same random numbers, whatever ran before it in the process.
class ShippedAircraft : public ::testing::Test {
protected:
    void SetUp() override { seedRandom(1); }
};

// ---- the class figures

struct ClassRange {
    const char* aircraft;
    const char* figure;
    Figure FlightFigures::*field;
    float low, high;
};

const ClassRange CLASS_RANGES[] = {
    {"Glider", "glide ratio", &FlightFigures::glideRatio, 15, 20},
    {"Glider", "minimum sink", &FlightFigures::minimumSink, 0.35f, 0.5f},
    {"Glider", "stall speed", &FlightFigures::stallSpeed, 5, 7},
    {"Trainer", "stall speed", &FlightFigures::stallSpeed, 8, 10},
    {"Trainer", "level top speed", &FlightFigures::levelTopSpeed, 20, 30},
    {"Trainer", "climb rate", &FlightFigures::climbRate, 3, 8},
    {"Trainer", "dead-stick glide ratio", &FlightFigures::glideRatio, 5, 8},
    {"ParkFlyer", "stall speed", &FlightFigures::stallSpeed, 5, 8},
    {"ParkFlyer", "dead-stick glide ratio", &FlightFigures::glideRatio, 4, 7},
    {"Helicopter", "hover collective", &FlightFigures::hoverCollective, -0.25f, 0.25f},
    {"Helicopter", "hover shaft power (W)", &FlightFigures::hoverShaftPower, 400, 1200},
    {"Helicopter", "climb rate", &FlightFigures::climbRate, 5, 10},
};

class ShippedAircraftFigures : public ShippedAircraft, public ::testing::WithParamInterface<const char*> {};

TEST_P(ShippedAircraftFigures, AreSteadyAndInsideTheirClass)
{
    FlightTest test;
    ASSERT_EQ(test.load(MODELS, GetParam()), 0);
    const FlightFigures f = test.measureAll();
    int checked = 0;
    for (const ClassRange& r : CLASS_RANGES) {
        if (std::string(r.aircraft) != GetParam())
            continue;
        SCOPED_TRACE(r.figure);
        const Figure& figure = f.*r.field;
        EXPECT_TRUE(figure.steady()) << runEndName(figure.end);
        EXPECT_GE(figure.value, r.low);
        EXPECT_LE(figure.value, r.high);
        ++checked;
    }
    EXPECT_GE(checked, 2);
}

INSTANTIATE_TEST_SUITE_P(Models, ShippedAircraftFigures,
                         ::testing::Values("Glider", "Trainer", "ParkFlyer", "Helicopter"));

// ---- what else each class does

TEST_F(ShippedAircraft, EveryModelLoadsWithItsParts)
{
    struct Expected {
        const char* name;
        int parts, engines, kind, category;
    };
    for (const Expected& e : {Expected{"Trainer", 11, 1, 0, 1}, Expected{"Glider", 5, 0, 0, 3},
                              Expected{"ParkFlyer", 11, 1, 0, 1}, Expected{"Helicopter", 8, 1, 3, 2}}) {
        SCOPED_TRACE(e.name);
        FlightTest test;
        ASSERT_EQ(test.load(MODELS, e.name), 0);
        EXPECT_EQ(test.model->numParts, e.parts);
        EXPECT_EQ(test.model->engineCount, e.engines);
        EXPECT_EQ(test.model->modelKind, e.kind);
        EXPECT_EQ(test.model->startCategory, e.category);
        for (int i = 1; i < test.model->numParts; ++i) {
            ASSERT_NE(test.model->getJoint(i), nullptr) << "part " << i;
            EXPECT_EQ(test.model->getPart(i)->rootPart(), test.model->getPart(0)) << "part " << i;
        }
    }
}

TEST_F(ShippedAircraft, GliderWeighsAndTrimsLikeATwoMetreSailplane)
{
    FlightTest test;
    ASSERT_EQ(test.load(MODELS, "Glider"), 0);
    EXPECT_NEAR(weight(test), 1.1f * G, 0.01f);
    // Hands-off from trimmed flight: near 9 m/s, wings level, still flying.
    const GlideRun trimmed = test.glide(60.0f, 0);
    ASSERT_FALSE(trimmed.diverged);
    EXPECT_NEAR(trimmed.airspeed, 9.0f, 1.5f);
    EXPECT_LT(std::fabs(test.roll()), 0.3f);
}

TEST_F(ShippedAircraft, TrainerFliesLikeAHighWingTrainer)
{
    FlightTest test;
    ASSERT_EQ(test.load(MODELS, "Trainer"), 0);
    EXPECT_NEAR(weight(test), 2.3f * G, 0.01f);
    const float thrustToWeight = staticThrust(test) / weight(test);
    EXPECT_GT(thrustToWeight, 0.8f);
    EXPECT_LT(thrustToWeight, 1.25f);

    // Thirty seconds hands-off, gliding and at full power.
    EXPECT_FALSE(test.glide(30.0f, 0).diverged);
    EXPECT_FALSE(test.powered(30.0f, false).diverged);
    EXPECT_TRUE(test.model->engines[0]->running);
}

TEST_F(ShippedAircraft, ParkFlyerFliesForItsBatteryTimeThenGlides)
{
    FlightTest test;
    ASSERT_EQ(test.load(MODELS, "ParkFlyer"), 0);
    FlyingModel* model = test.model;
    const EnginePart* motor = model->engines[0];
    ASSERT_EQ(motor->kind, ENGINE_ELECTRIC);
    const auto* battery = dynamic_cast<FuelTankPart*>(model->getPart(motor->tankIndex));
    ASSERT_NE(battery, nullptr);
    EXPECT_EQ(battery->fuelType, 2);

    // Full throttle hands-off: the motor runs until the battery is flat,
    // which at full throttle is its capacity in seconds.
    test.launch(150.0f, 12.0f, true);
    int poweredSteps = 0;
    const int limit = static_cast<int>((battery->capacity + 60) / FlightTest::STEP);
    for (int i = 0; i < limit && !(battery->isEmpty() && !motor->running); ++i) {
        test.step();
        if (motor->running)
            ++poweredSteps;
        ASSERT_LT(std::fabs(test.roll()), 0.8f) << "at " << i * FlightTest::STEP << " s";
        ASSERT_LT(std::fabs(test.pitch()), 0.8f) << "at " << i * FlightTest::STEP << " s";
    }
    const float poweredSeconds = static_cast<float>(poweredSteps) * FlightTest::STEP;
    EXPECT_GT(poweredSeconds, battery->capacity * 0.9f);
    EXPECT_LT(poweredSeconds, battery->capacity + 30.0f);
    ASSERT_TRUE(battery->isEmpty());
    EXPECT_FALSE(motor->running);

    // Then it glides on, hands-off, sinking gently.
    const float startHeight = test.position().y;
    for (int i = 0; i < 3000; ++i) {
        test.step();
        ASSERT_LT(std::fabs(test.roll()), 0.8f);
        ASSERT_LT(std::fabs(test.pitch()), 0.8f);
    }
    const float sink = (startHeight - test.position().y) / 30.0f;
    EXPECT_GT(sink, 0.2f);
    EXPECT_LT(sink, 3.0f);
    EXPECT_GT(vector3Length(test.velocity()), 7.0f);
}

TEST_F(ShippedAircraft, HelicopterHoversAtMidStickAndHoldsItsHeading)
{
    FlightTest test;
    ASSERT_EQ(test.load(MODELS, "Helicopter"), 0);
    ASSERT_TRUE(test.helicopter());
    test.spinUp();
    // The instrument's hover by collective and cyclic; the tail gyro alone holds the heading.
    const float startHeading = test.heading();
    const HoverRun hover = test.holdHover(30.0f, FlightTest::HOVER_HEIGHT);
    const float headingChange = std::remainder(test.heading() - startHeading, 2 * 3.14159265f);
    EXPECT_TRUE(hover.held);
    EXPECT_NEAR(test.position().y, FlightTest::HOVER_HEIGHT, 0.5f);
    EXPECT_LT(std::fabs(headingChange), 0.1f);
    const RotorPart* rotor = test.mainRotor();
    ASSERT_NE(rotor, nullptr);
    // A 600-size head speed, about 1650 rpm.
    EXPECT_NEAR(rotor->rotorSpeed, 173.0f, 15.0f);
}

} // namespace
} // namespace vx
