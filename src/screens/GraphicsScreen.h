#pragma once
// The graphics page, with two tabs: the display tab (windowed or full
// screen, immediate presentation, full-screen resolution, colour depth and
// refresh rate) and the detail tab (eleven detail levels, each a row of
// choices limited by what the device supports). Changes go into a working
// copy. The display tab's OK re-creates the device in the new mode and keeps
// it only when the user confirms it in time; the detail tab's OK writes the
// levels into the settings.

#include "host/gfx/GfxTypes.h"
#include "screens/MenuScreen.h"
#include "shell/Settings.h"

namespace vx {

class CheckBox;
class RadioGroup;

inline constexpr int DISPLAY_LABEL_COUNT = 5;
inline constexpr int DETAIL_ROW_COUNT = 11;
inline constexpr int DETAIL_MAX_CHOICES = 5;
inline constexpr int RESOLUTION_COUNT = 10;
inline constexpr int REFRESH_COUNT = 8;
inline constexpr uint32_t DISPLAY_CONFIRM_MS = 7000;

enum GraphicsTab { TAB_DISPLAY = 0, TAB_DETAIL = 1 };

// One row of the detail tab, tied to its setting by name.
struct DetailRow {
    int labelText;
    int32_t GraphicsSettings::*level;
    int32_t GraphicsSettings::*limit; // null: every choice is always offered
    int choiceCount;
    int choiceTexts[DETAIL_MAX_CHOICES];
};

// The rows in the page's order, which is not the order of the settings.
extern const DetailRow DETAIL_ROWS[DETAIL_ROW_COUNT];

class GraphicsScreen : public MenuScreen {
public:
    // The main menu shows the page without thumbs, the pause menu with them.
    explicit GraphicsScreen(bool withThumbs = false);
    ~GraphicsScreen() override;

    int load() override;
    void unload() override;
    void prepare() override;
    void handleInput() override;
    void update() override;
    void render() override;

    void updateDetailButtons();
    void applyWindowedStyle();
    void applyFullScreenStyle();
    void commitDetailSettings();
    void applyDisplayMode();

    int32_t tab() const { return currentTab_; }
    Button* displayTabButton() const { return displayTab_.get(); }
    Button* detailTabButton() const { return detailTab_.get(); }
    RadioGroup* windowedGroup() const { return windowedGroup_.get(); }
    RadioGroup* immediateGroup() const { return immediateGroup_.get(); }
    RadioGroup* detailGroup(int row) const { return detailGroups_[size_t(row)].get(); }
    Button* resolutionLeft() const { return arrows_[0].get(); }
    Button* resolutionRight() const { return arrows_[1].get(); }
    Button* bitsLeft() const { return arrows_[2].get(); }
    Button* bitsRight() const { return arrows_[3].get(); }
    Button* refreshLeft() const { return arrows_[4].get(); }
    Button* refreshRight() const { return arrows_[5].get(); }
    TextLabel* resolutionValue() const { return values_[0].get(); }
    TextLabel* bitsValue() const { return values_[1].get(); }
    TextLabel* refreshValue() const { return values_[2].get(); }
    const GraphicsSettings& workingDetail() const { return workingDetail_; }
    bool workingWindowed() const { return workingWindowed_ != 0; }
    bool workingImmediate() const { return workingImmediate_ != 0; }
    int32_t modeIndex() const { return modeIndex_; }
    int32_t resolutionIndex() const { return resolutionIndex_; }
    int32_t refreshIndex() const { return refreshIndex_; }
    bool colour32() const { return colour32_ != 0; }
    static int resolutionWidth(int i);
    static int resolutionHeight(int i);
    static int refreshRate(int i);
    // The last table entry of that size or rate; 0 when there is none.
    static int resolutionIndexOf(int32_t width, int32_t height);
    static int refreshIndexOf(int32_t rate);

private:
    std::unique_ptr<Button> displayTab_, detailTab_;
    std::array<std::unique_ptr<TextLabel>, DISPLAY_LABEL_COUNT> displayLabels_;
    std::unique_ptr<CheckBox> fullScreenBox_, windowedBox_;
    std::unique_ptr<RadioGroup> windowedGroup_;
    std::unique_ptr<CheckBox> immediateOffBox_, immediateOnBox_;
    std::unique_ptr<RadioGroup> immediateGroup_;
    // Resolution, colour depth and refresh rate, left then right.
    std::array<std::unique_ptr<Button>, 6> arrows_;
    std::array<std::unique_ptr<TextLabel>, 3> values_;
    std::array<std::unique_ptr<TextLabel>, DETAIL_ROW_COUNT> detailLabels_;
    std::array<std::array<std::unique_ptr<CheckBox>, DETAIL_MAX_CHOICES>, DETAIL_ROW_COUNT> detailBoxes_;
    std::array<std::unique_ptr<RadioGroup>, DETAIL_ROW_COUNT> detailGroups_;

    // Only the eleven levels of this copy are used.
    GraphicsSettings workingDetail_;
    uint8_t workingWindowed_ = 1, workingImmediate_ = 0;
    int32_t modeIndex_ = -1;
    int32_t resolutionIndex_ = 0;
    uint8_t colour32_ = 0;
    int32_t refreshIndex_ = 0;
    struct {
        int32_t width = 0, height = 0, format = 0, refreshRate = 0;
    } currentMode_;
    std::array<int32_t, RESOLUTION_COUNT> resolutionWidths_{}, resolutionHeights_{};
    std::array<int32_t, REFRESH_COUNT> refreshRates_{};

    void updateDisplayTab();
    void updateDetailTab();
    void renderDisplayTab();
    void renderDetailTab();
    void handleArrows();
    // The devices of the unchanged settings again, in the window style they ask for.
    void restoreOldStyle(bool oldWindowed);
    // After a restore or reload that failed the page has nothing to draw: it ends.
    void endWhenUnloaded(int loaded);
};

} // namespace vx
