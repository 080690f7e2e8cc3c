/*
 * Turns clicks on the thumbs into option pages and ends the menu on Return or Exit. The base class
 * handles input first; then one pass down the list opens a page for each click or result code it
 * meets. The shared result carries a code from one page to the next test.
 */
#include "screens/PauseMenuScreen.h"

#include "host/files/Files.h"
#include "screens/MenuPages.h"
#include "shell/Globals.h"
#include "shell/Language.h"
#include "shell/Settings.h"
#include "widgets/Button.h"
#include "widgets/TextLabel.h"

namespace vx {

PauseMenuScreen::PauseMenuScreen()
{
    showOk_ = showCancel_ = false;
    slidingIn_ = true;
    pauseMenuMode_ = true;
}

int PauseMenuScreen::load()
{
    if (int r = MenuScreen::load(); r != 0)
        return r;
    title_->setCaption(text(86));
    helpCaption_->setPosition(0.4f, 0.48f);
    helpCaption_->setSize(0.2f, 0.04f);
    helpCaption_->setTextAlignment(ALIGN_CENTRE, ALIGN_CENTRE);
    // Thumbs of pages this program does not have yet stay disabled.
    const bool exists[THUMB_COUNT - 1] = {
        bool(menuPages.aircraft), bool(menuPages.landscape), bool(menuPages.controllerWizard),
        bool(menuPages.wind),     bool(menuPages.failures),  bool(menuPages.graphics),
        bool(menuPages.sound),    bool(menuPages.keyAssignment),
    };
    // The last thumb has no entry in exists; testing for it first keeps the index inside the
    // array.
    for (int i = 0; i < THUMB_COUNT; ++i)
        thumbs_[size_t(i)]->setEnabled(i == THUMB_COUNT - 1 || exists[i]);
    returnButton_->setEnabled(true);
    return 0;
}

void PauseMenuScreen::handleInput()
{
    MenuScreen::handleInput();
    // During the slide-in only the base class's handling runs, so no page can open yet.
    if (slidingIn_)
        return;

    // Thumb numbers count from 1, the array from 0. A click counts only while the page is not
    // done; a matching result code counts either way.
    auto wants = [this](int thumb, int32_t code) {
        return result == code || (!done && thumbs_[size_t(thumb - 1)] && thumbs_[size_t(thumb - 1)]->wasClicked());
    };
    SinglePilotSettings& single = settings.singlePilot;
    // A page that ends with another thumb's code leads straight to that page;
    // a code for a test earlier in this list is taken up in the next frame.
    if (wants(1, RESULT_TAB_AIRCRAFT))
        openAircraftPage(single.aircraft);
    if (wants(2, RESULT_TAB_LANDSCAPE))
        openLandscapePage(single.landscape, single.photo, true);
    if (wants(4, RESULT_TAB_WIND))
        openWindPage();
    if (wants(3, RESULT_TAB_CONTROLLER))
        openControllerWizard(single.controller, false);
    if (wants(5, RESULT_TAB_FAILURES))
        openFailuresPage();
    if (wants(6, RESULT_TAB_GRAPHICS))
        openGraphicsPage();
    if (wants(7, RESULT_TAB_SOUND))
        openSoundPage();
    if (wants(8, RESULT_TAB_KEYS))
        openKeyAssignmentPage();

    // Tested last, so an option page that ends with one of these codes closes the menu in the same
    // frame.
    if (result == RESULT_EXIT || result == RESULT_RETURN) {
        done = 1;
        slideOut();
    }
}

PauseMenuScreen::~PauseMenuScreen() { unload(); }

} // namespace vx
