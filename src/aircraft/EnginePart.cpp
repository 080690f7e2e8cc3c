/*
 * Turns throttle and fuel into shaft speed or thrust, and handles the engine's smoke, sound, file
 * block and defaults. Each step, stepPart reads the throttle and branches: rockets and turbines
 * push the body directly, while the other kinds go through updateEngineDynamics, which balances
 * engine torque against the load gathered by addShaftLoad. Speeds are kept in radians per second
 * and come from deriveEngine, so it has to run after power or RPM values change. The running flag
 * ties the parts together: it is set by startEngine, normally cleared through checkEngineStop, and
 * gates thrust, smoke and sound.
 */
#include "aircraft/EnginePart.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>
#include <string>

#include "aircraft/EngineSound.h"
#include "aircraft/FlyingModel.h"
#include "aircraft/FuelTankPart.h"
#include "world/ParticleEmitter.h"

namespace vx {

namespace {

// 2 pi / 60: 18000 RPM becomes about 1885 radians per second.
constexpr float RPM_TO_OMEGA = 6.2831855f / 60.0f;
constexpr float HP_TO_KW = 0.7457f;
constexpr float SHAFT_FRICTION = 10.0f;

} // namespace

EnginePart::EnginePart()
{
    partType = PART_ENGINE;
    category = 2;
    role = 8;
    inputCount = 1;
    // Input 0 is the one throttle() reads.
    inputChannel[0] = ServoMixer::CHANNEL_THROTTLE;
}

// Defined here, where ParticleEmitter is a complete type; the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
EnginePart::~EnginePart() = default;

// --- Curve and derived values

void EnginePart::deriveEngine(float horsepower, float rpm)
{
    power = horsepower;
    maxRpm = rpm;
    powerKw = power * HP_TO_KW;
    maxOmega = maxRpm * RPM_TO_OMEGA;
    idleOmega = idleRpm * RPM_TO_OMEGA;
    // One horsepower gives 0.00012 for the variant kind and 0.0005 otherwise. The variant's
    // inertia grows faster than its power, so the ratio between the two changes with engine size.
    if (owner && owner->modelKind == MODEL_KIND_VARIANT)
        engineInertia = (power + 2.0f) * power * 0.00004f;
    else
        engineInertia = power * 0.0005f;
}

// Refreshes powerKw, maxOmega, idleOmega and engineInertia from the current power, maxRpm and
// idleRpm. Code that writes those fields directly leaves the derived values stale until this runs.
void EnginePart::recalculateEngine() { deriveEngine(power, maxRpm); }

// Dividing by a hundredth of the maximum yields percent; a zero maximum reports 0 instead of
// dividing by it.
float EnginePart::engineSpeedPercent() const { return maxOmega != 0 ? engineOmega / (maxOmega * 0.01f) : 0.0f; }

float EnginePart::shaftSpeedPercent() const { return maxOmega != 0 ? shaftOmega / (maxOmega * 0.01f) : 0.0f; }

float EnginePart::powerCurveAt(float omega) const
{
    const float* c = torqueFactors;
    if (omega <= idleOmega)
        return c[0];
    // Past the maximum the last curve value fades with overspeed: 100 radians per second too fast
    // halves it.
    if (omega >= maxOmega)
        return c[4] / ((omega - maxOmega) * 0.01f + 1.0f);
    const float w = maxOmega * 0.5f;
    const int k = std::clamp(static_cast<int>(omega / w) + 1, 1, 4);
    const float start = static_cast<float>(k - 1) * w;
    return c[k - 1] + (c[k] - c[k - 1]) * (omega - start) / w;
}

// Adds up the loads of several callers; updateEngineDynamics uses the sums once and clears them.
// The torque is added to the engine's own, so a braking load has to arrive negative.
void EnginePart::addShaftLoad(float torque, float /*dt*/, float inertia)
{
    loadTorque += torque;
    loadInertia += inertia;
}

float EnginePart::throttle()
{
    if (kind == ENGINE_FIXED_THROTTLE)
        return fixedThrottle;
    // Maps an input of -1 to 1 onto idleThrottle to 1. With an idle of 0.1, a centred stick gives
    // 0.1 + 0.5 * 0.9 = 0.55.
    const float u = (inputValue(0) + 1.0f) / 2.0f;
    return idleThrottle + u * (1.0f - idleThrottle);
}

// tankIndex comes from the model file and may name a part of another type. The partType test is
// what makes the static_cast valid, so callers must expect null.
FuelTankPart* EnginePart::linkedTank()
{
    if (!owner)
        return nullptr;
    BodyPart* part = owner->getPart(tankIndex);
    if (!part || part->partType != PART_FUEL_TANK)
        return nullptr;
    return static_cast<FuelTankPart*>(part);
}

// --- Start and stop

void EnginePart::startEngine()
{
    if (emitter)
        emitter->scene = scene;
    // The speed limit applies to a fresh start only: an engine that is already running passes and
    // just has its kill switch cleared and its sound started again.
    if (!running && kind != ENGINE_ELECTRIC && kind != ENGINE_ROCKET &&
        vector3Length(getBodyLinearVelocity()) > MAX_START_SPEED) {
        if (owner)
            owner->raiseWarning(WARN_START_REFUSED);
        return;
    }
    running = true;
    killSwitch = false;
    startSound();
}

void EnginePart::stopRunning()
{
    running = false;
    stopSound();
}

// A request to stop, not a command: a locked throttle channel keeps the engine running, but an
// empty linked tank stops it even then. Callers therefore have to look at running again
// afterwards.
void EnginePart::checkEngineStop()
{
    if (!owner || !owner->servoMixer.isLocked(ServoMixer::CHANNEL_THROTTLE))
        stopRunning();
    const FuelTankPart* tank = linkedTank();
    if (tank && tank->isEmpty())
        stopRunning();
}

// --- Step

void EnginePart::stepPart(float dt)
{
    BodyPart::stepPart(dt);
    if (noAero)
        return;
    // Starts empty each step, since it holds only what this step's rotors add.
    propWashAccumulator = Vector3();
    // An engine that came off, alone or with a larger piece no longer rooted at part 0, drives
    // nothing: its shaft is stopped and no thrust or dynamics follow.
    if (detached || !owner || rootPart() != owner->getPart(0)) {
        if (running)
            checkEngineStop();
        shaftOmega = 0;
        return;
    }

    float t = kind == ENGINE_ROCKET ? 1.0f : throttle();
    if (running && emitter && (kind == ENGINE_PISTON || kind == ENGINE_FIXED_THROTTLE || kind == ENGINE_ROCKET))
        emitSmoke(t);
    if (running && kind == ENGINE_ROCKET) {
        stepRocket(dt);
        return;
    }
    if (running && kind == ENGINE_TURBINE) {
        stepTurbine(dt, t);
        return;
    }

    FuelTankPart* tank = linkedTank();
    // Rockets and turbines have returned above when running, so a missing tank does not hold them
    // back. The other kinds need one.
    if (!tank) {
        checkEngineStop();
        return;
    }
    if (running && tank->consumeFuel(t, dt))
        checkEngineStop();
    if (kind == ENGINE_ELECTRIC) {
        // With an idle share the throttle could never fall below 0.1, which is the level that
        // switches the motor off.
        idleThrottle = 0;
        if (!running) {
            if (!tank->isEmpty() && t > 0.1f)
                startEngine();
        } else if (t < 0.1f) {
            checkEngineStop();
        }
        // Applied after the start and stop tests, so a weak battery lowers the power without
        // switching the motor off by itself.
        t *= tank->batteryPowerFactor();
    }
    updateEngineDynamics(dt, t);
    if (running && t > 0.5f) {
        // ODE does not move a disabled body, so the aircraft is woken once there is enough
        // throttle to move it.
        if (dBodyID main = owner->mainBodyId())
            dBodyEnable(main);
    }
}

void EnginePart::emitSmoke(float t)
{
    // Scales particle life and size from half at zero throttle to the full values at full
    // throttle.
    const float f = 0.5f + 0.5f * t;
    const Vector3 ejection = vector3TransformNormal(exhaustDirectionLocal * smokeVel - localVelocity, worldMatrix);
    const float speed = vector3Length(ejection);
    emitter->setSpeedRange(0.1f * speed, speed);
    emitter->setEmitDirection(ejection, 0, smokeCone);
    // The exhaust position is first taken relative to the part's offset, then turned into the
    // part's own axes, and only then placed in the world.
    emitter->boundCentre =
        vector3TransformCoord(vector3TransformCoord(exhaustPosition - offset, inverseOrientation), worldMatrix);
    emitter->setLifeRange(f * smokeAge, f * smokeAge);
    emitter->startSizeMin = emitter->startSizeMax = f * smokeScale;
    // smokeRate serves as the particles' end size here, not as a number of particles per second.
    emitter->endSizeMin = emitter->endSizeMax = f * smokeRate;
    emitter->scene = scene;
    emitter->emitParticle();
}

void EnginePart::stepRocket(float dt)
{
    // A rocket burns at fuelFactor whatever the throttle says. Fuel is taken first, so a step in
    // which the engine stops gives no thrust.
    if (FuelTankPart* tank = linkedTank(); tank && tank->consumeFuel(fuelFactor, dt))
        checkEngineStop();
    if (running) {
        dBodyEnable(rootBodyId());
        addLocalForceAtLocalPos(Vector3(0, rocketThrust, 0), Vector3());
    }
    soundPitch = 1.0f;
}

void EnginePart::stepTurbine(float dt, float t)
{
    if (FuelTankPart* tank = linkedTank(); tank && tank->consumeFuel(t * fuelFactor, dt)) {
        checkEngineStop();
        t = 0;
    }
    if (spoolTime == 0 || maxOmega <= 0)
        return;
    const float goal = t * maxOmega;
    // Limits the change so that going from rest to maximum takes spoolTime seconds: with 3 seconds
    // and a step of 0.01, at most 1/300 of maxOmega per step.
    const float maxChange = maxOmega / spoolTime * dt;
    engineOmega += std::clamp(goal - engineOmega, -maxChange, maxChange);
    dBodyEnable(rootBodyId());
    const float s = engineOmega / maxOmega;
    // Thrust follows the square of the speed, so half speed gives a quarter of the full push.
    addLocalForceAtLocalPos(Vector3(0, 5.0f * turbineThrust * s * s, 0), Vector3());
    soundPitch = s;
}

void EnginePart::updateEngineDynamics(float dt, float t)
{
    // These three are divisors below, so a zero or negative value skips the whole update, leaving
    // speeds and gathered loads as they are.
    if (engineInertia <= 0 || maxOmega <= 0 || dt <= 0)
        return;
    const bool helicopter = owner && owner->modelKind == MODEL_HELICOPTER;
    float torque = 0;
    if (running) {
        if (helicopter && killSwitch) {
            engineOmega -= 500.0f * dt;
            t = 0.1f;
        }
        if (owner && owner->modelKind == MODEL_KIND_VARIANT && engineOmega < idleOmega)
            engineOmega = idleOmega;
        // The torque that would reach the target speed in exactly one step, then cut to what the
        // power curve allows. At half throttle the target is 0.6 * 1885 = 1131; from 1000, with
        // inertia 0.0005 and a step of 0.01, that asks for about 6.5, far above the 0.75 a
        // one-horsepower engine has at a curve value of 1.
        const float demand = (t * maxOmega * 1.2f - engineOmega) * engineInertia / dt;
        const float limit = powerCurveAt(engineOmega) * powerKw;
        torque = std::clamp(demand, -limit, limit);
    } else {
        // A stopped engine brakes with its rated power figure; the clamp at the end keeps it from
        // turning backwards.
        torque = -powerKw;
    }

    // Matters only with the free-wheel, as the other branches overwrite the shaft speed.
    shaftOmega -= SHAFT_FRICTION * dt;

    // Nothing put a load on the shaft in this step, so the engine speeds up or slows down against
    // its own inertia alone.
    if (loadInertia <= 0) {
        shaftOmega = 0;
        engineOmega += torque / engineInertia * dt;
    } else if (bearing) {
        // The free-wheel first tries both sides on their own. If the engine would end up slower,
        // say 850 against a shaft at 900, they stay apart and the rotor coasts. Otherwise the
        // engine is driving, and both inertias move together.
        const float engineAlone = engineOmega + torque / engineInertia * dt;
        const float shaftAlone = shaftOmega + loadTorque / loadInertia * dt;
        if (engineAlone < shaftAlone) {
            engineOmega = engineAlone;
            shaftOmega = shaftAlone;
        } else {
            engineOmega += (torque + loadTorque) / (engineInertia + loadInertia) * dt;
            shaftOmega = std::max(shaftOmega, engineOmega);
        }
    } else {
        engineOmega += (torque + loadTorque) / (engineInertia + loadInertia) * dt;
        shaftOmega = engineOmega;
    }

    // The loads belong to one step; kept, they would be counted again in the next.
    loadTorque = 0;
    loadInertia = 0;
    const float top = 1.2f * maxOmega;
    // A helicopter's engine stops at its maximum speed, others may overrun it by 20%, so
    // soundPitch reaches 1 or 1.2.
    engineOmega = std::clamp(engineOmega, 0.0f, helicopter ? maxOmega : top);
    shaftOmega = std::clamp(shaftOmega, 0.0f, top);
    soundPitch = engineOmega / maxOmega;
}

// --- Sound, stress and reset

void EnginePart::startSound()
{
    // Unlike the base version this needs a running engine. The pitch is not set here because
    // updateSound3D passes it along with the position.
    if (partSound && soundLoadResult == 0 && running) {
        partSound->playLooping();
        soundPlaying = 1;
    }
}

void EnginePart::loadSound(SoundDevice* device)
{
    BodyPart::loadSound(device);
    // The base class deletes a sound that failed to load, so partSound has to be tested again
    // before the range is set.
    if (device && soundName != "noSound" && partSound)
        partSound->setFrequencyRange(soundMinFrequency, soundMaxFrequency);
}

void EnginePart::updateSound3D()
{
    if (!partSound || soundLoadResult != 0)
        return;
    if (!running) {
        stopSound();
        return;
    }
    const Vector3 position(worldMatrix(3, 0), worldMatrix(3, 1), worldMatrix(3, 2));
    Vector3 velocity;
    if (BodyPart* root = rootPart())
        velocity = root->getBodyLinearVelocity();
    partSound->updateSound(position, velocity, soundPitch);
}

void EnginePart::checkJointStress()
{
    if (detached)
        return;
    BodyPart::checkJointStress();
    // Contact with water beyond this small depth ruins the engine even when the joint loads were
    // within limits.
    if (waterDepth > 0.0002f) {
        if (owner)
            owner->raiseWarning(WARN_DESTROYED);
        checkEngineStop();
        detached = 1;
    }
}

void EnginePart::resetMotion()
{
    BodyPart::resetMotion();
    engineOmega = 0;
    shaftOmega = 0;
    loadTorque = 0;
    killSwitch = false;
}

// --- File

int EnginePart::readPartBlock(std::istream& in, Renderer* renderer, FlyingModel* owningModel)
{
    // The words that follow must be read in exactly the order writePartBlock puts them out; labels
    // are skipped without being compared. The body's result is returned only after the engine's
    // words have been read too.
    const int bodyResult = readBodyBlock(in, renderer, owningModel);
    std::string label;
    float horsepower = power, rpm = maxRpm;
    in >> label >> kind >> rpm >> defaultMaxRpm >> horsepower >> defaultPower >> reservedA >> fuelFactor >>
        defaultFuelFactor >> tankIndex >> idleRpm >> reservedB >> fixedThrottle >> idleThrottle >>
        defaultIdleThrottle >> rocketThrust >> defaultRocketThrust >> turbineThrust >> defaultTurbineThrust >>
        spoolTime >> defaultSpoolTime;
    in >> label;
    for (int i = 0; i < CURVE_POINTS; ++i)
        in >> defaultTorqueFactors[i] >> torqueFactors[i];
    int flag = 0;
    in >> label >> flag;
    smokeOn = flag != 0;
    in >> label >> smokeScale >> label >> smokeRate >> label >> smokeAge >> label >> smokeDamping >> label >>
        smokeCone >> label >> smokeVel >> label >> smokeFade;
    in >> label >> exhaustPosition.x >> exhaustPosition.y >> exhaustPosition.z;
    in >> label >> exhaustDirection.x >> exhaustDirection.y >> exhaustDirection.z;
    // The writer's inertias are derived values: read as words and dropped.
    in >> label >> label >> label;
    in >> label >> flag;
    clutch = flag != 0;
    in >> label >> flag;
    bearing = flag != 0;

    // Replaces the value read from the file. It has to be set before deriveEngine, which turns it
    // into an idleOmega of about 105.
    idleRpm = 1000.0f;
    if (bodyResult != 0)
        return bodyResult;
    // Written as !(x > 0) so that NaN is refused too, which x <= 0 would let through. Power and
    // RPM sit in locals until this passes, so a bad block leaves those two members unchanged.
    if (in.fail() || !(horsepower > 0) || !(rpm > 0))
        return MODEL_FILE_ERROR;
    deriveEngine(horsepower, rpm);
    exhaustDirectionLocal = vector3TransformNormal(exhaustDirection, inverseOrientation);
    // Drops the emitter of an earlier read, so a block with smoke off ends up without one.
    emitter.reset();
    if (smokeOn) {
        emitter = std::make_unique<ParticleEmitter>();
        emitter->scene = scene;
        emitter->emissionPeriod = 0;
        emitter->startSizeMin = emitter->startSizeMax = smokeScale;
        emitter->endSizeMin = emitter->endSizeMax = smokeRate;
        emitter->setLifeRange(smokeAge, smokeAge);
        emitter->fadeFraction = smokeFade;
        emitter->damping = smokeDamping;
        emitter->setSpeedRange(smokeVel, smokeVel);
        emitter->gravity = Vector3(0, 0.01f, 0);
        emitter->createBillboard(kind == ENGINE_ROCKET ? "rocketSmoke.tga" : "smoke.tga", renderer);
    }
    return 0;
}

int EnginePart::writePartBlock(std::ostream& out, bool withMesh)
{
    writeBodyBlock(out, withMesh);
    out << "engine " << kind << ' ' << maxRpm << ' ' << defaultMaxRpm << ' ' << power << ' ' << defaultPower << ' '
        << reservedA << ' ' << fuelFactor << ' ' << defaultFuelFactor << ' ' << tankIndex << ' ' << idleRpm << ' '
        << reservedB << ' ' << fixedThrottle << ' ' << idleThrottle << ' ' << defaultIdleThrottle << ' '
        << rocketThrust << ' ' << defaultRocketThrust << ' ' << turbineThrust << ' ' << defaultTurbineThrust << ' '
        << spoolTime << ' ' << defaultSpoolTime << '\n';
    out << "powerCurve ";
    // Each pair is the default first, then the current value, as the reader expects.
    for (int i = 0; i < CURVE_POINTS; ++i)
        out << defaultTorqueFactors[i] << ' ' << torqueFactors[i] << ' ';
    out << '\n';
    out << "smoke " << (smokeOn ? 1 : 0) << " scale " << smokeScale << " rate " << smokeRate << " age " << smokeAge
        << " damping " << smokeDamping << " cone " << smokeCone << " vel " << smokeVel << " fade " << smokeFade
        << '\n';
    out << "pos " << exhaustPosition.x << ' ' << exhaustPosition.y << ' ' << exhaustPosition.z << " dir "
        << exhaustDirection.x << ' ' << exhaustDirection.y << ' ' << exhaustDirection.z << '\n';
    // Both values are skipped on reading, but the reader still counts on three words here.
    out << "engIn " << engineInertia << ' ' << loadInertia << '\n';
    out << "clutch " << (clutch ? 1 : 0) << " bearing " << (bearing ? 1 : 0) << '\n';
    return 0;
}

// --- Mirroring and defaults

void EnginePart::copyMirroredTo(BodyPart* other)
{
    // The cast comes after the base copy, so a target that is no engine still receives the common
    // part data.
    BodyPart::copyMirroredTo(other);
    auto* engine = dynamic_cast<EnginePart*>(other);
    if (!engine)
        return;
    engine->kind = kind;
    engine->maxRpm = maxRpm;
    engine->power = power;
    engine->fuelFactor = fuelFactor;
    engine->tankIndex = tankIndex;
    engine->clutch = clutch;
    engine->bearing = bearing;
    engine->rocketThrust = rocketThrust;
    std::copy(std::begin(torqueFactors), std::end(torqueFactors), engine->torqueFactors);
    engine->smokeScale = smokeScale;
    engine->smokeRate = smokeRate;
    engine->smokeAge = smokeAge;
    engine->smokeDamping = smokeDamping;
    engine->smokeCone = smokeCone;
    engine->smokeVel = smokeVel;
    engine->smokeFade = smokeFade;
    engine->exhaustDirection = exhaustDirection;
    // The mirror plane is x = 0: an exhaust at x = 0.3 ends up at -0.3.
    engine->exhaustPosition = Vector3(-exhaustPosition.x, exhaustPosition.y, exhaustPosition.z);
}

// The caller receives a new object that has not been added to a model; it keeps the parent index
// of the original.
BodyPart* EnginePart::cloneMirrored()
{
    auto* engine = new EnginePart();
    copyMirroredTo(engine);
    engine->parentIndex = parentIndex;
    return engine;
}

// Takes the current settings as the new defaults, which restoreDefaults later copies back.
void EnginePart::storeDefaults()
{
    BodyPart::storeDefaults();
    defaultMaxRpm = maxRpm;
    defaultPower = power;
    defaultFuelFactor = fuelFactor;
    defaultIdleThrottle = idleThrottle;
    defaultRocketThrust = rocketThrust;
    defaultTurbineThrust = turbineThrust;
    defaultSpoolTime = spoolTime;
    std::copy(std::begin(torqueFactors), std::end(torqueFactors), defaultTorqueFactors);
}

// Brings back the settings only. powerKw, maxOmega and engineInertia still match the old ones
// until recalculateEngine runs.
void EnginePart::restoreDefaults()
{
    BodyPart::restoreDefaults();
    maxRpm = defaultMaxRpm;
    power = defaultPower;
    fuelFactor = defaultFuelFactor;
    idleThrottle = defaultIdleThrottle;
    rocketThrust = defaultRocketThrust;
    turbineThrust = defaultTurbineThrust;
    spoolTime = defaultSpoolTime;
    std::copy(std::begin(defaultTorqueFactors), std::end(defaultTorqueFactors), torqueFactors);
}

} // namespace vx
