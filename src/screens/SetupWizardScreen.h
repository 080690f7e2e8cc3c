#pragma once
// The transmitter set-up wizard: it looks for a live signal on the
// parallel-port and serial interfaces, lists them with every game controller
// and the keyboard, and leads the user of the chosen one through centring the
// sticks, moving them to their ends and centring them again while the
// channels show live; users of the parallel and the maker's USB interface
// then pick their transmitter's make. The result goes to the calibration page
// (the keyboard to the key assignment page), which stores it. Two game
// controllers are recognised on first use and set up without a question.

#include "screens/MenuScreen.h"
#include "screens/ChannelBars.h"
#include "shell/ControllerChannels.h"

#include <array>
#include <memory>

namespace vx {

class TextLabel;

inline constexpr int WIZARD_LIST_SIZE = 14;
// Rows shown at once: with more entries the list pages, so the rows and the
// list page button always stay above Cancel.
inline constexpr int WIZARD_ROWS_PER_PAGE = 7;
inline constexpr int WIZARD_BRAND_COUNT = 5;

enum WizardStage {
    STAGE_START = 1,
    STAGE_SEARCH = 2,
    STAGE_CHOOSE = 3,
    STAGE_CENTRE = 4,
    STAGE_EXTREMES = 5,
    STAGE_CENTRE_AGAIN = 6,
    STAGE_BRAND = 7,
};

class SetupWizardScreen : public MenuScreen {
public:
    SetupWizardScreen(int32_t controller, bool autoStart);
    ~SetupWizardScreen() override;

    int load() override;
    void unload() override;
    void prepare() override;
    void pollInput() override;
    void handleInput() override;
    void update() override;
    void render() override;

    int stage() const { return stage_; }
    int listCount() const { return listCount_; }
    int listEntry(int i) const { return i >= 0 && i < WIZARD_LIST_SIZE ? listEntries_[size_t(i)] : -1; }
    int selectedController() const { return selectedController_; }
    int chosenBrand() const { return chosenBrand_; }
    // The list row shown first (a multiple of the rows per page).
    int firstListRow() const { return firstListRow_; }
    const ControllerChannels& workingRecord() const { return workingRecord_; }
    int barLevel(int c) const { return barLevels_[size_t(c)]; }
    float arrowAngle() const { return arrowAngle_; }
    float arrowPulse() const { return arrowPulse_; }
    Button* startButton() const { return startButton_.get(); }
    Button* directButton() const { return directButton_.get(); }
    Button* exitButton() const { return exitButton_.get(); }
    Button* continueButton() const { return continueButton_.get(); }
    Button* listButton(int i) const { return listButtons_[size_t(i)].get(); }
    Button* listViewButton() const { return listViewButton_.get(); }
    Button* brandButton(int k) const { return brandButtons_[size_t(k)].get(); }
    Button* previousPageButton() const { return previousPageButton_.get(); }
    Button* nextPageButton() const { return nextPageButton_.get(); }
    TextLabel* infoLabel() const { return infoLabel_.get(); }
    TextLabel* controllerNameLabel() const { return controllerNameLabel_.get(); }

private:
    void probeInterfaces();
    void appendEntry(int controller);
    void autoConfigureKnownController();
    void showStage();
    void openSelectedInterface();
    void updateLiveChannels();
    void captureRawChannels(std::array<int32_t, CHANNEL_COUNT>& out) const;
    void trackExtremes();
    void centreOneSidedCaptures();
    void clearUnusedCaptures();
    void applyCaptures(const std::array<int32_t, CHANNEL_COUNT>& centres);
    void placeListRows();
    void continueClicked();
    void storeAndCalibrate();
    void runKeyAssignment();
    void runCalibration(int controller);
    void runControllerList();
    bool asksForBrand() const;
    void animateArrows();
    void placeArrow(float x, float y, float angle);
    void drawList();
    void drawBrands();
    void drawLiveChannels();
    void drawStickArrows();
    void drawCirclingArrows();
    void drawHighlightedRow(Button& row);

    std::unique_ptr<TextLabel> infoLabel_, introLabel_, controllerNameLabel_;
    std::unique_ptr<Button> startButton_, directButton_, exitButton_;
    std::unique_ptr<UiTexture> arrowTexture_;
    std::unique_ptr<Button> continueButton_;
    int32_t shownStage_ = -1;
    int32_t stage_ = STAGE_START;
    std::array<std::unique_ptr<Button>, WIZARD_LIST_SIZE> listButtons_;
    std::unique_ptr<Button> listViewButton_, highlightBar_;
    std::unique_ptr<UiTexture> darkGreenTexture_;
    std::array<int32_t, WIZARD_LIST_SIZE> listEntries_{};
    int32_t listCount_ = 0;
    float listBoxWidth_ = 0.3f;
    std::unique_ptr<UiTexture> transmitterTexture_;
    std::unique_ptr<ScreenElement> transmitterPicture_, arrowElement_;
    std::array<std::unique_ptr<TextLabel>, CHANNEL_COUNT> channelLabels_;
    int32_t selectedController_ = -1;
    ControllerChannels workingRecord_, previousRecord_;
    // The selection's live record when the capture began: what a channel
    // that gave no reading at all keeps.
    ControllerChannels startRecord_;
    std::array<int32_t, CHANNEL_COUNT> captureMin_{}, captureMax_{}, centreFirst_{}, centreSecond_{};
    int barLevels_[CHANNEL_BAR_COUNT] = {};
    float leftStickX_ = 0.18f, leftStickY_ = 0.455f, rightStickX_ = 0.32f, rightStickY_ = 0.455f;
    float arrowRadius_ = 0.035f, arrowAngle_ = -1.570795f, arrowPulse_ = 0.0f;
    int32_t controller_;
    std::array<std::unique_ptr<Button>, WIZARD_BRAND_COUNT> brandButtons_;
    int32_t chosenBrand_ = 0;
    bool autoStart_;
    int32_t firstListRow_ = 0;
    std::unique_ptr<Button> previousPageButton_, nextPageButton_;
    // The selection whose interface update opened (or failed to open): a
    // failed open is not tried again every frame.
    int32_t openedFor_ = -1;
};

} // namespace vx
