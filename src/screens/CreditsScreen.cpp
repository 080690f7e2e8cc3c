/*
 * Builds five typed-out text lines, an animated logo and a web button on top of the base menu
 * page, advances them by the frame time and draws them. load() makes the widgets and unload()
 * drops them; the destructor calls unload() too, so it has to cope with widgets that are already
 * gone. Drawing the web button and reacting to its clicks hang on the same webButtonShown() test,
 * so it cannot be clicked before it is visible.
 */
#include "screens/CreditsScreen.h"

#include "host/files/Files.h"
#include "screens/DrawButton.h"
#include "screens/ProductPage.h"
#include "shell/Globals.h"
#include "shell/InputDevices.h"
#include "shell/Language.h"
#include "shell/Settings.h"
#include "shell/Startup.h"
#include "widgets/AnimatedImage.h"
#include "widgets/Button.h"
#include "widgets/TypewriterText.h"
#include "widgets/UiTexture.h"

#include <cstdio>

namespace vx {

namespace {

constexpr GfxResult INVALID_CALL = GfxResult(0x8876086Cu);
constexpr int BROWSER_FAILED_TEXT = 362;
constexpr const char* CREDITS_LINE = "Flight model, scenery and code by the Volantrix team";

// Positions and widths are screen fractions. The rising delays make the lines start in turn; the
// last, at 3200, comes after the web button has appeared at 2400.
struct LineLayout {
    float x, y, width;
    int delayMs;
};

// The version line and lines 2 to 5; every line is 0.05 high and types at 10 ms a character.
constexpr LineLayout LINES[5] = {
    {0.4f, 0.25f, 0.2f, 100},
    {0.4f, 0.35f, 0.2f, 500},
    {0.35f, 0.4f, 0.3f, 1000},
    {0.25f, 0.5f, 0.5f, 1600},
    {0.3f, 0.65f, 0.4f, 3200},
};

} // namespace

CreditsScreen::CreditsScreen() : webAddress_(PRODUCT_PAGE_URL)
{
    showThumbs_ = showCancel_ = false;
    backgroundFile_ = "backgroundCredits.bmp";
}

std::string CreditsScreen::versionLine(int32_t version)
{
    char line[64];
    // Hundreds are the major number and the remainder is padded to two digits: 205 gives 2 and 05,
    // so "2.05".
    std::snprintf(line, sizeof line, "Volantrix Demo v %d.%.2d", int(version / 100), int(version % 100));
    return line;
}

int CreditsScreen::load()
{
    if (int r = MenuScreen::load(); r != 0)
        return r;
    {
        // A failure in this block returns before any widget exists, which is why the other methods
        // test their pointers before use.
        ScopedDirectory pics(installPath("pics"));
        if (!pics.ok())
            return INVALID_CALL;
        if (GfxResult r = loadPageTexture(logoTexture_, "logoAni.tga"); gfxFailed(r))
            return r;
    }
    version_ = versionLine(settings.general.version);
    // version_ is a member, so the pointer given to the first line stays valid after load()
    // returns.
    const char* texts[5] = {version_.c_str(), text(47), CREDITS_LINE, text(48), text(49)};
    for (size_t i = 0; i < lines_.size(); ++i) {
        const LineLayout& l = LINES[i];
        lines_[i] = std::make_unique<TypewriterText>(texts[i], l.x, l.y, l.width, 0.05f, graphicsDevice, inputDevices);
        lines_[i]->setTypingTiming(l.delayMs, 10);
    }
    lines_[0]->setTextColours(0xFF00FF00u, 0xFF004400u);
    webButton_ = std::make_unique<Button>(webAddress_, 0.4f, 0.55f, 0.2f, 0.05f, graphicsDevice, nullptr, inputDevices);
    logo_ = std::make_unique<AnimatedImage>(0.01f, 0.91f, 0.3f, 0.06f, graphicsDevice, logoTexture_.get(),
                                            inputDevices);
    logo_->setFrameGrid(2, 8);
    logo_->setAnimationTiming(500, 120, 500);
    okButton_->setPosition(0.4f, 0.75f);
    // webButtonShown() compares this clock with its delay, so each load hides the button again.
    animationClock_ = 0;
    return 0;
}

void CreditsScreen::unload()
{
    // The logo was built with a plain pointer to logoTexture_, so it must go before the texture
    // does.
    logo_.reset();
    for (auto& l : lines_)
        l.reset();
    webButton_.reset();
    logoTexture_.reset();
    MenuScreen::unload();
}

void CreditsScreen::handleInput()
{
    MenuScreen::handleInput();
    if ((okButton_ && okButton_->wasClicked()) || closeKeyPressed()) {
        playClickSound(clickSound);
        done = 1;
        // Leaving here keeps a closing page from also opening the browser in the same pass.
        return;
    }
    if (webButtonShown() && webButton_ && webButton_->wasClicked()) {
        openInViewerOrSay(webAddress_, BROWSER_FAILED_TEXT);
        // Two reads in a row bring both the previous and the current input state up to date, so
        // input made while the browser opened does not count as new.
        pollInput();
        pollInput();
    }
}

void CreditsScreen::update()
{
    MenuScreen::update();
    for (auto& l : lines_)
        if (l)
            l->updateElement(int(frameTime_));
    if (logo_)
        logo_->updateElement(int(frameTime_));
}

void CreditsScreen::render()
{
    MenuScreen::render();
    if (!graphicsDevice)
        return;
    if (logo_)
        logo_->drawElement(graphicsDevice, 0xFFFFFFFFu);
    for (size_t i = 0; i < 4; ++i)
        if (lines_[i])
            lines_[i]->drawElement(graphicsDevice, 0xFFFFFFFFu);
    if (webButtonShown() && webButton_)
        drawButton(webButton_.get());
    if (lines_[4])
        lines_[4]->drawElement(graphicsDevice, 0xFFFFFFFFu);
}

// A virtual call in a destructor runs this class's own unload(), while its widgets are still
// alive.
CreditsScreen::~CreditsScreen() { unload(); }

} // namespace vx
