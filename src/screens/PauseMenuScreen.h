#pragma once
// The page a flight opens on Escape: the nine thumbs slide in from the left,
// each of the first eight opens an option page, the ninth the help; Return
// and Exit end it with RESULT_RETURN or RESULT_EXIT after a slide-out.

#include "screens/MenuScreen.h"

namespace vx {

class PauseMenuScreen : public MenuScreen {
public:
    PauseMenuScreen();
    ~PauseMenuScreen() override;

    int load() override;
    void handleInput() override;
};

} // namespace vx
