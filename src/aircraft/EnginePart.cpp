#include "aircraft/EnginePart.h"

#include <istream>
#include <ostream>

#include "aircraft/FlyingModel.h"
#include "aircraft/FuelTankPart.h"

namespace vx {

namespace {

constexpr float TWO_PI_OVER_60 = 2.0f * 3.1415927f / 60.0f;

} // namespace

EnginePart::EnginePart()
{
    partType = PART_ENGINE;
    category = 2;
    role = 8;
    inputCount = 1;
    inputChannel[0] = ServoMixer::CHANNEL_THROTTLE;
}

EnginePart::~EnginePart() = default;

int EnginePart::readPartBlock(std::istream& in, Renderer* renderer, FlyingModel* owningModel)
{
    if (const int result = readBodyBlock(in, renderer, owningModel))
        return result;
    std::string label;
    in >> label >> kind >> maxRpm >> defaultMaxRpm >> horsepower >> defaultHorsepower >> reservedFloats[0]
        >> fuelFactor >> defaultFuelFactor >> tankIndex >> idleRpm >> reservedFloats[1] >> fixedThrottle
        >> idleThrottle >> defaultIdleThrottle >> rocketThrust >> defaultRocketThrust >> turbineThrust
        >> defaultTurbineThrust >> spoolTime >> defaultSpoolTime;
    in >> label;
    for (int i = 0; i < 5; ++i)
        in >> defaultTorqueFactors[i] >> torqueFactors[i];
    int flag = 0;
    in >> label >> flag;
    smokeOn = flag != 0;
    in >> label >> smokeScale >> label >> smokeRate >> label >> smokeAge >> label >> smokeDamping >> label
        >> smokeCone >> label >> smokeVel >> label >> smokeFade;
    in >> label >> exhaustPosition.x >> exhaustPosition.y >> exhaustPosition.z;
    in >> label >> exhaustDirection.x >> exhaustDirection.y >> exhaustDirection.z;
    // The inertia pair the writer puts here is derived again on reading.
    in >> label >> label >> label;
    in >> label >> flag;
    clutch = flag != 0;
    in >> label >> flag;
    bearing = flag != 0;
    if (!in)
        return MODEL_FILE_ERROR;
    idleRpm = 1000.0f;
    powerKw = horsepower * 0.7457f;
    maxOmega = maxRpm * TWO_PI_OVER_60;
    idleOmega = idleRpm * TWO_PI_OVER_60;
    exhaustDirectionLocal = vector3TransformNormal(exhaustDirection, inverseOrientation);
    return 0;
}

int EnginePart::writePartBlock(std::ostream& out, bool withMesh)
{
    writeBodyBlock(out, withMesh);
    out << "engine " << kind << ' ' << maxRpm << ' ' << defaultMaxRpm << ' ' << horsepower << ' '
        << defaultHorsepower << ' ' << reservedFloats[0] << ' ' << fuelFactor << ' ' << defaultFuelFactor << ' '
        << tankIndex << ' ' << idleRpm << ' ' << reservedFloats[1] << ' ' << fixedThrottle << ' ' << idleThrottle
        << ' ' << defaultIdleThrottle << ' ' << rocketThrust << ' ' << defaultRocketThrust << ' ' << turbineThrust
        << ' ' << defaultTurbineThrust << ' ' << spoolTime << ' ' << defaultSpoolTime << '\n';
    out << "powerCurve ";
    for (int i = 0; i < 5; ++i)
        out << defaultTorqueFactors[i] << ' ' << torqueFactors[i] << ' ';
    out << '\n';
    out << "smoke " << int(smokeOn) << " scale " << smokeScale << " rate " << smokeRate << " age " << smokeAge
        << " damping " << smokeDamping << " cone " << smokeCone << " vel " << smokeVel << " fade " << smokeFade
        << '\n';
    out << "pos " << exhaustPosition.x << ' ' << exhaustPosition.y << ' ' << exhaustPosition.z << '\n';
    out << "dir " << exhaustDirection.x << ' ' << exhaustDirection.y << ' ' << exhaustDirection.z << '\n';
    out << "engIn " << engineInertia << ' ' << loadInertia << '\n';
    out << "clutch " << int(clutch) << " bearing " << int(bearing) << '\n';
    return 0;
}

void EnginePart::startEngine()
{
    if (!running && vector3Length(getBodyLinearVelocity()) > 1.8f && kind != ENGINE_ELECTRIC
        && kind != ENGINE_ROCKET) {
        if (owner)
            owner->raiseWarning(WARN_START_REFUSED);
        return;
    }
    running = true;
    killSwitch = false;
    startSound();
}

void EnginePart::checkEngineStop()
{
    if (!owner || !owner->servoMixer.isLocked(ServoMixer::CHANNEL_THROTTLE)) {
        running = false;
        stopSound();
    }
    if (!owner)
        return;
    BodyPart* tank = owner->getPart(tankIndex);
    if (tank && tank->partType == PART_FUEL_TANK && static_cast<FuelTankPart*>(tank)->isEmpty()) {
        running = false;
        stopSound();
    }
}

float EnginePart::engineSpeedPercent() const { return maxOmega != 0 ? engineOmega / (maxOmega * 0.01f) : 0.0f; }

float EnginePart::shaftSpeedPercent() const { return maxOmega != 0 ? shaftOmega / (maxOmega * 0.01f) : 0.0f; }

void EnginePart::flipKillSwitch() { killSwitch = !killSwitch; }

} // namespace vx
