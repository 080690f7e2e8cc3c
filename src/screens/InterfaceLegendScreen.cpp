/*
 * Shows a fixed legend of interfaces that the user can read and close but not change. load enters
 * the pictures directory, fetches the tick and cross textures, and then builds the labels and
 * icons from one table of lines. render draws the result and handleInput ends the page. The icons
 * hold raw pointers to the two textures, so the textures must be loaded first and released last.
 */
#include "screens/InterfaceLegendScreen.h"

#include "host/files/Files.h"
#include "shell/Globals.h"
#include "shell/Language.h"
#include "shell/Startup.h"
#include "widgets/Button.h"
#include "widgets/TextLabel.h"
#include "widgets/UiTexture.h"

namespace vx {

namespace {

constexpr GfxResult INVALID_CALL = GfxResult(0x8876086Cu);

enum LegendIcon { ICON_NONE, ICON_TICK, ICON_CROSS };

// Each line gives its text number, its side, the label's left edge, its row within that side and
// its icon. A line with an icon uses one slot of legendIcons_, so ten such lines must match
// LEGEND_ICON_COUNT.
constexpr struct {
    int text;
    bool right;
    float labelX;
    int row;
    LegendIcon icon;
} LEGEND_LINES[LEGEND_LINE_COUNT] = {
    {124, false, 0.1f, 0, ICON_TICK},   {128, false, 0.1f, 1, ICON_TICK},   {129, false, 0.1f, 2, ICON_NONE},
    {130, false, 0.13f, 3, ICON_TICK},  {131, false, 0.13f, 4, ICON_TICK},  {132, false, 0.13f, 5, ICON_TICK},
    {133, false, 0.13f, 6, ICON_TICK},  {134, true, 0.55f, 0, ICON_CROSS},  {135, true, 0.55f, 1, ICON_CROSS},
    {136, true, 0.55f, 2, ICON_CROSS},  {137, true, 0.55f, 3, ICON_CROSS},
};

} // namespace

InterfaceLegendScreen::InterfaceLegendScreen() { showCancel_ = false; }

InterfaceLegendScreen::~InterfaceLegendScreen() { unload(); }

int InterfaceLegendScreen::load()
{
    if (int r = MenuScreen::load(); r != 0)
        return r;
    title_->setCaption(text(127));
    {
        // The picture names below are bare, so they are looked up while this guard is in scope; it
        // ends before the labels are made.
        ScopedDirectory pics(installPath("pics"));
        if (!pics.ok())
            return INVALID_CALL;
        if (GfxResult r = loadPageTexture(tickTexture_, "tick.tga"); gfxFailed(r))
            return r;
        if (GfxResult r = loadPageTexture(crossTexture_, "cross.tga"); gfxFailed(r))
            return r;
    }
    int icon = 0;
    for (int i = 0; i < LEGEND_LINE_COUNT; ++i) {
        const auto& line = LEGEND_LINES[i];
        auto& label = legendLabels_[size_t(i)];
        // Rows start at 0.3 and are 0.05 apart, so row 6 lies at 0.6.
        label = std::make_unique<TextLabel>(text(line.text), line.labelX, 0.3f + 0.05f * float(line.row), 0.2f, 0.05f,
                                            graphicsDevice, inputDevices);
        label->setTextAlignment(ALIGN_CENTRE, ALIGN_START);
        if (line.icon == ICON_NONE)
            continue;
        legendIcons_[size_t(icon++)] = std::make_unique<ScreenElement>(
            line.right ? 0.515f : 0.065f, 0.305f + 0.05f * float(line.row), 0.024f, 0.032f, graphicsDevice,
            line.icon == ICON_TICK ? tickTexture_.get() : crossTexture_.get(), inputDevices);
    }
    leftHeading_ = std::make_unique<TextLabel>(text(138), 0.05f, 0.2f, 0.4f, 0.05f, graphicsDevice, inputDevices);
    rightHeading_ = std::make_unique<TextLabel>(text(139), 0.5f, 0.2f, 0.4f, 0.05f, graphicsDevice, inputDevices);
    leftHeading_->setTextAlignment(ALIGN_CENTRE, ALIGN_START);
    rightHeading_->setTextAlignment(ALIGN_CENTRE, ALIGN_START);
    okButton_->setPosition(0.4f, 0.85f);
    return 0;
}

void InterfaceLegendScreen::unload()
{
    // The icons go before the textures they point at. Resetting an empty pointer does nothing, so
    // a second unload, or one after a load that stopped early, is harmless here.
    for (auto& icon : legendIcons_)
        icon.reset();
    for (auto& label : legendLabels_)
        label.reset();
    leftHeading_.reset();
    rightHeading_.reset();
    tickTexture_.reset();
    crossTexture_.reset();
    MenuScreen::unload();
}

void InterfaceLegendScreen::handleInput()
{
    MenuScreen::handleInput();
    if ((okButton_ && okButton_->wasClicked()) || closeKeyPressed()) {
        playClickSound(clickSound);
        done = 1;
    }
}

void InterfaceLegendScreen::render()
{
    MenuScreen::render();
    // The headings are made after every label and icon, so a left heading means that the loops
    // below meet no null pointer.
    if (!graphicsDevice || !leftHeading_)
        return;
    leftHeading_->drawElement(graphicsDevice, 0xFFFFFFFFu);
    rightHeading_->drawElement(graphicsDevice, 0xFFFFFFFFu);
    for (auto& label : legendLabels_)
        label->drawElement(graphicsDevice, 0xFFFFFFFFu);
    for (auto& icon : legendIcons_)
        icon->drawElement(graphicsDevice, 0xFFFFFFFFu);
}

} // namespace vx
