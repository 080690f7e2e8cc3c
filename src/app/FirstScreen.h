#pragma once
// The screen the simulator opens with until the main menu exists: it clears
// the window every frame and ends on Escape or when the window is closed.

#include "shell/Screen.h"

namespace vx {

class FirstScreen : public Screen {
public:
    void pollInput() override;
    void render() override;
};

} // namespace vx
