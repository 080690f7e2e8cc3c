#pragma once
// Edits the channel record of one controller: which raw channel each stick
// function reads, which channels are reversed, smoothing, and the minimum,
// centre and maximum of all eight raw channels, captured live in two guided
// phases (centre, then extremes). The calibrated values show as bars, with an
// arrow from each function row down to the channel it reads. OK stores the
// record as the controller's live record and returns the controller number;
// Cancel and Escape return RESULT_CANCEL and leave the record as it was.

#include "screens/MenuScreen.h"
#include "shell/ControllerChannels.h"

#include <array>
#include <memory>

namespace vx {

class CheckBox;
class RadioGroup;

inline constexpr int CALIBRATION_FUNCTION_ROWS = 4;
// The stick functions of the rows, top to bottom: throttle, elevator, aileron, rudder.
inline constexpr int CALIBRATION_ROW_FUNCTIONS[CALIBRATION_FUNCTION_ROWS] = {1, 3, 4, 2};

enum CalibrationPhase { PHASE_IDLE = 0, PHASE_CENTRE = 1, PHASE_EXTREMES = 2 };

class CalibrationScreen : public MenuScreen {
public:
    explicit CalibrationScreen(int controller);
    ~CalibrationScreen() override;

    int load() override;
    void unload() override;
    int run() override;
    void prepare() override;
    // The keyboard and mouse, then every game controller and transmitter
    // interface (the set-up wizard reads them the same way).
    void pollInput() override;
    void handleInput() override;
    void update() override;
    void render() override;

    int controller() const { return controller_; }
    int phase() const { return phase_; }
    int barLevel(int c) const { return barLevels_[c]; }
    int functionChannel(int row) const { return functionChannels_[size_t(row)]; }
    const ControllerChannels& workingRecord() const { return workingRecord_; }
    Button* stepButton() const { return stepButton_.get(); }
    CheckBox* functionBox(int row, int c) const { return functionBoxes_[size_t(row)][size_t(c)].get(); }
    CheckBox* reverseSwitch(int c) const { return reverseSwitches_[size_t(c)].get(); }
    CheckBox* smoothingOnBox() const { return smoothingOn_.get(); }
    TextLabel* instructionLabel() const { return instructionLabel_.get(); }

private:
    void refreshDisplayRecord();
    void centreOneSidedChannels();
    void clearUnusedChannels();
    // The captures of every channel whose range is not empty become its calibration.
    void applyCaptures();
    // The serial or parallel interface of a controller number; nothing for other numbers.
    static void openInterface(int controller);
    static void closeInterface(int controller);
    void selectWidgetsFromRecord();
    void enterPhase();
    void drawBars();
    void drawFunctionArrows();

    std::unique_ptr<UiTexture> switchUpTexture_, switchDownTexture_;
    std::unique_ptr<Button> stepButton_;
    std::array<std::unique_ptr<TextLabel>, CALIBRATION_FUNCTION_ROWS> functionLabels_;
    std::unique_ptr<TextLabel> reverseLabel_, smoothingLabel_;
    std::array<std::unique_ptr<TextLabel>, CHANNEL_COUNT> channelLabels_;
    std::unique_ptr<TextLabel> valuesLabel_;
    std::unique_ptr<TextLabel> instructionLabel_;
    std::unique_ptr<TextLabel> headingLabel_;
    std::array<std::array<std::unique_ptr<CheckBox>, CHANNEL_COUNT>, CALIBRATION_FUNCTION_ROWS> functionBoxes_;
    std::array<std::unique_ptr<CheckBox>, CHANNEL_COUNT> reverseSwitches_;
    std::unique_ptr<CheckBox> smoothingOff_, smoothingOn_;
    std::array<std::unique_ptr<RadioGroup>, CALIBRATION_FUNCTION_ROWS> functionGroups_;
    std::unique_ptr<RadioGroup> smoothingGroup_;
    int controller_;
    int openController_ = -1;
    int barLevels_[CHANNEL_COUNT] = {};
    std::array<int, CHANNEL_COUNT> captureMin_{}, captureMax_{}, captureCentre_{};
    int phase_ = PHASE_IDLE, shownPhase_ = PHASE_IDLE;
    ControllerChannels previousRecord_, workingRecord_;
    // The calibration a channel keeps when the capture finds no range for it.
    ControllerChannels recordBeforeCapture_;
    std::array<int, CALIBRATION_FUNCTION_ROWS> functionChannels_{};
};

} // namespace vx
