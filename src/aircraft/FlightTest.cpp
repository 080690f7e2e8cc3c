#include "aircraft/FlightTest.h"

#include <algorithm>
#include <cmath>

#include "aircraft/EnginePart.h"
#include "aircraft/FlyingModel.h"
#include "aircraft/RotorPart.h"
#include "host/files/Files.h"
#include "host/random/Random.h"
#include "world/GroundModel.h"
#include "world/Scene.h"
#include "world/SceneSetup.h"

namespace vx {

namespace {

// Flat ground wide enough for a minute of gliding in any direction.
constexpr float GROUND_HALF_SIZE = 5000.0f;
constexpr float LAUNCH_HEIGHT = 150.0f;
constexpr float MAX_SPEED = 60.0f;
// Below this height a run ends before it meets the ground.
constexpr float GROUND_CLEARANCE = 10.0f;
// Sine of the nose-up attitude the climb run holds.
constexpr float CLIMB_ATTITUDE = 0.15f;

// A glide is measured over at least this long, or it ended on the ground.
constexpr float MIN_MEASURED = 5.0f;

int steps(float seconds) { return static_cast<int>(std::lround(seconds / FlightTest::STEP)); }

// Two halves of a measured part agree when they differ by less than the
// fraction of their mean plus a floor for figures near zero.
bool agree(float a, float b, float fraction, float floor)
{
    return std::fabs(a - b) <= fraction * 0.5f * std::fabs(a + b) + floor;
}

Figure figure(float value, RunEnd end) { return Figure{value, end}; }

} // namespace

const char* runEndName(RunEnd end)
{
    switch (end) {
    case RUN_STEADY:
        return "steady";
    case RUN_DIVERGED:
        return "diverged";
    case RUN_GROUND:
        return "hit the ground";
    case RUN_UNSTEADY:
        return "not steady";
    }
    return "?";
}

FlightTest::FlightTest() = default;

FlightTest::~FlightTest() = default;

int FlightTest::load(const std::string& modelsFolder, const std::string& name)
{
    // Every run of a loaded model starts from the same random numbers, so a
    // figure never depends on what ran before it.
    seedRandom(1);
    // The previous scene goes first: it takes the physics world with it.
    model = nullptr;
    scene.reset();
    scene = std::make_unique<Scene>(0, SceneSetup());
    auto ground = std::make_unique<GroundModel>(2, -GROUND_HALF_SIZE, GROUND_HALF_SIZE, -GROUND_HALF_SIZE,
                                                GROUND_HALF_SIZE);
    const Vector3 a(-GROUND_HALF_SIZE, 0, -GROUND_HALF_SIZE), b(-GROUND_HALF_SIZE, 0, GROUND_HALF_SIZE),
        c(GROUND_HALF_SIZE, 0, GROUND_HALF_SIZE), d(GROUND_HALF_SIZE, 0, -GROUND_HALF_SIZE);
    ground->addTriangle(a, b, c);
    ground->addTriangle(a, c, d);
    scene->groundModel = std::move(ground);
    // The ground builds its lookup on first use: not in the middle of a run.
    scene->groundHeightAt(0, 0);

    model = scene->createFlyingModel<FlyingModel>();
    if (!model)
        return MODEL_FILE_ERROR;
    return addModel(modelsFolder, name, model);
}

int FlightTest::addModel(const std::string& modelsFolder, const std::string& name, FlyingModel* target)
{
    const std::string previous = currentDirectory();
    if (!changeDirectory(modelsFolder))
        return -1;
    const int result = target->loadModelFile(name, nullptr, nullptr);
    changeDirectory(previous);
    if (result != 0)
        return result;
    target->addToScene(scene.get());
    return 0;
}

bool FlightTest::helicopter() const { return model && model->modelKind == MODEL_HELICOPTER; }

// --- Controls and state

void FlightTest::setChannel(int channel, float position)
{
    model->servoMixer.setControlInput(channel, static_cast<int>(std::lround(std::clamp(position, -1.0f, 1.0f) * 1000)));
}

void FlightTest::launch(float height, float speed, bool enginesOn)
{
    model->resetModel();
    for (int c = 0; c < ServoMixer::CHANNEL_COUNT; ++c)
        setChannel(c, 0);
    setChannel(ServoMixer::CHANNEL_THROTTLE, enginesOn ? 1.0f : -1.0f);
    for (int c = 0; c < ServoMixer::CHANNEL_COUNT; ++c)
        model->servoMixer.positions[c] = model->servoMixer.targets[c];
    model->placeAt(Vector3(0, height, 0));
    model->setModelAngularVelocity(Vector3());
    model->setModelVelocity(Vector3());
    if (enginesOn)
        model->startEngines();
    model->setModelVelocity(Vector3(0, 0, speed));
}

void FlightTest::step() { scene->stepScene(STEP); }

Vector3 FlightTest::velocity() { return model->getModelVelocity(); }

Vector3 FlightTest::position() { return model->getModelPosition(); }

float FlightTest::pitch()
{
    const dReal* r = dBodyGetRotation(model->mainBodyId());
    // Column 2 of the engine's rotation is the body's forward axis in world axes.
    return static_cast<float>(r[6]);
}

float FlightTest::roll()
{
    const dReal* r = dBodyGetRotation(model->mainBodyId());
    return static_cast<float>(-r[4]);
}

bool FlightTest::outOfBounds()
{
    const Vector3 v = velocity();
    const Vector3 p = position();
    const float speed = vector3Length(v);
    return !std::isfinite(speed) || speed > MAX_SPEED || std::fabs(roll()) > 0.8f || std::fabs(pitch()) > 0.8f ||
           !std::isfinite(p.y) || p.y < 1.0f;
}

// --- Runs

GlideRun FlightTest::glide(float seconds, float elevator)
{
    GlideRun run;
    launch(LAUNCH_HEIGHT, 12.0f, false);
    setChannel(1, elevator);
    const int total = steps(seconds);
    // The first third settles the launch transient; the rest is measured in two halves.
    const int settle = total / 3;
    const int half = settle + (total - settle) / 2;
    Vector3 start, middle;
    double speedSum[2] = {0, 0}, path[2] = {0, 0};
    int counted[2] = {0, 0};
    int done = 0;
    // A steep glide may reach the ground first: measured up to there.
    while (done < total && !(done > settle && position().y < GROUND_CLEARANCE)) {
        step();
        if (outOfBounds()) {
            run.diverged = true;
            run.end = RUN_DIVERGED;
            return run;
        }
        if (done == settle)
            start = position();
        if (done == half)
            middle = position();
        if (done > settle) {
            const int h = done > half ? 1 : 0;
            const Vector3 v = velocity();
            speedSum[h] += vector3Length(v);
            path[h] += std::sqrt(v.x * v.x + v.z * v.z) * STEP;
            ++counted[h];
        }
        ++done;
    }
    const int measured = counted[0] + counted[1];
    if (measured < steps(MIN_MEASURED) || counted[1] == 0) {
        run.end = done < total ? RUN_GROUND : RUN_UNSTEADY;
        return run;
    }
    const Vector3 end = position();
    const float drop = start.y - end.y;
    run.glideRatio = drop > 0 ? static_cast<float>(path[0] + path[1]) / drop : 0.0f;
    run.sinkRate = drop / (static_cast<float>(measured) * STEP);
    run.airspeed = static_cast<float>((speedSum[0] + speedSum[1]) / measured);
    const float sink0 = (start.y - middle.y) / (static_cast<float>(counted[0]) * STEP);
    const float sink1 = (middle.y - end.y) / (static_cast<float>(counted[1]) * STEP);
    const float speed0 = static_cast<float>(speedSum[0] / counted[0]);
    const float speed1 = static_cast<float>(speedSum[1] / counted[1]);
    if (!(drop > 0) || !agree(sink0, sink1, 0.2f, 0.05f) || !agree(speed0, speed1, 0.1f, 0.2f))
        run.end = RUN_UNSTEADY;
    return run;
}

PoweredRun FlightTest::powered(float seconds, bool level)
{
    PoweredRun run;
    launch(LAUNCH_HEIGHT, 12.0f, true);
    const int total = steps(seconds);
    const int settle = total / 2;
    const int half = settle + (total - settle) / 2;
    float startHeight = 0, midHeight = 0, midSpeed = 0;
    float integral = 0;
    float previousRoll = roll();
    for (int i = 0; i < total; ++i) {
        // Wings level against the propeller's torque: aileron lifts the right wing.
        const float r = roll();
        setChannel(0, 2.0f * r + 20.0f * (r - previousRoll));
        previousRoll = r;
        // Up elevator (tail lift down) raises the nose. Level flight holds the
        // launch height; the climb holds a nose-up attitude.
        const float error = level ? (LAUNCH_HEIGHT - position().y) * 0.2f - velocity().y
                                  : (CLIMB_ATTITUDE - pitch()) * 10.0f;
        integral = std::clamp(integral + error * STEP * 0.05f, -1.0f, 1.0f);
        setChannel(1, -(error * 0.05f + integral));
        step();
        if (outOfBounds()) {
            run.diverged = true;
            run.end = RUN_DIVERGED;
            return run;
        }
        if (i == settle)
            startHeight = position().y;
        if (i == half) {
            midHeight = position().y;
            midSpeed = vector3Length(velocity());
        }
    }
    run.airspeed = vector3Length(velocity());
    run.climbRate = (position().y - startHeight) / (static_cast<float>(total - settle - 1) * STEP);
    const float climb0 = (midHeight - startHeight) / (static_cast<float>(half - settle) * STEP);
    const float climb1 = (position().y - midHeight) / (static_cast<float>(total - half - 1) * STEP);
    if (!agree(climb0, climb1, 0.25f, 0.3f) || !agree(midSpeed, run.airspeed, 0.1f, 0.3f))
        run.end = RUN_UNSTEADY;
    return run;
}

float FlightTest::stallSpeed()
{
    launch(LAUNCH_HEIGHT, 12.0f, false);
    float lowest = MAX_SPEED;
    // Elevator up at 0.02 per second until the speed no longer falls.
    for (int i = 0; i < steps(40.0f); ++i) {
        setChannel(1, -0.02f * static_cast<float>(i) * STEP);
        step();
        if (outOfBounds())
            break;
        lowest = std::min(lowest, vector3Length(velocity()));
    }
    return lowest;
}

void FlightTest::spinUp()
{
    launch(0.3f, 0, true);
    setChannel(6, 1.0f);
    setChannel(ServoMixer::CHANNEL_THROTTLE, -1.0f);
    hoverCollective = -0.2f;
    for (int i = 0; i < steps(4.0f); ++i)
        step();
    previousPitch = pitch();
    previousRoll = roll();
}

HoverRun FlightTest::holdHover(float seconds, float height)
{
    HoverRun run;
    double collectiveSum = 0, powerSum = 0, speedSum = 0;
    int measured = 0;
    const int total = steps(seconds);
    for (int i = 0; i < total; ++i) {
        const Vector3 p = position(), v = velocity();
        const float climbWanted = std::clamp((height - p.y) * 0.8f, -1.0f, 1.0f);
        hoverCollective = std::clamp(hoverCollective + (climbWanted - v.y) * 0.3f * STEP, -1.0f, 1.0f);
        setChannel(ServoMixer::CHANNEL_THROTTLE, hoverCollective + (climbWanted - v.y) * 0.1f);
        // Level the disc against drift: more lift on the side that is low.
        // The sticks' sense of the fixed-wing runs: negative elevator raises the nose.
        const float rollWanted = std::clamp(-0.05f * v.x, -0.1f, 0.1f);
        const float pitchWanted = std::clamp(0.05f * v.z, -0.1f, 0.1f);
        const float r = roll(), q = pitch();
        setChannel(0, 3.0f * (r - rollWanted) + 30.0f * (r - previousRoll));
        setChannel(1, 3.0f * (q - pitchWanted) + 30.0f * (q - previousPitch));
        previousRoll = r;
        previousPitch = q;
        step();
        if (!std::isfinite(p.y) || std::fabs(r) > 0.8f || std::fabs(q) > 0.8f)
            return run;
        if (i > total / 2) {
            collectiveSum += model->servoMixer.position(ServoMixer::CHANNEL_THROTTLE);
            for (int e = 0; e < model->engineCount; ++e) {
                const EnginePart* engine = model->engines[e];
                // The rotors' load of this step waits on the shaft for the engine's next step.
                powerSum += -engine->loadTorque * engine->shaftOmega;
            }
            if (const RotorPart* rotor = mainRotor())
                speedSum += rotor->rotorSpeed;
            ++measured;
        }
    }
    run.held = std::fabs(position().y - height) < 1.0f && measured > 0;
    if (measured > 0) {
        run.collective = static_cast<float>(collectiveSum / measured);
        run.shaftPower = static_cast<float>(powerSum / measured);
        run.rotorSpeed = static_cast<float>(speedSum / measured);
    }
    return run;
}

RotorPart* FlightTest::mainRotor()
{
    for (int k = 0; k < model->numParts; ++k)
        if (model->parts[k]->partType == PART_ROTOR && model->parts[k]->role != RotorPart::ROLE_TAIL_ROTOR)
            return static_cast<RotorPart*>(model->parts[k]);
    return nullptr;
}

float FlightTest::yawRate()
{
    const dReal* w = dBodyGetAngularVel(model->mainBodyId());
    return static_cast<float>(w[1]);
}

float FlightTest::heading()
{
    const dReal* r = dBodyGetRotation(model->mainBodyId());
    return std::atan2(static_cast<float>(r[2]), static_cast<float>(r[10]));
}

HoverRun FlightTest::hover(float seconds)
{
    spinUp();
    HoverRun run = holdHover(seconds, HOVER_HEIGHT);
    // Full collective from the hover, the disc held level by the cyclic; two
    // seconds to settle into the climb, three measured.
    setChannel(ServoMixer::CHANNEL_THROTTLE, 1.0f);
    const int settle = steps(2.0f), measured = steps(3.0f);
    float startHeight = 0, midHeight = 0;
    run.climbEnd = RUN_STEADY;
    for (int i = 0; i < settle + measured; ++i) {
        const float r = roll(), q = pitch();
        setChannel(0, 3.0f * r + 30.0f * (r - previousRoll));
        setChannel(1, 3.0f * q + 30.0f * (q - previousPitch));
        previousRoll = r;
        previousPitch = q;
        step();
        if (std::fabs(roll()) > 0.8f || std::fabs(pitch()) > 0.8f || !std::isfinite(position().y)) {
            run.climbEnd = RUN_DIVERGED;
            return run;
        }
        if (i == settle - 1)
            startHeight = position().y;
        if (i == settle + measured / 2 - 1)
            midHeight = position().y;
    }
    const float seconds3 = static_cast<float>(measured) * STEP;
    run.climbRate = (position().y - startHeight) / seconds3;
    const float climb0 = (midHeight - startHeight) / (seconds3 / 2), climb1 = (position().y - midHeight) / (seconds3 / 2);
    if (!agree(climb0, climb1, 0.3f, 0.3f))
        run.climbEnd = RUN_UNSTEADY;
    return run;
}

FlightFigures FlightTest::measureAll()
{
    FlightFigures f;
    f.helicopter = helicopter();
    f.powered = model->engineCount > 0;
    if (f.helicopter) {
        const HoverRun run = hover(30.0f);
        const RunEnd held = run.held ? RUN_STEADY : RUN_DIVERGED;
        f.hoverCollective = figure(run.collective, held);
        f.hoverShaftPower = figure(run.shaftPower, held);
        f.rotorSpeed = figure(run.rotorSpeed, held);
        f.climbRate = figure(run.climbRate, run.climbEnd);
        return f;
    }
    const GlideRun trimmed = glide(60.0f, 0);
    f.glideRatio = figure(trimmed.glideRatio, trimmed.end);
    f.minimumSink = figure(trimmed.sinkRate, trimmed.end);
    for (float elevator = -0.3f; elevator <= 0.31f; elevator += 0.1f) {
        const GlideRun run = glide(30.0f, elevator);
        if (run.end == RUN_STEADY && run.sinkRate > 0 &&
            (!f.minimumSink.steady() || run.sinkRate < f.minimumSink.value))
            f.minimumSink = figure(run.sinkRate, RUN_STEADY);
    }
    const float stall = stallSpeed();
    f.stallSpeed = figure(stall, stall < MAX_SPEED ? RUN_STEADY : RUN_DIVERGED);
    if (f.powered) {
        const PoweredRun level = powered(40.0f, true);
        f.levelTopSpeed = figure(level.airspeed, level.end);
        const PoweredRun climb = powered(30.0f, false);
        f.climbRate = figure(climb.climbRate, climb.end);
    }
    return f;
}

} // namespace vx
