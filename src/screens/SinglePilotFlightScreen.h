#pragma once
// The flight the main menu starts: one pilot with the start positions of the
// landscape, a custom start of his own, launches and the intro text.

#include "screens/FlightScreen.h"

namespace vx {

class SinglePilotFlightScreen : public FlightScreen {
public:
    int load() override;
    void handleInput() override;
    void update() override;

    virtual void selectNextStartPosition();
    virtual void saveCustomStart();
    virtual void launchAtStart();
    virtual void launchAtStartFast();
    // While the fire key is held, one bullet every fireInterval ms of frame time.
    virtual void fire();

    // The intro line during the flight's first seven seconds.
    void showIntroText(const char* introText);

    int fireClock = 0;
    int fireInterval = 200;
};

} // namespace vx
