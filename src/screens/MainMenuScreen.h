#pragma once
// The first page after start-up and the last before the exit picture: eight
// picture buttons on a circle (flight, graphics, credits, help, exit and
// three for features this program does not have) and one flag per language,
// the current one framed in green.

#include "screens/MenuScreen.h"

#include <vector>

namespace vx {

inline constexpr int MAIN_BUTTON_COUNT = 8;
// Flags per row; further rows stack upwards, so every flag stays on screen.
inline constexpr int FLAGS_PER_ROW = 7;

enum MainButton {
    BUTTON_ONE_PILOT,
    BUTTON_TWO_PILOTS,
    BUTTON_SPANNER,
    BUTTON_WHITE_KNIGHT,
    BUTTON_TUTORIAL,
    BUTTON_CREDITS,
    BUTTON_HELP,
    BUTTON_EXIT,
};

class MainMenuScreen : public MenuScreen {
public:
    MainMenuScreen();
    ~MainMenuScreen() override;

    int load() override;
    void unload() override;
    void handleInput() override;
    void update() override;
    void render() override;
    // Before the first flight: the notice, then the transmitter set-up.
    void promptFirstUse();

    Button* button(int k) const { return buttons_[size_t(k)].get(); }
    int flagCount() const { return int(flags_.size()); }
    Button* flag(int i) const { return flags_[size_t(i)].get(); }
    // The top-left corner of button k in screen fractions.
    static void buttonCorner(int k, float& x, float& y);
    static void flagCorner(int i, float& x, float& y);

private:
    void runFlight();
    void runCredits();
    void runGraphicsPage();
    void chooseLanguage(int i);

    std::array<std::unique_ptr<UiTexture>, MAIN_BUTTON_COUNT> buttonTextures_;
    std::array<std::unique_ptr<Button>, MAIN_BUTTON_COUNT> buttons_;
    std::vector<std::unique_ptr<Button>> flags_;
    std::vector<std::unique_ptr<UiTexture>> flagTextures_;
};

} // namespace vx
