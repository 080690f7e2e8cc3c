/*
 * Lets the user choose the display mode and the levels of detail on two tabs, working on copies
 * that reach the settings only through OK. prepare fills the copies, load builds the widgets from
 * them, and update reads the widgets back each frame. OK on the detail tab stores the levels and
 * closes the page. On the display tab it replaces the graphics device, which destroys and rebuilds
 * the page's own widgets within the frame. A null windowedGroup_ therefore means there are no
 * widgets, and the frame methods return early on it.
 */
#include "screens/GraphicsScreen.h"

#include "host/window/Window.h"
#include "platform/GraphicsDevice.h"
#include "platform/Renderer.h"
#include "screens/DisplayModeConfirmScreen.h"
#include "screens/DrawButton.h"
#include "screens/OptionWidgets.h"
#include "shell/Globals.h"
#include "shell/InputDevices.h"
#include "shell/Language.h"
#include "shell/Startup.h"
#include "widgets/Button.h"
#include "widgets/CheckBox.h"
#include "widgets/RadioGroup.h"
#include "widgets/TextLabel.h"

#include <algorithm>
#include <cstdio>

namespace vx {

// Each row gives the label's text number, the setting it changes, the device limit or null, the
// number of choices and their text numbers. The stored level is the position of the choice: in the
// first row level 0 is text 31 and level 2 is text 33. Row order is also the order on the page and
// the index into the label, box and group arrays.
const DetailRow DETAIL_ROWS[DETAIL_ROW_COUNT] = {
    {20, &GraphicsSettings::envMapping, &GraphicsSettings::envMappingLimit, 3, {31, 32, 33}},
    {21, &GraphicsSettings::reflections, &GraphicsSettings::reflectionsLimit, 5, {31, 34, 35, 36, 37}},
    {22, &GraphicsSettings::wavyReflections, &GraphicsSettings::wavyReflectionsLimit, 2, {31, 38}},
    {23, &GraphicsSettings::terrainDetail, &GraphicsSettings::terrainDetailLimit, 2, {34, 36}},
    {24, &GraphicsSettings::terrainBumpmapping, &GraphicsSettings::terrainBumpmappingLimit, 2, {31, 38}},
    {25, &GraphicsSettings::terrainObjects, nullptr, 2, {31, 38}},
    {26, &GraphicsSettings::shadowDetail, nullptr, 2, {35, 36}},
    {27, &GraphicsSettings::particleFx, nullptr, 2, {31, 38}},
    {28, &GraphicsSettings::terrainExtent, nullptr, 2, {39, 41}},
    {29, &GraphicsSettings::objectVisibility, nullptr, 3, {39, 40, 41}},
    {250, &GraphicsSettings::photoRes, &GraphicsSettings::photoResLimit, 2, {34, 36}},
};

namespace {

// Widths and heights pair up by position, so entry 2 is 1024 by 768. Some widths occur twice, so a
// width alone does not identify an entry.
constexpr int32_t RESOLUTION_WIDTHS[RESOLUTION_COUNT] = {640, 800, 1024, 1152, 1280, 1280, 1600, 1920, 1920, 2048};
constexpr int32_t RESOLUTION_HEIGHTS[RESOLUTION_COUNT] = {480, 600, 768, 864, 960, 1024, 1200, 1200, 1440, 1536};
// Entry 0 is also where refreshIndexOf lands for a rate that is not in the list.
constexpr int32_t REFRESH_RATES[REFRESH_COUNT] = {0, 60, 70, 72, 75, 85, 100, 120};

constexpr float CHOICE_X[DETAIL_MAX_CHOICES] = {0.35f, 0.48f, 0.61f, 0.74f, 0.87f};
constexpr GfxColour TAB_TEXT = 0xFFFF0000u, TAB_SHADOW = 0xFF440000u;
constexpr int FAILED_MODE_TEXT = 221;
constexpr int CONFIRM_MODE_TEXT = 225;

// The highest choice a row can take: its last, or the device's limit when lower.
int32_t rowCeiling(const DetailRow& row, const GraphicsSettings& limits)
{
    int32_t ceiling = row.choiceCount - 1;
    // With five choices and a device limit of 2 the ceiling is 2, with a limit of 9 it is 4, and a
    // negative limit counts as 0, so the result can always serve as the upper bound of a clamp.
    if (row.limit)
        ceiling = std::min(ceiling, std::max(limits.*row.limit, int32_t(0)));
    return ceiling;
}

std::unique_ptr<TextLabel> leftLabel(const char* caption, float x, float y, float w, float h)
{
    auto label = std::make_unique<TextLabel>(caption, x, y, w, h, graphicsDevice, inputDevices);
    label->setTextAlignment(ALIGN_CENTRE, ALIGN_START);
    return label;
}

} // namespace

GraphicsScreen::GraphicsScreen(bool withThumbs)
{
    showThumbs_ = withThumbs;
    backgroundFile_ = "backgroundmenu.bmp";
}

GraphicsScreen::~GraphicsScreen() { unload(); }

// These three lookups do not check the index; callers must keep it within the matching count.
int GraphicsScreen::resolutionWidth(int i) { return RESOLUTION_WIDTHS[i]; }
int GraphicsScreen::resolutionHeight(int i) { return RESOLUTION_HEIGHTS[i]; }
int GraphicsScreen::refreshRate(int i) { return REFRESH_RATES[i]; }

// A size that is not in the list gives 0, the same answer as 640 by 480, so a desktop of 1366 by
// 768 opens the page at 640 x 480.
int GraphicsScreen::resolutionIndexOf(int32_t width, int32_t height)
{
    int found = 0;
    for (int i = 0; i < RESOLUTION_COUNT; ++i)
        if (RESOLUTION_WIDTHS[i] == width && RESOLUTION_HEIGHTS[i] == height)
            found = i;
    return found;
}

int GraphicsScreen::refreshIndexOf(int32_t rate)
{
    int found = 0;
    for (int i = 0; i < REFRESH_COUNT; ++i)
        if (REFRESH_RATES[i] == rate)
            found = i;
    return found;
}

// Runs before the widgets are built and again after a change of device, when the limits and the
// current mode may differ.
void GraphicsScreen::prepare()
{
    MenuScreen::prepare();
    const GeneralSettings& g = settings.general;
    workingWindowed_ = g.windowed ? 1 : 0;
    workingImmediate_ = g.immediateMode ? 1 : 0;
    // A level written by hand, or above what this device offers, opens at the nearest choice offered.
    workingDetail_ = settings.graphics;
    // A stored level of 2 under a device limit of 1 becomes 1 in the working copy only. The
    // settings keep 2 until OK, and commitDetailSettings then counts the row as changed.
    for (const DetailRow& row : DETAIL_ROWS)
        workingDetail_.*row.level = std::clamp(workingDetail_.*row.level, int32_t(0), rowCeiling(row, settings.graphics));

    std::copy(std::begin(RESOLUTION_WIDTHS), std::end(RESOLUTION_WIDTHS), resolutionWidths_.begin());
    std::copy(std::begin(RESOLUTION_HEIGHTS), std::end(RESOLUTION_HEIGHTS), resolutionHeights_.begin());
    std::copy(std::begin(REFRESH_RATES), std::end(REFRESH_RATES), refreshRates_.begin());
    colour32_ = 0;

    // Without a device these values stand, and the lookups below fall back to the first
    // resolution, the first rate and 16 bit.
    uint32_t w = 0, h = 0, rate = 0;
    GfxFormat format = FMT_UNKNOWN;
    if (graphicsDevice)
        graphicsDevice->adapterDisplayMode(fullScreenAdapter(), w, h, format, rate);
    currentMode_ = {int32_t(w), int32_t(h), int32_t(format), int32_t(rate)};
    // Both formats take 32 bits per pixel and differ only in whether the top byte holds alpha.
    colour32_ = format == FMT_X8R8G8B8 || format == FMT_A8R8G8B8 ? 1 : 0;
    resolutionIndex_ = resolutionIndexOf(currentMode_.width, currentMode_.height);
    refreshIndex_ = refreshIndexOf(currentMode_.refreshRate);
    // Starts from the stored mode number; updateDisplayTab replaces it only while full screen is
    // chosen.
    modeIndex_ = g.resolution;
}

int GraphicsScreen::load()
{
    // Without the shared pictures there are no buttons to draw or click: the page ends at once.
    if (int r = MenuScreen::load(); r != 0)
        return r;
    title_->setCaption(text(30));

    displayTab_ = std::make_unique<Button>(text(9), 0.3f, 0.18f, 0.2f, 0.05f, graphicsDevice,
                                           commonTexture(TEXTURE_TAB), inputDevices);
    detailTab_ = std::make_unique<Button>(text(10), 0.5f, 0.18f, 0.2f, 0.05f, graphicsDevice,
                                          commonTexture(TEXTURE_TAB), inputDevices);
    displayLabels_[0] = leftLabel(text(11), 0.15f, 0.3f, 0.2f, 0.03f);
    displayLabels_[1] = leftLabel(text(12), 0.15f, 0.35f, 0.2f, 0.03f);
    const float valueY[3] = {0.41f, 0.46f, 0.51f};
    for (int i = 0; i < 3; ++i)
        displayLabels_[size_t(i) + 2] = leftLabel(text(13 + i), 0.15f, valueY[i], 0.1f, 0.03f);

    windowedBox_ = makeOptionBox(text(16), 0.35f, 0.3f);
    fullScreenBox_ = makeOptionBox(text(17), 0.48f, 0.3f);
    windowedGroup_ = std::make_unique<RadioGroup>();
    // The order of adding gives the index: full screen is 0 and windowed is 1, the same values
    // workingWindowed_ holds. Swapping the two lines would turn the choice round.
    windowedGroup_->addMember(fullScreenBox_.get());
    windowedGroup_->addMember(windowedBox_.get());
    immediateOnBox_ = makeOptionBox(text(18), 0.35f, 0.35f);
    immediateOffBox_ = makeOptionBox(text(19), 0.48f, 0.35f);
    immediateGroup_ = std::make_unique<RadioGroup>();
    // The same rule holds here: off is 0 and on is 1, matching workingImmediate_.
    immediateGroup_->addMember(immediateOffBox_.get());
    immediateGroup_->addMember(immediateOnBox_.get());

    const float arrowY[3] = {0.405f, 0.455f, 0.505f};
    for (int i = 0; i < 3; ++i) {
        // The arrows of value i sit at 2i for left and 2i + 1 for right, so those for the bit
        // depth are 2 and 3.
        arrows_[size_t(2 * i)] = std::make_unique<Button>(0.35f, arrowY[i], 0.04f, 0.04f, graphicsDevice,
                                                          commonTexture(TEXTURE_LEFT_ARROW), inputDevices);
        arrows_[size_t(2 * i + 1)] = std::make_unique<Button>(0.52f, arrowY[i], 0.04f, 0.04f, graphicsDevice,
                                                              commonTexture(TEXTURE_RIGHT_ARROW), inputDevices);
    }
    // These captions only hold the place until updateDisplayTab writes the chosen values over
    // them.
    const char* const valueCaptions[3] = {"Resolution", "Bits", "Hz"};
    for (int i = 0; i < 3; ++i)
        values_[size_t(i)] = leftLabel(valueCaptions[i], 0.4f, float(0.4 + 0.05 * i), 0.12f, 0.05f);

    for (int r = 0; r < DETAIL_ROW_COUNT; ++r) {
        const DetailRow& row = DETAIL_ROWS[r];
        const float y = float(0.28 + 0.05 * r);
        detailLabels_[size_t(r)] = leftLabel(text(row.labelText), 0.15f, y, 0.2f, 0.03f);
        auto group = std::make_unique<RadioGroup>();
        for (int c = 0; c < row.choiceCount; ++c) {
            auto& box = detailBoxes_[size_t(r)][size_t(c)];
            box = makeOptionBox(text(row.choiceTexts[c]), CHOICE_X[c], y);
            // The group gets a bare pointer while detailBoxes_ owns the box, so the box has to
            // outlive the group. Adding in order makes the selected index equal to the level.
            group->addMember(box.get());
        }
        detailGroups_[size_t(r)] = std::move(group);
    }

    // Needs all the groups to exist, so it comes after the loops.
    updateDetailButtons();
    cancelButton_->setCaption(text(42));
    return 0;
}

void GraphicsScreen::unload()
{
    // Groups before the boxes they point at.
    windowedGroup_.reset();
    immediateGroup_.reset();
    for (auto& group : detailGroups_)
        group.reset();
    displayTab_.reset();
    detailTab_.reset();
    for (auto& label : displayLabels_)
        label.reset();
    for (auto* box : {&fullScreenBox_, &windowedBox_, &immediateOffBox_, &immediateOnBox_})
        box->reset();
    for (auto& arrow : arrows_)
        arrow.reset();
    for (auto& value : values_)
        value.reset();
    for (auto& label : detailLabels_)
        label.reset();
    for (auto& row : detailBoxes_)
        for (auto& box : row)
            box.reset();
    MenuScreen::unload();
}

// Carries the working values into the widgets, the opposite direction to the two tab updates.
void GraphicsScreen::updateDetailButtons()
{
    if (!windowedGroup_)
        return;
    windowedGroup_->selectMember(workingWindowed_);
    immediateGroup_->selectMember(workingImmediate_);
    for (int r = 0; r < DETAIL_ROW_COUNT; ++r) {
        const DetailRow& row = DETAIL_ROWS[r];
        RadioGroup& group = *detailGroups_[size_t(r)];
        if (row.limit) {
            const int32_t limit = settings.graphics.*row.limit;
            // A limit of 2 in a row of five leaves choices 0 to 2 enabled. Rows without a limit
            // keep all their choices.
            for (int c = 0; c < row.choiceCount; ++c)
                group.memberAt(c)->setEnabled(c <= limit);
        }
        group.selectMember(workingDetail_.*row.level);
    }
}

// ---- Frames ------------------------------------------------------------------

void GraphicsScreen::handleInput()
{
    // Escape and the thumbs are the base's: they end the page with its result.
    MenuScreen::handleInput();
    if (done || !windowedGroup_)
        return;
    // Cancel closes the page without a commit, so the detail choices in the working copy are
    // dropped.
    if (closeOnCancel())
        return;
    if (okButton_ && okButton_->wasClicked()) {
        playClickSound(clickSound);
        if (currentTab_ == TAB_DISPLAY) {
            // The widgets are made anew on the new device: nothing more for this frame.
            applyDisplayMode();
            return;
        }
        // Unlike the display tab, this one needs no new device: the levels are stored and the page
        // ends.
        commitDetailSettings();
        done = 1;
        return;
    }
    if (displayTab_->wasClicked())
        currentTab_ = TAB_DISPLAY;
    if (detailTab_->wasClicked())
        currentTab_ = TAB_DETAIL;
    // The arrow buttons exist on both tabs but are drawn only on this one. Handling them elsewhere
    // would let a click on the detail tab change the mode unseen.
    if (currentTab_ == TAB_DISPLAY)
        handleArrows();
}

void GraphicsScreen::handleArrows()
{
    if (resolutionRight()->wasClicked()) {
        playClickSound(clickSound);
        // The remainder makes the first entry follow the last.
        resolutionIndex_ = (resolutionIndex_ + 1) % RESOLUTION_COUNT;
    }
    if (resolutionLeft()->wasClicked()) {
        playClickSound(clickSound);
        decrementWrap(resolutionIndex_, RESOLUTION_COUNT);
    }
    // There are only two depths, so either arrow switches to the other one.
    if (bitsLeft()->wasClicked() || bitsRight()->wasClicked()) {
        playClickSound(clickSound);
        colour32_ = colour32_ ? 0 : 1;
    }
    if (refreshRight()->wasClicked()) {
        playClickSound(clickSound);
        refreshIndex_ = (refreshIndex_ + 1) % REFRESH_COUNT;
    }
    if (refreshLeft()->wasClicked()) {
        playClickSound(clickSound);
        decrementWrap(refreshIndex_, REFRESH_COUNT);
    }
}

void GraphicsScreen::update()
{
    MenuScreen::update();
    if (!windowedGroup_)
        return;
    if (currentTab_ == TAB_DISPLAY)
        updateDisplayTab();
    else
        updateDetailTab();
}

void GraphicsScreen::updateDisplayTab()
{
    // Both tabs share the OK and cancel buttons, so each tab sets their captions again while it is
    // showing.
    cancelButton_->setCaption(text(43));
    okButton_->setCaption(text(45));
    workingWindowed_ = windowedGroup_->selectedIndex() == 1 ? 1 : 0;
    workingImmediate_ = immediateGroup_->selectedIndex() == 1 ? 1 : 0;

    // Resolution, depth, rate and immediate mode apply to full screen only, so a windowed choice
    // disables their controls.
    const bool fullScreen = !workingWindowed_;
    for (CheckBox* box : {immediateOffBox_.get(), immediateOnBox_.get()})
        box->setEnabled(fullScreen);
    for (auto& arrow : arrows_)
        arrow->setEnabled(fullScreen);
    for (auto& value : values_)
        value->setEnabled(fullScreen);
    if (!fullScreen) {
        // A window needs no matching display mode, so OK is available again even if the last
        // full-screen combination had none.
        okButton_->setEnabled(true);
    } else {
        const uint32_t adapter = fullScreenAdapter();
        const uint32_t w = uint32_t(resolutionWidths_[size_t(resolutionIndex_)]);
        const uint32_t h = uint32_t(resolutionHeights_[size_t(resolutionIndex_)]);
        const uint32_t rate = uint32_t(refreshRates_[size_t(refreshIndex_)]);
        // Each depth has two possible formats: A8R8G8B8 and then X8R8G8B8 for 32 bit, X1R5G5B5 and
        // then R5G6B5 for 16 bit. The second is tried only when the adapter has no mode in the
        // first.
        modeIndex_ = graphicsDevice->findMode(adapter, w, h, colour32_ ? FMT_A8R8G8B8 : FMT_X1R5G5B5, rate);
        if (modeIndex_ == -1)
            modeIndex_ = graphicsDevice->findMode(adapter, w, h, colour32_ ? FMT_X8R8G8B8 : FMT_R5G6B5, rate);
        // OK stays disabled while the adapter offers no such combination, so applyDisplayMode gets
        // a mode number that was found.
        okButton_->setEnabled(modeIndex_ != -1);
    }

    char caption[32];
    std::snprintf(caption, sizeof caption, "%d x %d", int(resolutionWidths_[size_t(resolutionIndex_)]),
                  int(resolutionHeights_[size_t(resolutionIndex_)]));
    values_[0]->setCaption(caption);
    values_[1]->setCaption(colour32_ ? "32bit" : "16bit");
    std::snprintf(caption, sizeof caption, "%dHz", int(refreshRates_[size_t(refreshIndex_)]));
    values_[2]->setCaption(caption);

    // The groups are updated after their selection was read above, so a new selection reaches the
    // working values on the next frame.
    windowedGroup_->updateGroup(0);
    immediateGroup_->updateGroup(0);
}

void GraphicsScreen::updateDetailTab()
{
    // The display tab may have left OK disabled for lack of a mode, which has no bearing on the
    // detail levels.
    okButton_->setEnabled(true);
    cancelButton_->setCaption(text(42));
    okButton_->setCaption(text(44));
    for (int r = 0; r < DETAIL_ROW_COUNT; ++r) {
        detailGroups_[size_t(r)]->updateGroup(0);
        // Read after the group's update, so a new choice is in the working copy within the same
        // frame.
        workingDetail_.*DETAIL_ROWS[r].level = detailGroups_[size_t(r)]->selectedIndex();
    }
}

void GraphicsScreen::render()
{
    MenuScreen::render();
    if (!graphicsDevice || !windowedGroup_)
        return;
    Button* current = currentTab_ == TAB_DISPLAY ? displayTab_.get() : detailTab_.get();
    Button* other = currentTab_ == TAB_DISPLAY ? detailTab_.get() : displayTab_.get();
    // Its own text colours mark the tab that is open.
    current->setTextColours(TAB_TEXT, TAB_SHADOW);
    current->drawElement(graphicsDevice, TAB_TEXT);
    drawButton(other);
    if (currentTab_ == TAB_DISPLAY)
        renderDisplayTab();
    else
        renderDetailTab();
}

void GraphicsScreen::renderDisplayTab()
{
    for (auto& arrow : arrows_)
        drawButton(arrow.get());
    displayLabels_[0]->drawElement(graphicsDevice, OPTION_WHITE);
    displayLabels_[1]->drawElement(graphicsDevice, OPTION_WHITE);
    for (auto& value : values_) {
        // The colours are set before every draw because the windowed choice can change from one
        // frame to the next.
        if (workingWindowed_)
            value->setTextColours(OPTION_GREY, 0);
        else
            value->setTextColours(OPTION_WHITE, OPTION_GREY);
        value->drawElement(graphicsDevice, OPTION_WHITE);
    }
    windowedGroup_->drawGroup(graphicsDevice, OPTION_WHITE, OPTION_WHITE, OPTION_GREY, OPTION_GREY);
    immediateGroup_->drawGroup(graphicsDevice, OPTION_WHITE, OPTION_WHITE, OPTION_GREY, OPTION_GREY);
    for (int i = 2; i < DISPLAY_LABEL_COUNT; ++i)
        displayLabels_[size_t(i)]->drawElement(graphicsDevice, OPTION_WHITE);
}

void GraphicsScreen::renderDetailTab()
{
    for (auto& label : detailLabels_)
        label->drawElement(graphicsDevice, OPTION_WHITE);
    for (auto& group : detailGroups_)
        group->drawGroup(graphicsDevice, OPTION_WHITE, OPTION_WHITE, OPTION_GREY, OPTION_GREY);
}

// ---- Settings and display modes ------------------------------------------------

void GraphicsScreen::commitDetailSettings()
{
    // The comparison has to finish before the copy below, which makes both sides equal.
    bool changed = false;
    for (const DetailRow& row : DETAIL_ROWS)
        changed = changed || workingDetail_.*row.level != settings.graphics.*row.level;
    // The flight's textures and meshes were made for the old levels.
    if (changed)
        reloadFlightOnReturn();
    // Only the levels are copied. The working copy also holds device limits, taken when prepare
    // last ran, and those must not replace the ones in the settings.
    for (const DetailRow& row : DETAIL_ROWS)
        settings.graphics.*row.level = workingDetail_.*row.level;
}

// Takes the code of a load or restore. After a failure the page has no widgets to work with, so it
// ends with RESULT_CANCEL.
void GraphicsScreen::endWhenUnloaded(int loaded)
{
    if (loaded == 0)
        return;
    result = RESULT_CANCEL;
    done = 1;
}

void GraphicsScreen::applyWindowedStyle()
{
    if (mainWindow)
        mainWindow->setFramed(true);
    appActive = 1;
    endWhenUnloaded(restore());
    int sw = 0, sh = 0;
    if (mainWindow && Window::desktopSize(sw, sh)) {
        // Leaves a margin of one twelfth of the desktop on each side: on 1920 by 1200 the window
        // starts at 160, 100 and measures 1600 by 1000.
        mainWindow->setGeometry(sw / 12, sh / 12, sw * 10 / 12, sh * 10 / 12);
        // The device was made for the old size: the frame loop makes it again at the new one.
        onWindowResized();
    }
}

void GraphicsScreen::applyFullScreenStyle()
{
    if (mainWindow)
        mainWindow->setFramed(false);
    appActive = 1;
    endWhenUnloaded(restore());
}

void GraphicsScreen::restoreOldStyle(bool oldWindowed)
{
    // The setting goes back first, so the restore inside either style method already runs with the
    // old mode in force.
    settings.general.windowed = oldWindowed;
    if (oldWindowed)
        applyWindowedStyle();
    else
        applyFullScreenStyle();
}

// Takes down the widgets, renderer and device in that order and builds them up again for the
// chosen mode. A windowed choice is stored straight away. A full-screen mode is stored only after
// the device was made and the user confirmed it; otherwise restoreOldStyle brings back the
// previous style. The page stays open unless its widgets cannot be loaded again.
void GraphicsScreen::applyDisplayMode()
{
    GeneralSettings& g = settings.general;
    // Staying windowed changes nothing on the device. Going from full screen to full screen does
    // continue, since resolution, depth or rate may differ.
    if (workingWindowed_ && g.windowed)
        return;
    playClickSound(clickSound);
    // Kept because the setting is overwritten on the next line, and restoreOldStyle needs the
    // earlier value.
    const bool oldWindowed = g.windowed;
    g.windowed = workingWindowed_ != 0;
    appActive = 0;
    reloadFlightOnReturn();
    // The widgets were made on the old device, so they go before it is deleted.
    unload();
    // The renderer was built on the device as well and has to go first. Its pointer is cleared so
    // that a test for a renderer finds none until the new one exists.
    delete renderer;
    renderer = nullptr;
    delete graphicsDevice;
    graphicsDevice = new GraphicsDevice(mainWindow);
    graphicsDevice->initDirect3D();

    if (workingWindowed_) {
        applyWindowedStyle();
        g.windowed = true;
        g.immediateMode = workingImmediate_ != 0;
        g.resolution = modeIndex_;
        // Levels changed on the other tab are stored along with the mode, so OK here covers both
        // tabs.
        commitDetailSettings();
        // The new device may offer less than the old one. The settings are held to it first, and
        // prepare then copies the adjusted levels for the widgets.
        clampSettingsToDevice();
        prepare();
        // Once more at the window's new size.
        endWhenUnloaded(restore());
    } else {
        if (mainWindow)
            mainWindow->setFramed(false);
        const GfxResult created = graphicsDevice->createDevice(true, modeIndex_, fullScreenAdapter(),
                                                               workingImmediate_ != 0, devicePreserveFlag);
        if (gfxFailed(created)) {
            restoreOldStyle(oldWindowed);
            // done is set here when the old style did not load either; the page is then ending and
            // no message is shown.
            if (!done)
                showMessagePage(FAILED_MODE_TEXT);
        } else {
            if (useHardwareCursor)
                showWindowCursorOnDevice();
            // Made before the confirmation page runs, so the user judges the new mode by a page
            // drawn in it.
            renderer = new Renderer(graphicsDevice);
            appActive = 1;
            int answer = 0;
            {
                // The inner block destroys the confirmation page before the code below loads this
                // page again or returns to the old mode.
                DisplayModeConfirmScreen confirm(text(CONFIRM_MODE_TEXT), DISPLAY_CONFIRM_MS);
                answer = confirm.run();
            }
            // Only an answer of 1 keeps the mode; every other result goes back to the old style
            // without storing the mode or the levels.
            if (answer == 1) {
                g.windowed = workingWindowed_ != 0;
                g.immediateMode = workingImmediate_ != 0;
                g.resolution = modeIndex_;
                commitDetailSettings();
                clampSettingsToDevice();
                prepare();
                // The device already exists in its final mode here, so loading the widgets is
                // enough and no restore is needed.
                endWhenUnloaded(load());
            } else {
                restoreOldStyle(oldWindowed);
            }
        }
    }
    appActive = 1;
}

} // namespace vx
