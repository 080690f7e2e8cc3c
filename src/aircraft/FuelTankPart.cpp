#include "aircraft/FuelTankPart.h"

#include <istream>
#include <ostream>

#include "aircraft/ModelBase.h"

namespace vx {

FuelTankPart::FuelTankPart()
{
    partType = PART_FUEL_TANK;
    category = 3;
    role = 9;
}

FuelTankPart::~FuelTankPart() = default;

int FuelTankPart::readPartBlock(std::istream& in, Renderer* renderer, FlyingModel* owningModel)
{
    if (const int result = readBodyBlock(in, renderer, owningModel))
        return result;
    std::string label;
    in >> label >> fuelType >> label >> capacity >> label >> defaultCapacity >> label >> fillLevel >> label
        >> defaultFillLevel;
    if (!in)
        return MODEL_FILE_ERROR;
    refill();
    return 0;
}

int FuelTankPart::writePartBlock(std::ostream& out, bool withMesh)
{
    writeBodyBlock(out, withMesh);
    out << "fuelType " << fuelType << " capacity " << capacity << " dcapacity " << defaultCapacity << " fillLevel "
        << fillLevel << " defFillLevel " << defaultFillLevel << '\n';
    return 0;
}

void FuelTankPart::resetMotion()
{
    BodyPart::resetMotion();
    refill();
}

void FuelTankPart::refill()
{
    lowWarningGiven = false;
    percent = fillLevel;
    level = capacity * 0.01f * fillLevel;
}

void FuelTankPart::setFillLevel(float newPercent)
{
    fillLevel = newPercent;
    refill();
}

} // namespace vx
