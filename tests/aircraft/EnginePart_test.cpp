/*
 * Drives an engine and its fuel tank on a small aircraft put together by hand, then the exhaust
 * smoke of a model loaded from files into a real scene. Most tests set a throttle position in the
 * model's servo mixer and call stepPart, which draws fuel from the tank named by tankIndex and
 * updates the engine. They then read its speed, the force on part 0 and the model's warning.
 * Reading a warning with takeWarning also clears it, so tests call it beforehand to drop an older
 * one. Part indices follow the order in which parts are added.
 */
#include "aircraft/EnginePart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "ModelFixture.h"
#include "aircraft/FlightFixtures.h"
#include "aircraft/FuelTankPart.h"
#include "host/math/Math.h"
#include "platform/Mesh.h"
#include "world/Particle.h"
#include "world/ParticleEmitter.h"
#include "world/Scene.h"

namespace vx {
namespace {

// Turns rpm into radians per second as rpm * TWO_PI / 60, so 18000 rpm is about 1885.
constexpr float TWO_PI = 6.2831855f;

// Fuselage 0, engine 1 on it, tank 2 on it.
class EngineTest : public PhysicsFixture {
protected:
    // The engine names tank 2 before that tank exists, which holds only because the parts are
    // added in the order fuselage, engine, tank. Adding another part in between would leave the
    // index pointing at the wrong one. The engine is derived at 1 hp and 18000 rpm, the figures
    // the tests below count on.
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        model.modelKind = 0;
        BodyPart* body = addPart(model, std::make_unique<BodyPart>());
        body->setMassAndInertia(1.0f, Vector3(0.1f, 0.1f, 0.1f));
        auto engineBox = std::make_unique<EnginePart>();
        engineBox->parentIndex = 0;
        engineBox->tankIndex = 2;
        engine = addPart(model, std::move(engineBox));
        auto tankBox = std::make_unique<FuelTankPart>();
        tankBox->parentIndex = 0;
        tank = addPart(model, std::move(tankBox));
        engine->deriveEngine(1.0f, 18000.0f);
        dBodyEnable(body->bodyId);
        dBodyEnable(engine->bodyId);
    }

    // Writes the channel's position directly, from -1 for closed to 1 for full, instead of going
    // through a control input.
    void setThrottle(float position) { model.servoMixer.positions[ServoMixer::CHANNEL_THROTTLE] = position; }

