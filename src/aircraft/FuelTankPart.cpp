/*
 * Runs a tank or battery down as engines draw on it, keeping level in the units of capacity and
 * percent for the warning and power thresholds. fillLevel is the percentage a refill returns to,
 * so loading, resetMotion() and setFillLevel() all end in refill(), which also re-arms the low
 * warning. Level is not part of the written record; it is derived again on load.
 */
#include "aircraft/FuelTankPart.h"

#include <istream>
#include <ostream>
#include <string>

#include "aircraft/FlyingModel.h"

namespace vx {

FuelTankPart::FuelTankPart()
{
    partType = PART_FUEL_TANK;
    category = 3;
    role = 9;
}

FuelTankPart::~FuelTankPart() = default;

void FuelTankPart::resetMotion()
{
    BodyPart::resetMotion();
    refill();
}

void FuelTankPart::stepPart(float dt) { BodyPart::stepPart(dt); }

bool FuelTankPart::consumeFuel(float rate, float dt)
{
    if (unlimitedFuel) {
        percent = 100.0f;
        level = capacity;
        return false;
    }
    level -= rate * dt;
    if (level <= 0) {
        level = 0;
        percent = 0;
        if (owner)
            owner->raiseWarning(WARN_OUT_OF_FUEL);
        return true;
    }
    // Zero capacity would divide by zero, so such a tank reads 0 percent.
    percent = capacity != 0 ? level * 100.0f / capacity : 0.0f;
    if (!lowWarningGiven && percent < 10.0f) {
        lowWarningGiven = true;
        if (owner)
            owner->raiseWarning(fuelType == FUEL_BATTERY ? WARN_BATTERY_LOW : WARN_FUEL_LOW);
    }
    return false;
}

void FuelTankPart::refill()
{
    lowWarningGiven = false;
    percent = fillLevel;
    // With capacity 6 and fillLevel 50 this gives 6 * 0.01 * 50 = 3.
    level = capacity * 0.01f * fillLevel;
}

void FuelTankPart::setFillLevel(float percentFull)
{
    fillLevel = percentFull;
    refill();
}

float FuelTankPart::batteryPowerFactor() const
{
    // At 10 percent the factor is 10 * 0.05 = 0.5; at 20 the ramp meets 1.0, so power fades
    // without a jump.
    if (fuelType == FUEL_BATTERY && percent < 20.0f)
        return percent * 0.05f;
    return 1.0f;
}

int FuelTankPart::readPartBlock(std::istream& in, Renderer* renderer, FlyingModel* owningModel)
{
    const int bodyResult = readBodyBlock(in, renderer, owningModel);
    std::string label;
    in >> label >> fuelType >> label >> capacity >> label >> defaultCapacity >> label >> fillLevel >> label >>
        defaultFillLevel;
    refill();
    if (bodyResult != 0)
        return bodyResult;
    return in.fail() ? MODEL_FILE_ERROR : 0;
}

int FuelTankPart::writePartBlock(std::ostream& out, bool withMesh)
{
    writeBodyBlock(out, withMesh);
    out << "fuelType " << fuelType << " capacity " << capacity << " dcapacity " << defaultCapacity
        << " fillLevel " << fillLevel << " defFillLevel " << defaultFillLevel << '\n';
    return 0;
}

void FuelTankPart::storeDefaults()
{
    BodyPart::storeDefaults();
    defaultCapacity = capacity;
    defaultFillLevel = fillLevel;
}

void FuelTankPart::restoreDefaults()
{
    BodyPart::restoreDefaults();
    // Level and percent keep their values here until the next refill().
    capacity = defaultCapacity;
    fillLevel = defaultFillLevel;
}

} // namespace vx
