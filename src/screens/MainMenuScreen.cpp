/*
 * Lays out the main menu as a ring of buttons beside rows of language flags, and starts the other
 * pages from it. A click goes from handleInput to a run method, which unloads this page, runs the
 * other to its end and loads this one again, so the widgets and textures are new objects
 * afterwards. A failed reload sets done, which handleInput tests before going on to another
 * button. update supplies the help text for whatever the mouse is over, and render draws the
 * widgets and then frames the flag of the language in use.
 */
#include "screens/MainMenuScreen.h"

#include "host/files/Files.h"
#include "platform/Canvas.h"
#include "platform/GraphicsDevice.h"
#include "screens/CreditsScreen.h"
#include "screens/DrawButton.h"
#include "screens/MenuPages.h"
#include "screens/MessageScreen.h"
#include "shell/ContentLists.h"
#include "shell/Globals.h"
#include "shell/InputDevices.h"
#include "shell/Language.h"
#include "shell/Settings.h"
#include "shell/Startup.h"
#include "widgets/Button.h"
#include "widgets/TextLabel.h"
#include "widgets/UiTexture.h"

#include <cmath>

namespace vx {

namespace {

// What load returns when the pics folder cannot be entered; the run methods take any result other
// than 0 as a failed reload.
constexpr GfxResult INVALID_CALL = GfxResult(0x8876086Cu);

// The position in this table is the button's index k, shared with BUTTON_ANGLES, the textures and
// the buttons. The help text of button k is text k + 1, so reordering one of them means reordering
// all.
constexpr const char* BUTTON_FILES[MAIN_BUTTON_COUNT] = {
    "button_onepilot.tga",  "button_twopilots.tga", "button_spanner.tga", "button_whiteKnight.tga",
    "button_tutorial.tga",  "button_credits.tga",   "button_help.tga",    "button_exit.tga",
};

// Angles in eighths of pi, in table order.
constexpr int BUTTON_ANGLES[MAIN_BUTTON_COUNT] = {-5, -3, 7, -1, -7, 5, 1, 3};

constexpr int FIRST_USE_TEXT = 240;

} // namespace

MainMenuScreen::MainMenuScreen() { showOk_ = showCancel_ = showThumbs_ = false; }

// Puts the top left corners on a circle of radius 0.25 about (0.45, 0.45). The angles are the odd
// eighths of pi, so the buttons stand 45 degrees apart. Button 0 has -5, or -112.5 degrees, which
// gives about (0.354, 0.219).
void MainMenuScreen::buttonCorner(int k, float& x, float& y)
{
    const double a = double(BUTTON_ANGLES[k]) * M_PI / 8.0;
    x = float(0.45 + 0.25 * std::cos(a));
    y = float(0.45 + 0.25 * std::sin(a));
}

// Fills a row from left to right and puts the next row 0.03 higher. As load makes flags 0.03 by
// 0.025, a gap of 0.005 remains both ways.
void MainMenuScreen::flagCorner(int i, float& x, float& y)
{
    x = 0.75f + float(i % FLAGS_PER_ROW) * 0.035f;
    y = 0.93f - float(i / FLAGS_PER_ROW) * 0.03f;
}

int MainMenuScreen::load()
{
    if (int r = MenuScreen::load(); r != 0)
        return r;
    title_->setCaption(nullptr);
    {
        ScopedDirectory pics(installPath("pics"));
        if (!pics.ok())
            return INVALID_CALL;
        for (int k = 0; k < MAIN_BUTTON_COUNT; ++k)
            if (GfxResult r = loadPageTexture(buttonTextures_[size_t(k)], BUTTON_FILES[k]); gfxFailed(r))
                return r;
    }
    for (int k = 0; k < MAIN_BUTTON_COUNT; ++k) {
        float x, y;
        buttonCorner(k, x, y);
        buttons_[size_t(k)] = std::make_unique<Button>(x, y, 0.1f, 0.12f, graphicsDevice,
                                                       buttonTextures_[size_t(k)].get(), inputDevices);
    }
    // Pages this program does not have leave their button greyed.
    buttons_[BUTTON_SPANNER]->setEnabled(bool(menuPages.graphics));
    for (int k : {BUTTON_TWO_PILOTS, BUTTON_WHITE_KNIGHT, BUTTON_TUTORIAL})
        buttons_[size_t(k)]->setEnabled(false);

    // Centres the caption on (0.5, 0.51), the middle of the ring once half a button, 0.05 by 0.06,
    // is added to the circle's centre.
    helpCaption_->setPosition(0.4f, 0.49f);
    helpCaption_->setSize(0.2f, 0.04f);
    helpCaption_->setTextAlignment(ALIGN_CENTRE, ALIGN_CENTRE);

    ScopedDirectory languages(installPath("languages"));
    flagTextures_.clear();
    flags_.clear();
    for (size_t i = 0; i < languageNames.size(); ++i) {
        // One entry is added per language even if no picture loads, so that flags, textures and
        // names keep the same index.
        std::unique_ptr<UiTexture>& texture = flagTextures_.emplace_back();
        // A language without a picture gets a blank flag.
        if (languages.ok())
            loadPageTexture(texture, languageNames[i] + ".tga");
        float x, y;
        flagCorner(int(i), x, y);
        flags_.push_back(std::make_unique<Button>(x, y, 0.03f, 0.025f, graphicsDevice, texture.get(), inputDevices));
    }
    return 0;
}

void MainMenuScreen::unload()
{
    // The buttons were built on plain pointers to these textures, so they go before the textures
    // do.
    flags_.clear();
    flagTextures_.clear();
    for (auto& b : buttons_)
        b.reset();
    for (auto& t : buttonTextures_)
        t.reset();
    MenuScreen::unload();
}

void MainMenuScreen::update()
{
    MenuScreen::update();
    for (int k = 0; k < MAIN_BUTTON_COUNT; ++k)
        if (buttons_[size_t(k)] && buttons_[size_t(k)]->isMouseOver())
            setHelpText(text(k + 1));
    // Flags come after the buttons and neither loop stops at a hit, so the last widget found under
    // the mouse sets the text.
    for (size_t i = 0; i < flags_.size() && i < languageNames.size(); ++i)
        if (flags_[i]->isMouseOver())
            setHelpText(languageNames[i].c_str());
}

void MainMenuScreen::handleInput()
{
    MenuScreen::handleInput();
    if (done)
        return;
    // Tests the pointer as well, because a run method that failed to load the page again may leave
    // buttons missing.
    auto clicked = [this](int k) { return buttons_[size_t(k)] && buttons_[size_t(k)]->wasClicked(); };
    if (clicked(BUTTON_ONE_PILOT)) {
        playClickSound(clickSound);
        promptFirstUse();
        // The first-use pages may end in a request to quit or with this page done; the flight is
        // not started then.
        if (!quitRequested && !done)
            runFlight();
    }
    if (!done && clicked(BUTTON_SPANNER)) {
        playClickSound(clickSound);
        runGraphicsPage();
    }
    if (!done && clicked(BUTTON_HELP))
        launchHelp();
    if (!done && clicked(BUTTON_CREDITS)) {
        playClickSound(clickSound);
        runCredits();
    }
    if (!done && clicked(BUTTON_EXIT)) {
        playClickSound(clickSound);
        done = 1;
    }
    for (size_t i = 0; !done && i < flags_.size(); ++i)
        if (flags_[i]->wasClicked()) {
            chooseLanguage(int(i));
            break;
        }
}

void MainMenuScreen::chooseLanguage(int i)
{
    // The cast turns a negative index into a huge one, so this single test refuses both ends of
    // the range.
    if (size_t(i) >= languageNames.size())
        return;
    // A file that cannot be read keeps the texts and the setting in use.
    const std::string name = languageNames[size_t(i)];
    if (!loadLanguage(name))
        return;
    // Index and name are stored together: render frames the flag by the index, so the two must
    // name the same language.
    settings.general.languageIndex = i;
    settings.general.language = name;
}

void MainMenuScreen::runFlight()
{
    // Without a flight screen the button only clicks.
    if (!menuPages.singlePilotFlight)
        return;
    // This page's widgets and textures are released while the flight runs. The flight object lives
    // only inside the if below, so it is destroyed before load builds the page again.
    unload();
    if (std::unique_ptr<Screen> flight = menuPages.singlePilotFlight())
        flight->run();
    // A page that could not be rebuilt has nothing dependable to show, so the menu ends with a
    // cancel result.
    if (load() != 0) {
        result = RESULT_CANCEL;
        done = 1;
    }
}

void MainMenuScreen::runGraphicsPage()
{
    if (!menuPages.graphics)
        return;
    unload();
    if (std::unique_ptr<MenuScreen> page = menuPages.graphics(false))
        page->run();
    if (load() != 0) {
        result = RESULT_CANCEL;
        done = 1;
    }
}

void MainMenuScreen::runCredits()
{
    unload();
    {
        // The inner block destroys the credits screen before this page is loaded again.
        CreditsScreen credits;
        credits.run();
    }
    if (load() != 0) {
        result = RESULT_CANCEL;
        done = 1;
    }
}

void MainMenuScreen::promptFirstUse()
{
    if (!settings.general.firstUse)
        return;
    showMessagePage(FIRST_USE_TEXT);
    if (!done)
        openControllerWizard(settings.singlePilot.controller, true);
    // Cleared even when the wizard was skipped because the page was done, so the prompt comes
    // once.
    settings.general.firstUse = false;
}

void MainMenuScreen::render()
{
    MenuScreen::render();
    if (!graphicsDevice)
        return;
    for (auto& b : buttons_)
        if (b)
            drawButton(b.get());
    for (auto& f : flags_)
        f->drawElement(graphicsDevice, 0xFFFFFFFFu);

    // Drawn after the flags so that they do not cover the frame. The lock is tried last in the
    // condition below, so the early returns leave no canvas locked; an index such as -1 simply
    // gives no frame.
    const int current = settings.general.languageIndex;
    Canvas* canvas = graphicsDevice->backBufferCanvas();
    if (current < 0 || size_t(current) >= flags_.size() || !canvas || gfxFailed(canvas->lockCanvas()))
        return;
    const float w = float(graphicsDevice->screenWidth()), h = float(graphicsDevice->screenHeight());
    const Button& f = *flags_[size_t(current)];
    canvas->setColourArgb(255, 0, 255, 0);
    // Turns screen fractions into pixels: 0.5 rounds the corner to the nearest pixel, and 1.5
    // rounds the size and adds one. On a screen 1000 wide, flag 0 starts at 750 and its frame is
    // 30 + 1 = 31 wide.
    canvas->drawRect(int(f.elementX() * w + 0.5f), int(f.elementY() * h + 0.5f), int(f.elementWidth() * w + 1.5f),
                     int(f.elementHeight() * h + 1.5f));
    canvas->unlockCanvas();
}

// In a destructor the call reaches this class's own unload, whatever derives from it. Running it
// after an earlier unload finds the lists empty and the pointers null.
MainMenuScreen::~MainMenuScreen() { unload(); }

} // namespace vx
