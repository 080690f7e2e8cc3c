#pragma once
// A part that holds fuel, or with fuel type 2 an electric battery. Engines
// name it by part index and draw from it every step; it raises the low and
// empty warnings and weakens an electric motor as the battery runs down.

#include <iosfwd>

#include "aircraft/BodyPart.h"

namespace vx {

class FuelTankPart : public BodyPart {
public:
    static constexpr int FUEL_BATTERY = 2;

    FuelTankPart();
    ~FuelTankPart() override;

    void resetMotion() override;
    void stepPart(float dt) override;
    int readPartBlock(std::istream& in, Renderer* renderer, FlyingModel* owningModel) override;
    int writePartBlock(std::ostream& out, bool withMesh) override;
    void storeDefaults() override;
    void restoreDefaults() override;

    // True when this call emptied the tank or it was empty already.
    bool consumeFuel(float rate, float dt);
    bool isEmpty() const { return level <= 0; }
    void refill();
    void setFillLevel(float percentFull);
    float batteryPowerFactor() const;

    float capacity = 6.0f, defaultCapacity = 6.0f;
    float level = 6.0f;
    float percent = 100.0f;
    float fillLevel = 100.0f, defaultFillLevel = 100.0f;
    bool unlimitedFuel = false;
    bool lowWarningGiven = false;
    int fuelType = 1;
};

} // namespace vx
