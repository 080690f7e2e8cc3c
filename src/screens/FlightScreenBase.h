#pragma once
// The per-frame machinery every flight shares: controller polling, the fixed
// 10 ms step loop, the keyboard sticks, the pause hand-over, the loading
// picture, the flight's textures and the status line, and the views and
// zoom. FlightScreen adds the aircraft and its instruments.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/math/Matrix.h"
#include "screens/FlightFrame.h"
#include "shell/Screen.h"

namespace vx {

class Button;
class Scene;
class UiTexture;

class FlightScreenBase : public Screen {
public:
    FlightScreenBase();
    ~FlightScreenBase() override;

    int load() override;
    void unload() override;
    int run() override;
    void pollInput() override;
    void handleInput() override;
    void update() override;

    // Around every 10 ms scene step.
    virtual void physicsStep(float dt);
    virtual void afterStep();
    virtual void beforeStep();
    // Back from the pause menu: what the menu changed is loaded; 0 or the failed load's code.
    virtual int resumeAfterPause();
    // The choice whose load failed gives way to the one that flew before;
    // false when there is none to go back to.
    virtual bool restoreFlownChoice();
    virtual int loadAircraft();
    virtual int loadLandscape();
    virtual void markAircraftChanged();
    virtual void markLandscapeChanged();
    // Called by the option pages on the flight they were opened from.
    virtual void applyFailureSettings();
    virtual void applyWindSettings();
    virtual void applySoundSettings();
    virtual void setView(int view, bool showText);
    // Null: the flight has no pause menu, and Escape ends it.
    virtual std::unique_ptr<Screen> createPauseMenu();
    virtual void zoomIn();
    virtual void zoomOut();
    virtual void changeSimulationSpeed();
    virtual void toggleThermals();
    virtual void toggleDials();
    virtual void toggleWindIcon();
    virtual void resetHudState();

    // The text becomes the status line's caption and shows for three seconds.
    void showStatusText(const char* text);
    // Held keys into the keyboard sticks, and those into the controller's record.
    void updateKeyboardSticks(int controller);
    // A failure page with a language text.
    virtual void showMessagePage(int textNumber);
    // A failure page with the text; a message box when the page cannot show.
    virtual void showMessage(const std::string& message);

    // The frame clock, read once per frame; the program's millisecond clock
    // unless a test or benchmark scripts it.
    std::function<uint32_t()> clock;

    UiTexture* blackTexture = nullptr;
    UiTexture* transmitterTexture = nullptr;
    UiTexture* transmitterZapTexture = nullptr;
    UiTexture* windArrowTexture = nullptr;
    UiTexture* loadingTexture = nullptr;
    UiTexture* dialRpmTexture = nullptr;
    UiTexture* dialRotorRpmTexture = nullptr;
    UiTexture* needleRpmTexture = nullptr;
    UiTexture* dialOrientTexture = nullptr;
    UiTexture* needlePitchTexture = nullptr;
    UiTexture* needleRollTexture = nullptr;
    Button* statusLine = nullptr;
    Scene* scene = nullptr;
    int landscapeIndex = 0;
    std::uint8_t photoLandscape = 0;
    float aspectRatio = 1.0f;
    Matrix projection = Matrix::identity();
    int keyRepeatClock = 0;
    int keyRepeatPeriod = 40;
    int frameMs = 0;
    FixedStepClock stepClock;
    int stepsThisFrame = 0;
    int rawFrameMs = 0;
    // Capped frame time since the flight was made: the intro text plays once,
    // not again after a reload.
    int flightClock = 0;
    int statusAge = STATUS_SHOW_MS;
    int statusShowTime = STATUS_SHOW_MS;
    std::uint32_t statusAlpha = 0x7F000000u;
    // Whole percent (50 to 150); simulationSpeed follows it.
    int speedPercent = 100;
    float simulationSpeed = 1.0f;
    int stepCount = 0;
    int keyboardAileron = 0, keyboardElevator = 0, keyboardRudder = 0, keyboardThrottle = 0;
    int simulatedMs = 0;
    std::uint8_t reloadAll = 0, aircraftChanged = 0, landscapeChanged = 0;

protected:
    // Escape: the pause menu, and what its result asks of the flight.
    void pauseFlight();
    // The pause menu, tried once more after a failed load (its page of text
    // 239 after a second failure): its result.
    int runPauseMenu();
    bool photographic() const { return photoLandscape != 0; }
    // The flight is still running this frame.
    bool flying() const;
    void deleteScene();
    // A picture of the pictures folder (the current directory) into an empty
    // slot; one that does not load is said with its name and cause.
    int loadNeededPicture(UiTexture*& slot, const char* fileName);
    // One zoom step of the current view while the action is held: +1 in, -1 out.
    void zoom(int action, int direction);
};

// The Single Pilot "Controller" held to the controller records.
int flightController();

} // namespace vx