    // Owns the parts, which are moved into it; the two pointers below only refer to them.
    FlyingModel model;
    EnginePart* engine = nullptr;
    FuelTankPart* tank = nullptr;
};

TEST_F(EngineTest, PowerCurveTable)
{
    const float wmax = engine->maxOmega;
    const float w = wmax * 0.5f;
    struct Case {
        float omega, factor;
    };
    // Between the curve's points the factor runs in a straight line: a quarter of wmax is halfway
    // to the middle point, so it lies halfway from 0.5 to 0.8, at 0.65. At 1.5 w it is halfway
    // from 0.8 to 0.95. Beyond wmax the 0.8 is divided by 1 plus the excess over 100, so 300 too
    // fast leaves a quarter of it.
    const Case cases[] = {
        {0, 0.5f},
        {engine->idleOmega, 0.5f},
        {0.25f * wmax, 0.5f + 0.3f * 0.5f},
        {w, 0.8f},
        {1.5f * w, 0.875f},
        {wmax, 0.8f},
        {wmax + 100.0f, 0.8f / 2.0f},
        {wmax + 300.0f, 0.8f / 4.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(engine->powerCurveAt(c.omega), c.factor, 1e-4f) << c.omega;
    // Just below the maximum the curve is near c2; at it, c4.
    EXPECT_NEAR(engine->powerCurveAt(wmax - 0.01f), 0.95f, 1e-4f);
}

TEST_F(EngineTest, DerivedValues)
{
    // One horsepower is 0.7457 kW.
    EXPECT_NEAR(engine->powerKw, 0.7457f, 1e-6f);
    EXPECT_NEAR(engine->maxOmega, 18000.0f * TWO_PI / 60.0f, 1e-2f);
    EXPECT_NEAR(engine->engineInertia, 0.0005f, 1e-9f);
    model.modelKind = MODEL_KIND_VARIANT;
    engine->deriveEngine(2.0f, 12000.0f);
    // This kind follows another inertia rule: 2 hp gives 0.00032, where kind 0 takes 0.0005 per
    // horsepower and would give 0.001.
    EXPECT_NEAR(engine->engineInertia, 4.0f * 2.0f * 0.00004f, 1e-9f);
}

// A piston engine at full throttle with nothing on its shaft settles at 1.2
// times its top speed; a helicopter's engine at its top speed.
TEST_F(EngineTest, NoLoadSpinUpStopsAtTheGovernedSpeed)
{
    for (int kind : {0, static_cast<int>(MODEL_HELICOPTER)}) {
        model.modelKind = kind;
        // Derived again after each change of kind, since the derived values depend on it.
        engine->deriveEngine(1.0f, 18000.0f);
        engine->engineOmega = 0;
        engine->running = true;
        float highest = 0;
        for (int i = 0; i < 3000; ++i) {
            // Called directly with full throttle, so neither tank nor servo takes part and no load
            // is put on the shaft. The 3000 steps make 30 s.
            engine->updateEngineDynamics(0.01f, 1.0f);
            highest = std::max(highest, engine->engineOmega);
        }
        const float top = kind == MODEL_HELICOPTER ? engine->maxOmega : 1.2f * engine->maxOmega;
        EXPECT_NEAR(engine->engineOmega, top, top * 1e-3f) << kind;
        // The highest speed is checked as well as the last, so overshooting the limit and falling
        // back would fail. The small factor only allows for float rounding.
        EXPECT_LE(highest, top * (1 + 1e-6f)) << kind;
        EXPECT_NEAR(engine->soundPitch, engine->engineOmega / engine->maxOmega, 1e-5f);
    }
}

TEST_F(EngineTest, FreeWheelKeepsTheShaftTurningAfterAStop)
{
    engine->bearing = true;
    engine->running = false;
    engine->engineOmega = 100.0f;
    engine->shaftOmega = 300.0f;
    // Cleared so that only the inertia passed with the load below counts.
    engine->loadInertia = 0;
    const float loadInertia = 0.01f;
    const float load = -0.5f;
    engine->addShaftLoad(load, 0.01f, loadInertia);
    engine->updateEngineDynamics(0.01f, 0.0f);
    // Over 0.01 s the shaft loses 0.1 to a fixed slowing of 10 rad/s per second, and 0.5 to the
    // load (-0.5 / 0.01 * 0.01), which leaves 299.4. The stopped engine does not hold it back.
    EXPECT_NEAR(engine->shaftOmega, 300.0f - 10.0f * 0.01f + load / loadInertia * 0.01f, 1e-3f);
    EXPECT_LT(engine->engineOmega, 100.0f);

    // Without the free-wheel engine and shaft turn as one.
    engine->bearing = false;
    engine->addShaftLoad(load, 0.01f, loadInertia);
    engine->updateEngineDynamics(0.01f, 0.0f);
    // The two enter this step far apart, the shaft near 299 and the engine below 100, and must
    // leave it equal.
    EXPECT_FLOAT_EQ(engine->shaftOmega, engine->engineOmega);
}

TEST_F(EngineTest, StartRefusedWhenMovingExceptElectricAndRocket)
{
    for (int kind : {ENGINE_PISTON, ENGINE_FIXED_THROTTLE, ENGINE_TURBINE, ENGINE_ELECTRIC, ENGINE_ROCKET}) {
        // The two speeds lie on either side of the 1.8 m/s limit.
        for (float speed : {1.7f, 1.9f}) {
            // Drops any warning from the previous pass, which would otherwise be taken for this
            // one's.
            model.takeWarning();
            engine->kind = kind;
            engine->running = false;
            dBodySetLinearVel(engine->bodyId, 0, 0, speed);
            engine->startEngine();
            const bool refused = speed > 1.8f && kind != ENGINE_ELECTRIC && kind != ENGINE_ROCKET;
            EXPECT_EQ(engine->running, !refused) << kind << " " << speed;
            EXPECT_EQ(model.takeWarning().level, refused ? WARN_START_REFUSED : WARN_NONE) << kind;
        }
    }
}

TEST_F(EngineTest, ElectricMotorFollowsTheThrottle)
{
    engine->kind = ENGINE_ELECTRIC;
    tank->fuelType = FuelTankPart::FUEL_BATTERY;
    struct Step {
        float position;
        bool running;
    };
    // Throttle (position + 1) / 2 against the 0.1 threshold both ways.
    const Step steps[] = {{-1.0f, false}, {-0.85f, false}, {-0.7f, true}, {0.5f, true},
                          {-0.75f, true}, {-0.85f, false}, {-0.75f, true}};
    for (const Step& s : steps) {
        setThrottle(s.position);
        engine->stepPart(0.01f);
        EXPECT_EQ(engine->running, s.running) << s.position;
    }
    EXPECT_EQ(engine->idleThrottle, 0.0f);
}

TEST_F(EngineTest, EnduranceIsCapacityOverThrottle)
{
    for (float position : {1.0f, 0.0f}) {
        // The pass before ran the tank dry, so each one starts from a full tank.
        tank->refill();
        engine->running = true;
        setThrottle(position);
        // Taken from the engine itself, so the expected time doesn't depend on how a stick
        // position maps to throttle. At throttle 1 a capacity of 6 lasts 6 s, or 600 steps; the
        // tolerance is two steps.
        const float t = engine->throttle();
        int steps = 0;
        while (engine->running && steps < 100000) {
            engine->stepPart(0.01f);
            ++steps;
        }
        EXPECT_FALSE(engine->running);
        EXPECT_NEAR(steps * 0.01f, tank->capacity / t, 0.02f) << t;
        EXPECT_EQ(model.takeWarning().level, WARN_OUT_OF_FUEL);
    }
}

TEST_F(EngineTest, MissingTankStopsTheEngineAndFreezesItsSpeed)
{
    // Part 0 is the fuselage, so the index is valid but leads to no tank. The step stops the
    // engine and leaves its speed exactly as it was, even at full throttle.
    engine->tankIndex = 0;
    engine->running = true;
    engine->engineOmega = 500.0f;
    setThrottle(1.0f);
    engine->stepPart(0.01f);
    EXPECT_FALSE(engine->running);
    EXPECT_FLOAT_EQ(engine->engineOmega, 500.0f);
}

TEST_F(EngineTest, LockedThrottleKeepsRunningThroughTheStopKeyUntilEmpty)
{
    engine->running = true;
    model.servoMixer.lockChannel(ServoMixer::CHANNEL_THROTTLE);
    engine->checkEngineStop();
    EXPECT_TRUE(engine->running);
    // The lock is still on, so this shows that an empty tank overrides it.
    tank->level = 0;
    engine->checkEngineStop();
    EXPECT_FALSE(engine->running);
}

TEST_F(EngineTest, ReadsItsBlockAndRefusesNoPowerOrNoSpeed)
{
    // Builds the text of one engine block, with only top speed, power and idle speed open to
    // change. The reader takes the numbers by position, so their order must match what it expects;
    // top speed and power are each written twice.
    auto block = [](float rpm, float hp, float idle) {
        std::ostringstream out;
        out << bodyBlock("engine", 0) << "engine 1 " << rpm << ' ' << rpm << ' ' << hp << ' ' << hp
            << " 10 1 1 2 " << idle << " 0.5 1 0.1 0.1 1 1 5.9 5.9 3 3\n"
            << "powerCurve 0.5 0.5 0.8 0.8 0.95 0.95 1 1 0.8 0.8\n"
            << "smoke 1 scale 0.1 rate 0.5 age 0.5 damping 0.005 cone 1 vel 10 fade 0.1\n"
            << "pos 0 0 -0.2 dir 0 0 -1\nengIn 0.0005 0.0005\nclutch 0 bearing 1\n";
        return out.str();
    };
    {
        EnginePart part;
        std::istringstream in(block(12000, 2, 3000));
        ASSERT_EQ(part.readPartBlock(in, nullptr, &model), 0);
        // The idle speed comes out as 1000 rpm, about 104.7 rad/s, although the block says 3000,
        // so the written figure is not taken as it stands.
        EXPECT_NEAR(part.idleOmega, 1000.0f * TWO_PI / 60.0f, 1e-3f);
        EXPECT_NEAR(part.maxOmega, 12000.0f * TWO_PI / 60.0f, 1e-2f);
        EXPECT_FLOAT_EQ(part.power, 2.0f);
        EXPECT_EQ(part.tankIndex, 2);
        EXPECT_TRUE(part.bearing);
    }
    // Each case spoils one value: no speed, no power, and a negative speed. Pitch is engine speed
    // over top speed, a ratio that means nothing when the top speed is 0.
    for (auto [rpm, hp] : {std::pair{0.0f, 1.0f}, {18000.0f, 0.0f}, {-5.0f, 1.0f}}) {
        EnginePart part;
        std::istringstream in(block(rpm, hp, 1000));
        EXPECT_EQ(part.readPartBlock(in, nullptr, &model), MODEL_FILE_ERROR) << rpm << " " << hp;
    }
}

// A rocket pushes along its own y axis with its full thrust at any throttle
// and burns its fuel factor per second until the tank runs dry.
TEST_F(EngineTest, RocketPushesAlongItsAxisUntilTheTankIsDry)
{
    engine->kind = ENGINE_ROCKET;
    engine->rocketThrust = 4.0f;
    engine->fuelFactor = 2.0f;
    dMatrix3 r;
    dRFromAxisAndAngle(r, 0, 0, 1, -PI / 2); // the engine's y axis along world x
    dBodySetRotation(engine->bodyId, r);
    engine->running = true;
    // The stick is fully closed, so full thrust here shows that the throttle has no say.
    setThrottle(-1.0f);
    const dBodyID root = model.getPart(0)->bodyId;
    const float mass = static_cast<float>([&] {
        dMass m;
        dBodyGetMass(root, &m);
        return m.mass;
    }());

    engine->stepPart(0.01f);
    // Read before the world is stepped, because the physics library clears a body's forces at the
    // end of each step.
    const dReal* force = dBodyGetForce(root);
    EXPECT_NEAR(force[0], 4.0f, 1e-4f);
    EXPECT_NEAR(force[1], 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(engine->soundPitch, 1.0f);
    dWorldStep(physicsWorld, 0.01);
    EXPECT_NEAR(dBodyGetLinearVel(root)[0], 4.0f / mass * 0.01f, 1e-4f) << "the aircraft moves along the thrust";

    // Starts at 1 for the step already made above. A capacity of 6 burnt at 2 per second lasts 3
    // s, or 300 steps.
    int steps = 1;
    while (engine->running && steps < 1000) {
        engine->stepPart(0.01f);
        ++steps;
    }
    EXPECT_FALSE(engine->running);
    EXPECT_NEAR(steps * 0.01f, tank->capacity / 2.0f, 0.02f);
    EXPECT_EQ(model.takeWarning().level, WARN_OUT_OF_FUEL);
    // No world step has run since the loop's stepPart calls, so the force they added up is still
    // there and has to be cleared first.
    dBodySetForce(root, 0, 0, 0);
    engine->stepPart(0.01f);
    EXPECT_FLOAT_EQ(dBodyGetForce(root)[0], 0.0f) << "a burnt-out rocket pushes no more";
}

// A turbine spools up towards the throttle's share of its top speed over its
// spool time and pushes with five times its thrust times the squared speed.
TEST_F(EngineTest, TurbineSpoolsUpAndDownAndThrustFollowsTheSquaredSpeed)
{
    engine->kind = ENGINE_TURBINE;
    engine->turbineThrust = 2.0f;
    engine->spoolTime = 2.0f;
    // Small enough that the tank lasts through all the phases.
    engine->fuelFactor = 0.01f;
    engine->running = true;
    const dBodyID root = model.getPart(0)->bodyId;
    struct Phase {
        float position, seconds, speed;
    };
    // Full throttle for half the spool time gives half speed, for the whole
    // of it full speed; idle (throttle 0.1) spools down again.
    const Phase phases[] = {{1.0f, 1.0f, 0.5f}, {1.0f, 1.5f, 1.0f}, {-1.0f, 0.5f, 0.75f}, {-1.0f, 3.0f, 0.1f}};
    for (const Phase& p : phases) {
        setThrottle(p.position);
        // Rounded because a float division such as 1.5 / 0.01 may land just below the whole
        // number, and plain truncation would lose a step.
        for (int i = 0; i < static_cast<int>(std::lround(p.seconds / 0.01f)); ++i) {
            // Cleared before each step, so the value checked after the loop is the push of the
            // last step alone.
            dBodySetForce(root, 0, 0, 0);
            engine->stepPart(0.01f);
        }
        EXPECT_NEAR(engine->engineOmega / engine->maxOmega, p.speed, 1e-3f) << p.position << " " << p.seconds;
        EXPECT_NEAR(engine->soundPitch, p.speed, 1e-3f);
        // At half speed this is 5 * 2 * 0.25 = 2.5, and at full speed 10. The engine is not turned
        // here, so its axis is the world's y.
        EXPECT_NEAR(dBodyGetForce(root)[1], 5.0f * 2.0f * p.speed * p.speed, 1e-2f);
    }

    // With the tank dry the turbine runs down from where it is.
    tank->level = 0.0f;
    setThrottle(1.0f);
    dBodySetForce(root, 0, 0, 0);
    const float before = engine->engineOmega;
    engine->stepPart(0.01f);
    EXPECT_FALSE(engine->running);
    EXPECT_LE(engine->engineOmega, before);
}

// The helicopter's kill switch throttles a running engine down to the idle
// demand while the stick stays at full; an aircraft's engine ignores it.
TEST_F(EngineTest, HelicopterKillSwitchRunsTheEngineDownAndBackUp)
{
    // Each kind flies for 8 s in all, longer than a full tank lasts at full throttle.
    tank->unlimitedFuel = true;
    for (int kind : {static_cast<int>(MODEL_HELICOPTER), 0}) {
        model.modelKind = kind;
        engine->resetMotion();
        engine->running = true;
        setThrottle(1.0f);
        // Steps the engine for the given time and returns the speed percentage it ends at; the
        // speed carries over from one call to the next.
        auto fly = [&](float seconds) {
            for (int i = 0; i < static_cast<int>(std::lround(seconds / 0.01f)); ++i)
                engine->stepPart(0.01f);
            return engine->engineSpeedPercent();
        };
        const float full = fly(3.0f);
        EXPECT_GT(full, 99.0f) << kind;
        engine->flipKillSwitch();
        const float killed = fly(2.0f);
        if (kind == MODEL_HELICOPTER)
            EXPECT_LT(killed, 15.0f);
        else
            EXPECT_NEAR(killed, full, 0.1f);
        EXPECT_TRUE(engine->running) << "the switch only throttles down";
        engine->flipKillSwitch();
        EXPECT_NEAR(fly(3.0f), full, 0.1f) << kind;
        // Set once more so that the reset has something to clear.
        engine->flipKillSwitch();
        engine->resetMotion();
        EXPECT_FALSE(engine->killSwitch) << "reset clears the switch";
    }
}

// Under water the engine drowns: destroyed, stopped and off the aircraft;
// a splash on the surface is no harm.
TEST_F(EngineTest, EngineUnderWaterDrowns)
{
    struct Case {
        float depth;
        bool drowned;
    };
    // The limit lies between 0.0001 and 0.001 of depth, and a negative depth is above the water.
    // The drowned case has to stay last, because the checks after the loop need the engine left in
    // that state.
    for (const Case c : {Case{-1.0f, false}, Case{0.0001f, false}, Case{0.001f, true}}) {
        engine->detached = 0;
        engine->running = true;
        model.takeWarning();
        engine->waterDepth = c.depth;
        engine->checkJointStress();
        EXPECT_EQ(engine->running, !c.drowned) << c.depth;
        EXPECT_EQ(engine->detached != 0, c.drowned) << c.depth;
        EXPECT_EQ(model.takeWarning().level, c.drowned ? WARN_DESTROYED : WARN_NONE) << c.depth;
    }
    // A drowned engine drives nothing.
    engine->shaftOmega = 300.0f;
    setThrottle(1.0f);
    engine->stepPart(0.01f);
    // The shaft drops from 300 to 0 within a single step instead of running down.
    EXPECT_EQ(engine->shaftOmega, 0.0f);
    EXPECT_FALSE(engine->running);
}

// Changed power and top speed take effect through a recalculation: the
// governed speed and the inertia follow the new values.
TEST_F(EngineTest, RecalculatedEngineRunsToItsNewTopSpeed)
{
    engine->power = 2.0f;
    engine->maxRpm = 9000.0f;
    EXPECT_NEAR(engine->maxOmega, 18000.0f * TWO_PI / 60.0f, 1e-2f) << "nothing changes before";
    engine->recalculateEngine();
    EXPECT_NEAR(engine->maxOmega, 9000.0f * TWO_PI / 60.0f, 1e-2f);
    EXPECT_NEAR(engine->powerKw, 2.0f * 0.7457f, 1e-5f);
    EXPECT_NEAR(engine->engineInertia, 0.001f, 1e-9f);
    engine->running = true;
    // The run lasts 30 s, far longer than the tank would.
    tank->unlimitedFuel = true;
    setThrottle(1.0f);
    for (int i = 0; i < 3000; ++i)
        engine->stepPart(0.01f);
    // About 1131 rad/s, 1.2 times the new top speed of 942.5.
    EXPECT_NEAR(engine->engineOmega, 1.2f * 9000.0f * TWO_PI / 60.0f, 1.0f);
}

// --- Fuel tank

TEST_F(EngineTest, TankWarningsAndLevels)
{
    // The level is given in percent: half of the capacity of 6 is 3.
    tank->setFillLevel(50.0f);
    EXPECT_FLOAT_EQ(tank->level, 3.0f);
    EXPECT_FLOAT_EQ(tank->percent, 50.0f);

    model.takeWarning();
    // Takes rate times time from the tank and returns true once it is empty. This leaves 0.61,
    // just above the 10 percent mark at 0.6, and the next draw brings it to 0.59.
    EXPECT_FALSE(tank->consumeFuel(1.0f, 2.39f));
    EXPECT_EQ(model.takeWarning().level, WARN_NONE);
    EXPECT_FALSE(tank->consumeFuel(1.0f, 0.02f)); // below 10 percent
    EXPECT_EQ(model.takeWarning().level, WARN_FUEL_LOW);
    EXPECT_FALSE(tank->consumeFuel(1.0f, 0.01f));
    EXPECT_EQ(model.takeWarning().level, WARN_NONE) << "the low warning comes once per fill";
    EXPECT_TRUE(tank->consumeFuel(1.0f, 1.0f));
    EXPECT_EQ(model.takeWarning().level, WARN_OUT_OF_FUEL);
    EXPECT_TRUE(tank->consumeFuel(1.0f, 0.01f));
    EXPECT_TRUE(tank->isEmpty());

    tank->fuelType = FuelTankPart::FUEL_BATTERY;
    tank->refill();
    model.takeWarning();
    // Leaves 3.59 of 6, or 59.8 percent, where a battery already counts as low while fuel would
    // still be far from its 10 percent.
    tank->consumeFuel(1.0f, 2.41f);
    EXPECT_EQ(model.takeWarning().level, WARN_BATTERY_LOW);
}

TEST_F(EngineTest, UnlimitedFuelNeverDrops)
{
    tank->unlimitedFuel = true;
    // This asks for 100 units in all from a tank of 6.
    for (int i = 0; i < 1000; ++i)
        EXPECT_FALSE(tank->consumeFuel(10.0f, 0.01f));
    EXPECT_FLOAT_EQ(tank->level, tank->capacity);
    EXPECT_EQ(model.takeWarning().level, WARN_NONE);
}

TEST_F(EngineTest, BatteryPowerFactor)
{
    tank->fuelType = FuelTankPart::FUEL_BATTERY;
    struct Case {
        float percent, factor;
    };
    // Below 20 percent the factor is the charge divided by 20, so 19.9 gives 0.995 and 10 gives
    // 0.5; from 20 up it stays at 1. Only the percentage is set, as the factor does not follow the
    // level here.
    for (const Case c : {Case{100, 1}, Case{20, 1}, Case{19.9f, 0.995f}, Case{10, 0.5f}, Case{0, 0}}) {
        tank->percent = c.percent;
        EXPECT_NEAR(tank->batteryPowerFactor(), c.factor, 1e-5f) << c.percent;
    }
    tank->fuelType = 1;
    // A battery at 5 percent would give 0.25; any drop in power belongs to batteries alone.
    tank->percent = 5;
    EXPECT_FLOAT_EQ(tank->batteryPowerFactor(), 1.0f);
}

TEST_F(EngineTest, TwoEnginesDrawFromOneTank)
{
    auto secondBox = std::make_unique<EnginePart>();
    secondBox->parentIndex = 0;
    secondBox->tankIndex = 2;
    EnginePart* second = addPart(model, std::move(secondBox));
    second->deriveEngine(1.0f, 18000.0f);
    engine->running = second->running = true;
    setThrottle(1.0f);
    engine->stepPart(0.01f);
    second->stepPart(0.01f);
    // Each engine takes throttle times time, 0.01 apiece, which leaves 5.98.
    EXPECT_NEAR(tank->level, 6.0f - 2 * 0.01f, 1e-5f);
}

// An engine whose model file turns smoke on puffs it from the exhaust while
// it runs: sizes and life at full throttle from the file, out of the exhaust
// backwards, and the puffs outlive the aircraft that made them.
class EngineSmoke : public test::ModelFolderTest {
protected:
    // The engine finds its tank through linkedIndex 2, the tank's place in the parts list, so the
    // order of that list matters. The model is written before the scene is made and loads it by
    // name.
    void SetUp() override
    {
        ModelFolderTest::SetUp();
        test::ModelFileWriter w;
        test::PartSpec hull, engine, tank;
        hull.name = "hull";
        engine.type = PART_ENGINE;
        engine.name = "engine";
        engine.jointType = 1;
        engine.linkedIndex = 2;
        engine.smoke = true;
        engine.inputs = {{ServoMixer::CHANNEL_THROTTLE, 1}};
        tank.type = PART_FUEL_TANK;
        tank.name = "tank";
        tank.jointType = 1;
        w.parts = {hull, engine, tank};
        writeModel("smoker", w);
        scene = std::make_unique<Scene>(0, SceneSetup{});
        model = scene->createFlyingModel<FlyingModel>();
        ASSERT_EQ(model->loadModelFile("smoker", nullptr, nullptr), 0);
        model->addToScene(scene.get());
        model->placeAt({0, 20, 0});
        model->updateWorldMatrices();
        model->enableBodies();
    }
    void TearDown() override
    {
        scene.reset();
        ModelFolderTest::TearDown();
    }

    // The aircraft's own parts don't add to this count: it is 0 in a scene with the model present
    // and the engine stopped.
    int particles() const
    {
        int n = 0;
        for (WorldObject* o : scene->objects)
            n += o && o->objectType == PART;
        return n;
    }

    std::unique_ptr<Scene> scene;
    FlyingModel* model = nullptr;
};

TEST_F(EngineSmoke, PuffsFromTheExhaustWhileRunningAtFullThrottle)
{
    EnginePart* engine = model->engines[0];
    ASSERT_NE(engine, nullptr);
    ASSERT_NE(engine->emitter, nullptr) << "made by the reader";
    EXPECT_FLOAT_EQ(engine->emitter->emissionPeriod, 0);
    EXPECT_FLOAT_EQ(engine->emitter->gravity.y, 0.01f);

    for (int i = 0; i < 10; ++i)
        scene->stepScene(0.01f);
    EXPECT_EQ(particles(), 0) << "a stopped engine makes no smoke";

    model->startEngines();
    ASSERT_TRUE(engine->running);
    model->servoMixer.setControlInput(ServoMixer::CHANNEL_THROTTLE, 1000);
    // A puff lives 0.5 s, so none made in these 0.3 s has died yet. Asking for 25 of a possible 30
    // allows for the first steps, while the throttle is still opening.
    for (int i = 0; i < 30; ++i)
        scene->stepScene(0.01f);
    EXPECT_NEAR(engine->throttle(), 1.0f, 1e-3f);
    EXPECT_GE(particles(), 25) << "one puff per step";

    // The loop runs to the end of the list and keeps the last match, taking later entries as
    // newer.
    Particle* newest = nullptr;
    for (WorldObject* o : scene->objects) {
        if (o && o->objectType == PART)
            newest = static_cast<Particle*>(o);
    }
    ASSERT_NE(newest, nullptr);
    EXPECT_NEAR(newest->life, 0.5f, 1e-5f);
    EXPECT_NEAR(newest->startSize, 0.1f, 1e-5f);
    EXPECT_NEAR(newest->endSize, 0.5f, 1e-5f);
    // Blown out backwards along -z at up to the file's 10 m/s.
    EXPECT_LT(newest->velocity.z, -0.9f);
    EXPECT_LE(vector3Length(newest->velocity), 10.0f + 1e-3f);
    EXPECT_NEAR(newest->boundCentre.y, engine->worldMatrix.m[3][1], 0.5f);

    // The emitter goes with its engine; the smoke keeps the billboard until it has died away.
    ASSERT_NE(newest->model, nullptr);
    // Noted while the emitter still exists, to compare with the smoke's bound once it is gone.
    const float meshRadius = newest->model->boundingRadius();
    engine->emitter.reset();
    // A step of zero time goes over the smoke without the emitter and without ageing it.
    scene->animateObjects(0);
    EXPECT_NEAR(newest->boundRadius, meshRadius * newest->size, 1e-5f);
    model->servoMixer.setControlInput(ServoMixer::CHANNEL_THROTTLE, -1000);
    engine->checkEngineStop();
    // These 0.8 s outlast the 0.5 s life of the youngest puff.
    for (int i = 0; i < 80; ++i)
        scene->stepScene(0.01f);
    EXPECT_EQ(particles(), 0);
}

} // namespace
} // namespace vx
