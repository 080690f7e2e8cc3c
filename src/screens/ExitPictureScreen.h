#pragma once
// The full-screen picture shown for ten seconds when the program ends. Close
// requests are ignored while it shows; it ends by the wall clock, also behind
// a minimised window, and then asks the program to quit.

#include "screens/MenuScreen.h"

namespace vx {

inline constexpr uint32_t EXIT_PICTURE_MS = 10000;

class ExitPictureScreen : public MenuScreen {
public:
    ExitPictureScreen();
    ~ExitPictureScreen() override;

    int load() override;
    int run() override;
    void pollInput() override;
    void handleInput() override;
    void update() override;

private:
    void finish();

    uint32_t displayTime_ = EXIT_PICTURE_MS;
    uint32_t startTime_ = 0;
};

} // namespace vx
