#pragma once
// Binds each key action to a keyboard key, a game controller button or hat,
// a transmitter interface button, or a controller channel pushed past half
// way. The actions stand on two tabbed pages as rows of two buttons (the
// bound input, the action's name); clicking a row's input waits for the next
// input the user operates. The page edits a copy of the settings: OK copies
// it back, Cancel and Escape drop it. While it runs every transmitter
// interface is open and the live controller records follow the inputs.

#include "screens/MenuScreen.h"
#include "shell/KeyAction.h"
#include "shell/Settings.h"

#include <array>
#include <memory>
#include <string>

namespace vx {

class CheckBox;
class RadioGroup;

inline constexpr int KEY_PAGE_COUNT = 2;
inline constexpr int KEY_PAGE_0_ROWS = 22;
inline constexpr int KEY_PAGE_1_ROWS = 21;

class KeyAssignmentScreen : public MenuScreen {
public:
    KeyAssignmentScreen();
    ~KeyAssignmentScreen() override;

    int load() override;
    void unload() override;
    int run() override;
    void prepare() override;
    void pollInput() override;
    void handleInput() override;
    void update() override;
    void render() override;
    void rebuild() override;

    // The first input operated at the latest poll, in the page's order of
    // search: keys, game controllers, serial interfaces, the parallel interface.
    bool detectInput(int& kind, int& code) const;

    static std::string inputName(int kind, int code);
    static const char* keyName(int code);
    static std::string actionName(int action);

    int captureRow() const { return captureRow_; }
    int pageRowCount() const { return pageRowCount_; }
    // The action of a row of the current page, -1 outside it.
    int rowAction(int row) const;
    Button* bindingButton(int row) const;
    Button* actionButton(int row) const;
    Button* defaultsButton() const { return defaultsButton_.get(); }
    Button* tabButton(int page) const { return pageTabButtons_[size_t(page)].get(); }
    CheckBox* gearToggleBox() const { return gearToggleBox_.get(); }
    CheckBox* gearHoldBox() const { return gearHoldBox_.get(); }
    CheckBox* flapsToggleBox() const { return flapsToggleBox_.get(); }
    CheckBox* flapsHoldBox() const { return flapsHoldBox_.get(); }
    const Settings& workingSettings() const { return workingSettings_; }
    int currentPage() const { return currentTab_; }

private:
    void rebuildRows();
    void setRowCaptions(int row);
    void setCaptureEnabled(bool enabled);
    void readControllerRecords();

    std::unique_ptr<Button> defaultsButton_;
    std::array<std::unique_ptr<Button>, KEY_ACTION_COUNT> bindingButtons_;
    std::array<std::unique_ptr<Button>, KEY_ACTION_COUNT> actionButtons_;
    Settings workingSettings_;
    // Built as a string and cut to the width its button shows.
    std::string bindingText_;
    int captureRow_ = -1;
    std::array<int, KEY_ACTION_COUNT> pageActions_{};
    std::array<uint8_t, KEY_ACTION_COUNT> rowGaps_{};
    int pageRowCount_ = 0;
    const int* pageList_ = nullptr;
    std::array<std::unique_ptr<Button>, KEY_PAGE_COUNT> pageTabButtons_;
    std::unique_ptr<TextLabel> gearLabel_;
    std::unique_ptr<CheckBox> gearToggleBox_, gearHoldBox_;
    std::unique_ptr<RadioGroup> gearGroup_;
    std::unique_ptr<TextLabel> flapsLabel_;
    std::unique_ptr<CheckBox> flapsToggleBox_, flapsHoldBox_;
    std::unique_ptr<RadioGroup> flapsGroup_;
};

} // namespace vx
