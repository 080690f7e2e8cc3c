#pragma once
// Asks whether a new display mode stays. Without an answer it reverts once
// the time-out has passed on the wall clock, also while the window is
// minimised, so an unusable mode cannot stay. Results: 1 keep, 0 revert.

#include "screens/MenuScreen.h"

namespace vx {

class DisplayModeConfirmScreen : public MenuScreen {
public:
    DisplayModeConfirmScreen(const char* message, uint32_t timeoutMs);
    ~DisplayModeConfirmScreen() override;

    int load() override;
    void unload() override;
    int run() override;
    void handleInput() override;
    void update() override;
    void render() override;

    Button* keepButton() const { return keep_.get(); }
    Button* revertButton() const { return revert_.get(); }
    uint32_t elapsed() const { return elapsed_; }

private:
    std::unique_ptr<Button> revert_;
    std::unique_ptr<Button> keep_;
    std::unique_ptr<TextLabel> messageLabel_;
    std::unique_ptr<ScreenElement> panel_;
    std::string text_;
    uint32_t startTime_ = 0;
    uint32_t elapsed_ = 0;
    uint32_t timeout_;
};

} // namespace vx
