#pragma once
// A flight of one aircraft: its landscape and model from the settings, the
// sticks into its servo mixer, its instruments and warnings, the transmitter
// range and glitches, the pilot's moves and the restarts.

#include <cstdint>

#include "screens/FlightScreenBase.h"

namespace vx {

class AnimatedImage;
class FlyingModel;
class NeedleGauge;
class TextLabel;

class FlightScreen : public FlightScreenBase {
public:
    FlightScreen();
    ~FlightScreen() override;

    int load() override;
    void unload() override;
    void handleInput() override;
    void update() override;
    void render() override;

    void afterStep() override;
    int resumeAfterPause() override;
    bool restoreFlownChoice() override;
    int loadAircraft() override;
    int loadLandscape() override;
    void applyFailureSettings() override;
    std::unique_ptr<Screen> createPauseMenu() override;
    void resetHudState() override;

    virtual void cycleView();
    virtual void movePilot();
    virtual void toggleEngines();
    virtual void toggleEngineKill();
    virtual void updateGear();
    virtual void updateFlaps();
    virtual void updateMulticam();
    virtual void checkRestart();

    // The aircraft's newest warning as a status text (after `prefix` when
    // given); true only when it reports the aircraft destroyed.
    bool showAircraftWarning(const char* prefix = nullptr);

    FlyingModel* aircraft = nullptr; // owned by the scene
    Button* windArrow = nullptr;
    AnimatedImage* transmitterIcon = nullptr;
    AnimatedImage* glitchIcon = nullptr;
    NeedleGauge* pitchGauge = nullptr;
    NeedleGauge* rollGauge = nullptr;
    NeedleGauge* rpmGauge = nullptr;
    NeedleGauge* rotorRpmGauge = nullptr;
    TextLabel* altitudeLabel = nullptr;
    TextLabel* speedLabel = nullptr;
    float distanceSquared = 0;
    int crashTime = 0;
    int crashRestartDelay = 5000;
    int outOfRangeTime = 0;
    int outOfRangeRestartDelay = 10000;
    float pilotMoveFactor = 1.0f;
    int pilotMoveInterval = 500;
    int pilotMoveClock = 0;
    int glitchRemaining = 0;
    std::uint8_t glitchActive = 0;
    std::uint8_t gearOn = 0, flapsOn = 0;
    bool controllerChecked = false;
    // The choice of the latest flight that loaded whole, and which part of the latest load failed.
    struct FlownChoice {
        bool loaded = false;
        std::int32_t aircraft = 0, landscape = 0;
        bool photo = false;
    } flown;
    bool landscapeFailed = false, aircraftFailed = false;

protected:
    void drawStatusLine();
    void drawRangeIndicator();
    void drawWindArrow();
    void drawInstruments();
    void setFlapsControl();
    void setGearControl();
    void updateListener();
    // The radio-range squared of the scene (0 without one).
    float rangeSquared() const;
    void deleteWidgets();
    // Once per flight: a stored controller that is not there now is said,
    // with the way to find the ones that are; the choice stays stored.
    void sayMissingController();
    // The second view's size, corner and camera from the settings.
    void copyMulticamToScene();
};

} // namespace vx
