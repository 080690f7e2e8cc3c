/*
 * Edits a working copy of the failure settings: prepare() takes and clamps it, load() builds the
 * widgets from it, update() reads the widgets back into it, and OK stores it. Since load() takes
 * its starting positions from working_, prepare() has to run first. One index from 0 to 5 ties
 * together the sliders, their value labels, SLIDER_ROW and percentField(), with the fuel tank at
 * 0. The switches are radio groups in which member 1 means on. A null unlimitedFuelGroup_ tells
 * update(), handleInput() and render() that the widgets do not exist.
 */
#include "screens/FailuresScreen.h"

#include "host/files/Files.h"
#include "screens/FlightScreenBase.h"
#include "screens/OptionWidgets.h"
#include "shell/Globals.h"
#include "shell/InputDevices.h"
#include "shell/Language.h"
#include "shell/Startup.h"
#include "widgets/Button.h"
#include "widgets/CheckBox.h"
#include "widgets/ImageSlider.h"
#include "widgets/RadioGroup.h"
#include "widgets/TextLabel.h"

#include <algorithm>

namespace vx {

namespace {

// Rows 0, 7 and 8 hold the switches and rows 1 to 6 the sliders; the wider steps before 0.35 and
// 0.68 set the groups apart.
constexpr float ROW_Y[FAILURE_ROW_COUNT] = {0.2f, 0.26f, 0.35f, 0.41f, 0.47f, 0.53f, 0.59f, 0.68f, 0.74f};
// The rows of the six sliders, the fuel tank first; the sliders sit 0.01 below their label.
constexpr int SLIDER_ROW[FAILURE_SLIDER_COUNT] = {1, 2, 3, 4, 5, 6};
// Each switch sits 0.0125 below the label of its row: rows 0, 7 and 8 at 0.2, 0.68 and 0.74. Move
// both tables together.
constexpr float SWITCH_Y[3] = {0.2125f, 0.6925f, 0.7525f};
constexpr float OFF_X = 0.47f, ON_X = 0.57f;
// The sliders are 0.15 wide, so a value label starts exactly at its slider's right edge: 0.47 +
// 0.15 = 0.62.
constexpr float SLIDER_X = 0.47f, VALUE_X = 0.62f;

} // namespace

FailuresScreen::FailuresScreen() = default;

FailuresScreen::~FailuresScreen() { unload(); }

// Returns a pointer into working_, so the same call serves for reading and writing. The index must
// be 0 to 5, and the order here decides which setting each slider edits.
int32_t* FailuresScreen::percentField(int slider)
{
    int32_t* const fields[FAILURE_SLIDER_COUNT] = {&working_.fuelTank, &working_.engine, &working_.airframe,
                                                   &working_.servo,    &working_.gear,   &working_.transmitter};
    return fields[slider];
}

void FailuresScreen::prepare()
{
    MenuScreen::prepare();
    working_ = settings.failures;
    // A tank is never stored empty; every other level is a percentage.
    working_.fuelTank = std::clamp(working_.fuelTank, int32_t(1), int32_t(100));
    // Starts at 1 because the tank has its own lower bound, set just above.
    for (int i = 1; i < FAILURE_SLIDER_COUNT; ++i)
        *percentField(i) = clampPercent(*percentField(i));
}

// The group receives plain pointers while the caller's unique_ptrs keep owning the boxes. The
// order of adding matters: off becomes member 0 and on member 1, which update() relies on when it
// compares the selected index with 1.
void FailuresScreen::makeSwitch(std::unique_ptr<CheckBox>& off, std::unique_ptr<CheckBox>& on,
                                std::unique_ptr<RadioGroup>& group, float y, bool flag)
{
    off = makeOptionBox(text(31), OFF_X, y);
    on = makeOptionBox(text(38), ON_X, y);
    group = std::make_unique<RadioGroup>();
    group->addMember(off.get());
    group->addMember(on.get());
    group->selectMember(flag ? 1 : 0);
}

int FailuresScreen::load()
{
    if (int r = MenuScreen::load(); r != 0)
        return r;
    title_->setCaption(text(54));
    labelX_ = 0.22f;
    layoutTop_ = 0.2f;

    // Row i takes text 55 + i, so the nine rows use texts 55 to 63 in order.
    for (int i = 0; i < FAILURE_ROW_COUNT; ++i) {
        rowLabels_[size_t(i)] =
            std::make_unique<TextLabel>(text(55 + i), labelX_, ROW_Y[i], 0.2f, 0.05f, graphicsDevice, inputDevices);
        rowLabels_[size_t(i)]->setTextAlignment(ALIGN_CENTRE, ALIGN_START);
    }
    makeSwitch(unlimitedFuelOff_, unlimitedFuelOn_, unlimitedFuelGroup_, SWITCH_Y[0], working_.unlimitedFuel);
    for (int i = 0; i < FAILURE_SLIDER_COUNT; ++i) {
        const float y = ROW_Y[SLIDER_ROW[i]];
        valueLabels_[size_t(i)] =
            std::make_unique<TextLabel>(nullptr, VALUE_X, y, 0.1f, 0.05f, graphicsDevice, inputDevices);
        // The tank's slider begins at 1, the same lower bound prepare() clamps to; the others
        // begin at 0.
        failureSliders_[size_t(i)] =
            makeOptionSlider(SLIDER_X, y + 0.01f, 0.15f, 0.03f, i == 0 ? 1 : 0, 100, *percentField(i));
    }
    makeSwitch(indestructibleOff_, indestructibleOn_, indestructibleGroup_, SWITCH_Y[1], working_.indestructable);
    makeSwitch(autoRestartOff_, autoRestartOn_, autoRestartGroup_, SWITCH_Y[2], working_.autoRestarts);

    cancelButton_->setCaption(text(42));
    changeDirectory(installDir);
    return 0;
}

void FailuresScreen::unload()
{
    // The groups point at the check boxes, so they are dropped before them.
    unlimitedFuelGroup_.reset();
    indestructibleGroup_.reset();
    autoRestartGroup_.reset();
    for (auto* box : {&unlimitedFuelOff_, &unlimitedFuelOn_, &indestructibleOff_, &indestructibleOn_,
                      &autoRestartOff_, &autoRestartOn_})
        box->reset();
    for (auto& label : rowLabels_)
        label.reset();
    for (auto& label : valueLabels_)
        label.reset();
    for (auto& slider : failureSliders_)
        slider.reset();
    MenuScreen::unload();
}

void FailuresScreen::update()
{
    MenuScreen::update();
    if (!unlimitedFuelGroup_)
        return;
    unlimitedFuelGroup_->updateGroup(0);
    // The switch is read before the tank's slider and label are set, so they follow a change in
    // the same frame.
    working_.unlimitedFuel = unlimitedFuelGroup_->selectedIndex() == 1;
    failureSliders_[0]->setEnabled(!working_.unlimitedFuel);
    setValueLabelEnabled(*valueLabels_[0], !working_.unlimitedFuel);

    // The tank's slider is read back even with unlimited fuel on, so working_ keeps its percentage
    // beside the flag.
    for (int i = 0; i < FAILURE_SLIDER_COUNT; ++i) {
        failureSliders_[size_t(i)]->updateElement(int(frameTime_));
        *percentField(i) = failureSliders_[size_t(i)]->sliderValue();
        setPercentCaption(*valueLabels_[size_t(i)], *percentField(i));
    }

    indestructibleGroup_->updateGroup(0);
    autoRestartGroup_->updateGroup(0);
    working_.indestructable = indestructibleGroup_->selectedIndex() == 1;
    working_.autoRestarts = autoRestartGroup_->selectedIndex() == 1;
}

void FailuresScreen::handleInput()
{
    // Escape and the thumbs are the base's: they end the page with its result.
    MenuScreen::handleInput();
    // If the base has already ended the page, an OK click in the same pass is not looked at and
    // working_ is not stored.
    if (done || !unlimitedFuelGroup_)
        return;
    if (okButton_ && okButton_->wasClicked()) {
        playClickSound(clickSound);
        // Stored before the flight is told, because applyFailureSettings() is passed no values.
        // Without a parent flight, storing is all that happens.
        settings.failures = working_;
        done = 1;
        if (FlightScreenBase* flight = parentFlightScreen())
            flight->applyFailureSettings();
    } else {
        closeOnCancel();
    }
}

void FailuresScreen::render()
{
    MenuScreen::render();
    if (!graphicsDevice || !unlimitedFuelGroup_)
        return;
    for (auto& label : rowLabels_)
        label->drawElement(graphicsDevice, OPTION_WHITE);
    for (RadioGroup* group : {unlimitedFuelGroup_.get(), indestructibleGroup_.get(), autoRestartGroup_.get()})
        group->drawGroup(graphicsDevice, OPTION_WHITE, OPTION_WHITE, OPTION_GREY, OPTION_GREY);
    for (auto& label : valueLabels_)
        label->drawElement(graphicsDevice, OPTION_WHITE);
    for (int i = 0; i < FAILURE_SLIDER_COUNT; ++i)
        failureSliders_[size_t(i)]->drawElement(graphicsDevice,
                                                i == 0 && working_.unlimitedFuel ? OPTION_GREY : OPTION_WHITE);
}

} // namespace vx
