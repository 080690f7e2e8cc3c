#pragma once
// A fuel tank or, with fuel type 2, a battery: engines name it by part index
// and draw from it. Its block follows the body block.
// TODO(#9): fuel burn, the fuel warnings and the battery factor.

#include "aircraft/BodyPart.h"

namespace vx {

class FuelTankPart : public BodyPart {
public:
    static constexpr std::int32_t FUEL_BATTERY = 2;

    FuelTankPart();
    ~FuelTankPart() override;

    int readPartBlock(std::istream& in, Renderer* renderer, FlyingModel* owningModel) override;
    int writePartBlock(std::ostream& out, bool withMesh) override;
    void resetMotion() override;

    bool isEmpty() const { return level <= 0; }
    void refill();
    void setFillLevel(float percent);

    float capacity = 6.0f, defaultCapacity = 6.0f;
    float level = 6.0f;
    float percent = 100.0f;
    float fillLevel = 100.0f, defaultFillLevel = 100.0f;
    bool unlimitedFuel = false;
    bool lowWarningGiven = false;
    std::int32_t fuelType = 1;
};

} // namespace vx
