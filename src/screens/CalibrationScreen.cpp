#include "screens/CalibrationScreen.h"

#include "host/files/Files.h"
#include "host/input/KeyCodes.h"
#include "platform/Canvas.h"
#include "platform/GraphicsDevice.h"
#include "screens/ChannelBars.h"
#include "screens/DrawButton.h"
#include "shell/ControllerInput.h"
#include "shell/Globals.h"
#include "shell/InputDevices.h"
#include "shell/KeyAction.h"
#include "shell/Language.h"
#include "shell/SerialPortInterface.h"
#include "shell/Settings.h"
#include "shell/Startup.h"
#include "shell/TpPortInterface.h"
#include "widgets/Button.h"
#include "widgets/CheckBox.h"
#include "widgets/RadioGroup.h"
#include "widgets/TextLabel.h"
#include "widgets/UiTexture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace vx {

namespace {

constexpr GfxResult INVALID_CALL = GfxResult(0x8876086Cu);
constexpr int KEYBOARD = 0;
constexpr int FIRST_FUNCTION_TEXT = 143;
constexpr int MISMATCH_TEXT = 153;
// Capture starts: any reading lowers the minimum and raises the maximum.
constexpr int CAPTURE_MIN_START = 10000000;
constexpr int CAPTURE_MAX_START = -10000000;
// A channel that moved less than this was not used.
constexpr int SMALLEST_TRAVEL = 10;
constexpr float FULL_TRAVEL = 1000.0f;

constexpr float BOX_X = 0.315f, BOX_STEP = 0.05f, BOX_Y = 0.2125f, BOX_SIZE = 0.02f;
// Arrows run from the row labels' edge down to just above the bars.
constexpr float ARROW_START_X = 0.25f, ARROW_TIP_Y = 0.44f, ARROW_HEAD_Y = 0.434f, ARROW_HEAD_HALF = 0.006f;
// Drawn in this order: the rows of throttle, rudder, aileron, elevator.
constexpr struct {
    int row;
    GfxColour colour;
} ARROW_COLOURS[] = {{0, 0xFFFF0000u}, {3, 0xFF00FF00u}, {2, 0xFFFFFF00u}, {1, 0xFFFF8000u}};

// The keyboard's stick keys at full travel on the bars, in the order tested; a later match wins.
constexpr struct {
    int action, function;
    float value;
} KEYBOARD_STICKS[] = {
    {KEY_ELEVATOR_INCREASE, 3, -FULL_TRAVEL}, {KEY_ELEVATOR_DECREASE, 3, FULL_TRAVEL},
    {KEY_AILERON_DECREASE, 4, -FULL_TRAVEL},  {KEY_AILERON_INCREASE, 4, FULL_TRAVEL},
    {KEY_THROTTLE_UP, 1, FULL_TRAVEL},        {KEY_THROTTLE_DOWN, 1, -FULL_TRAVEL},
    {KEY_RUDDER_INCREASE, 2, FULL_TRAVEL},    {KEY_RUDDER_DECREASE, 2, -FULL_TRAVEL},
};

// The bars stand in columns 25, 29, ... of 80.
constexpr int BAR_FIRST_COLUMN = 25;

// A stored map entry is a column index on this page: held to the eight channels.
int heldChannel(int channel) { return std::clamp(channel, 0, CHANNEL_COUNT - 1); }

} // namespace

CalibrationScreen::CalibrationScreen(int controller) : controller_(controller) {}

CalibrationScreen::~CalibrationScreen() { unload(); }

void CalibrationScreen::prepare()
{
    MenuScreen::prepare();
    result = RESULT_CANCEL;
    std::fill(std::begin(barLevels_), std::end(barLevels_), 0);
    captureMin_.fill(0);
    captureMax_.fill(0);
    captureCentre_.fill(0);
    int gameControllers = 0;
    if (inputDevices) {
        inputDevices->releaseJoysticks();
        inputDevices->initJoysticks();
        gameControllers = inputDevices->joystickCount();
    }
    if (controller_ < 0 || controller_ >= gameControllers + FIRST_GAME_CONTROLLER)
        controller_ = 1;
    workingRecord_ = settings.liveChannels[controller_];
    for (int r = 0; r < CALIBRATION_FUNCTION_ROWS; ++r)
        functionChannels_[size_t(r)] = heldChannel(workingRecord_.channelOf(CALIBRATION_ROW_FUNCTIONS[r]));
}

int CalibrationScreen::run()
{
    MenuScreen::run();
    // Only a valid OK stores the record and answers with the controller.
    if (result != controller_)
        result = RESULT_CANCEL;
    return result;
}

int CalibrationScreen::load()
{
    phase_ = shownPhase_ = PHASE_IDLE;
    if (int r = MenuScreen::load(); r != 0)
        return r;
    title_->setCaption(text(140));
    {
        ScopedDirectory pics(installPath("pics"));
        if (!pics.ok())
            return INVALID_CALL;
        if (GfxResult r = loadPageTexture(switchUpTexture_, "switchup.tga"); gfxFailed(r))
            return r;
        if (GfxResult r = loadPageTexture(switchDownTexture_, "switchdown.tga"); gfxFailed(r))
            return r;
    }

    auto label = [](const char* caption, float x, float y, float w, float h, TextAlignment vertical,
                    TextAlignment horizontal) {
        auto made = std::make_unique<TextLabel>(caption, x, y, w, h, graphicsDevice, inputDevices);
        made->setTextAlignment(vertical, horizontal);
        return made;
    };
    stepButton_ = std::make_unique<Button>(text(142), 0.75f, 0.5f, 0.2f, 0.1f, graphicsDevice,
                                           commonTexture(TEXTURE_BUTTON), inputDevices);
    for (int r = 0; r < CALIBRATION_FUNCTION_ROWS; ++r)
        functionLabels_[size_t(r)] = label(text(FIRST_FUNCTION_TEXT + r), 0.09f, 0.21f + 0.05f * float(r), 0.15f,
                                           0.05f, ALIGN_START, ALIGN_END);
    reverseLabel_ = label(text(147), 0.16f, 0.65f, 0.15f, 0.05f, ALIGN_START, ALIGN_START);
    smoothingLabel_ = label(text(241), 0.16f, 0.74f, 0.15f, 0.05f, ALIGN_START, ALIGN_START);
    for (int c = 0; c < CHANNEL_COUNT; ++c)
        channelLabels_[size_t(c)] = label(std::to_string(c + 1).c_str(), 0.3125f + 0.05f * float(c), 0.6f, 0.025f,
                                          0.05f, ALIGN_CENTRE, ALIGN_CENTRE);
    valuesLabel_ = label(text(148), 0.16f, 0.5f, 0.2f, 0.05f, ALIGN_START, ALIGN_START);
    instructionLabel_ = std::make_unique<TextLabel>(nullptr, 0.0f, 0.8f, 1.0f, 0.05f, graphicsDevice, inputDevices);
    instructionLabel_->setTextColours(0xFF00FF00u, 0xFF004400u);
    headingLabel_ = label(text(141), 0.25f, 0.17f, 0.5f, 0.05f, ALIGN_START, ALIGN_CENTRE);

    for (int r = 0; r < CALIBRATION_FUNCTION_ROWS; ++r) {
        functionGroups_[size_t(r)] = std::make_unique<RadioGroup>();
        for (int c = 0; c < CHANNEL_COUNT; ++c) {
            auto& box = functionBoxes_[size_t(r)][size_t(c)];
            box = std::make_unique<CheckBox>(nullptr, BOX_X + BOX_STEP * float(c), BOX_Y + 0.05f * float(r), BOX_SIZE,
                                             BOX_SIZE, graphicsDevice, commonTexture(TEXTURE_UNCHECKED),
                                             commonTexture(TEXTURE_CHECKED), inputDevices);
            functionGroups_[size_t(r)]->addMember(box.get());
        }
    }
    for (int c = 0; c < CHANNEL_COUNT; ++c)
        reverseSwitches_[size_t(c)] =
            std::make_unique<CheckBox>(nullptr, 0.309f + 0.05f * float(c), 0.6525f, 0.032f, 0.04f, graphicsDevice,
                                       switchDownTexture_.get(), switchUpTexture_.get(), inputDevices);
    smoothingOff_ = std::make_unique<CheckBox>(text(31), 0.31f, 0.75f, 0.025f, 0.025f, graphicsDevice,
                                               commonTexture(TEXTURE_UNCHECKED), commonTexture(TEXTURE_CHECKED),
                                               inputDevices);
    smoothingOn_ = std::make_unique<CheckBox>(text(38), 0.41f, 0.75f, 0.025f, 0.025f, graphicsDevice,
                                              commonTexture(TEXTURE_UNCHECKED), commonTexture(TEXTURE_CHECKED),
                                              inputDevices);
    smoothingGroup_ = std::make_unique<RadioGroup>();
    smoothingGroup_->addMember(smoothingOff_.get());
    smoothingGroup_->addMember(smoothingOn_.get());

    selectWidgetsFromRecord();
    smoothingGroup_->selectMember(workingRecord_.smoothing ? 1 : 0);

    okButton_->setCaption(text(149));
    okButton_->setPosition(0.52f, 0.85f);
    cancelButton_->setCaption(text(42));
    cancelButton_->setPosition(0.28f, 0.85f);
    openController_ = -1;
    // Made here, opened by the first frame for the page's controller.
    for (SerialPortInterface*& port : serialPorts) {
        delete port;
        port = new SerialPortInterface;
    }
    delete tpPort;
    tpPort = new TpPortInterface;
    return 0;
}

void CalibrationScreen::unload()
{
    // Groups before the boxes they point at, elements before their pictures.
    for (auto& group : functionGroups_)
        group.reset();
    smoothingGroup_.reset();
    for (auto& row : functionBoxes_)
        for (auto& box : row)
            box.reset();
    for (auto& s : reverseSwitches_)
        s.reset();
    smoothingOff_.reset();
    smoothingOn_.reset();
    stepButton_.reset();
    for (auto& l : functionLabels_)
        l.reset();
    for (auto& l : channelLabels_)
        l.reset();
    reverseLabel_.reset();
    smoothingLabel_.reset();
    valuesLabel_.reset();
    instructionLabel_.reset();
    headingLabel_.reset();
    switchUpTexture_.reset();
    switchDownTexture_.reset();
    closeInterfaceDevices();
    openController_ = -1;
    MenuScreen::unload();
}

void CalibrationScreen::openInterface(int controller)
{
    if (controller >= 1 && controller <= SERIAL_INTERFACE_COUNT && serialPorts[controller - 1])
        serialPorts[controller - 1]->openPort(controller);
    else if (controller == TPPORT_CONTROLLER && tpPort)
        tpPort->openDriver(1);
}

void CalibrationScreen::closeInterface(int controller)
{
    if (controller >= 1 && controller <= SERIAL_INTERFACE_COUNT && serialPorts[controller - 1])
        serialPorts[controller - 1]->closePort();
    else if (controller == TPPORT_CONTROLLER && tpPort)
        tpPort->closeDriver();
}

void CalibrationScreen::selectWidgetsFromRecord()
{
    for (int r = 0; r < CALIBRATION_FUNCTION_ROWS; ++r)
        if (functionGroups_[size_t(r)])
            functionGroups_[size_t(r)]->selectMember(functionChannels_[size_t(r)]);
    for (int c = 0; c < CHANNEL_COUNT; ++c)
        if (reverseSwitches_[size_t(c)])
            reverseSwitches_[size_t(c)]->setChecked(workingRecord_.reverse[c] != 0);
}

// ---- Input -----------------------------------------------------------------

void CalibrationScreen::pollInput()
{
    MenuScreen::pollInput();
    pollControllers();
}

void CalibrationScreen::handleInput()
{
    MenuScreen::handleInput();
    if (!inputDevices || !stepButton_)
        return;
    if (stepButton_->wasClicked()) {
        playClickSound(clickSound);
        phase_ = (phase_ + 1) % 3;
        if (phase_ == PHASE_IDLE) {
            centreOneSidedChannels();
            clearUnusedChannels();
            applyCaptures();
        }
    }
    if (cancelButton_->wasClicked() || inputDevices->keyPressed(KEYCODE_ESCAPE)) {
        playClickSound(clickSound);
        result = RESULT_CANCEL;
        done = 1;
        return;
    }
    if (okButton_->wasClicked()) {
        playClickSound(clickSound);
        bool distinct = true;
        for (int a = 0; a < CALIBRATION_FUNCTION_ROWS; ++a)
            for (int b = a + 1; b < CALIBRATION_FUNCTION_ROWS; ++b)
                distinct = distinct && functionChannels_[size_t(a)] != functionChannels_[size_t(b)];
        if (distinct) {
            settings.liveChannels[controller_] = workingRecord_;
            result = controller_;
            done = 1;
        } else {
            // Loading again returns to editing with the user's choices kept.
            showMessagePage(MISMATCH_TEXT);
        }
    }
}

void CalibrationScreen::centreOneSidedChannels()
{
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
        const double a = std::abs(double(captureCentre_[size_t(c)]) - double(captureMin_[size_t(c)]));
        const double b = std::abs(double(captureCentre_[size_t(c)]) - double(captureMax_[size_t(c)]));
        if (a + b > 0 && (a / (a + b) < 0.1 || b / (a + b) < 0.1))
            captureCentre_[size_t(c)] =
                int((int64_t(captureMin_[size_t(c)]) + int64_t(captureMax_[size_t(c)])) / 2);
    }
}

void CalibrationScreen::clearUnusedChannels()
{
    for (int c = 0; c < CHANNEL_COUNT; ++c)
        if (std::abs(int64_t(captureMax_[size_t(c)]) - int64_t(captureMin_[size_t(c)])) < SMALLEST_TRAVEL)
            captureMin_[size_t(c)] = captureMax_[size_t(c)] = captureCentre_[size_t(c)] = 0;
}

void CalibrationScreen::applyCaptures()
{
    // An empty range (a channel that was not used) would leave the channel dead
    // with scales that disagree with its limits: it keeps the calibration it
    // had before the capture, whatever the preview showed meanwhile.
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
        if (captureMax_[size_t(c)] > captureMin_[size_t(c)]) {
            workingRecord_.setCalibration(c, captureMin_[size_t(c)], captureMax_[size_t(c)],
                                          captureCentre_[size_t(c)]);
        } else {
            workingRecord_.minimum[c] = recordBeforeCapture_.minimum[c];
            workingRecord_.maximum[c] = recordBeforeCapture_.maximum[c];
            workingRecord_.centre[c] = recordBeforeCapture_.centre[c];
            workingRecord_.scaleHigh[c] = recordBeforeCapture_.scaleHigh[c];
            workingRecord_.scaleLow[c] = recordBeforeCapture_.scaleLow[c];
        }
    }
}

// ---- Frame -----------------------------------------------------------------

void CalibrationScreen::refreshDisplayRecord()
{
    previousRecord_ = workingRecord_;
    if (controller_ == KEYBOARD) {
        for (int f = 0; f < CHANNEL_COUNT; ++f)
            workingRecord_.setMappedValue(f, 0.0f);
        for (const auto& stick : KEYBOARD_STICKS) {
            const KeyBinding& binding = settings.keyBindings[stick.action];
            if (binding.kind == BINDING_KEY && inputDevices && inputDevices->keyDown(binding.code))
                workingRecord_.setMappedValue(stick.function, stick.value);
        }
    } else {
        for (int c = 0; c < CHANNEL_COUNT; ++c)
            workingRecord_.convertRawChannel(c, rawChannelValue(controller_, c));
    }
    if (workingRecord_.smoothing || controller_ == TPPORT_CONTROLLER)
        smoothChannels(previousRecord_, workingRecord_);
    for (int c = 0; c < CHANNEL_COUNT; ++c)
        barLevels_[c] = channelBarLevel(workingRecord_.calibratedValue(c));
}

void CalibrationScreen::enterPhase()
{
    if (phase_ == shownPhase_)
        return;
    const bool editing = phase_ == PHASE_IDLE;
    okButton_->setEnabled(editing);
    cancelButton_->setEnabled(editing);
    switch (phase_) {
    case PHASE_IDLE:
        instructionLabel_->setCaption(nullptr);
        stepButton_->setCaption(text(142));
        break;
    case PHASE_CENTRE:
        instructionLabel_->setCaption(text(150));
        stepButton_->setCaption(text(151));
        captureMin_.fill(CAPTURE_MIN_START);
        captureMax_.fill(CAPTURE_MAX_START);
        break;
    case PHASE_EXTREMES:
        instructionLabel_->setCaption(text(152));
        stepButton_->setCaption(text(149));
        recordBeforeCapture_ = workingRecord_;
        for (int c = 0; c < CHANNEL_COUNT; ++c)
            captureCentre_[size_t(c)] = rawChannelValue(controller_, c);
        break;
    }
    shownPhase_ = phase_;
}

void CalibrationScreen::update()
{
    MenuScreen::update();
    if (!stepButton_)
        return;
    refreshDisplayRecord();
    if (phase_ == PHASE_IDLE) {
        // The keyboard's record cannot be edited.
        if (controller_ > KEYBOARD) {
            for (auto& group : functionGroups_)
                group->updateGroup(int(frameTime_));
            for (auto& s : reverseSwitches_)
                s->updateElement(int(frameTime_));
            smoothingGroup_->updateGroup(int(frameTime_));
            for (int r = 0; r < CALIBRATION_FUNCTION_ROWS; ++r) {
                functionChannels_[size_t(r)] = functionGroups_[size_t(r)]->selectedIndex();
                workingRecord_.setChannelOf(CALIBRATION_ROW_FUNCTIONS[r], functionChannels_[size_t(r)]);
            }
            for (int c = 0; c < CHANNEL_COUNT; ++c)
                workingRecord_.reverse[c] = reverseSwitches_[size_t(c)]->isChecked() ? 1 : 0;
            workingRecord_.smoothing = smoothingGroup_->selectedIndex() == 1 ? 1 : 0;
        }
        if (openController_ != controller_) {
            closeInterface(openController_);
            openInterface(controller_);
            selectWidgetsFromRecord();
            openController_ = controller_;
        }
    }
    enterPhase();
    if (phase_ == PHASE_EXTREMES) {
        for (int c = 0; c < CHANNEL_COUNT; ++c) {
            const int v = rawChannelValue(controller_, c);
            captureMin_[size_t(c)] = std::min(captureMin_[size_t(c)], v);
            captureMax_[size_t(c)] = std::max(captureMax_[size_t(c)], v);
        }
        // The bars show the calibration taking shape while the sticks move.
        applyCaptures();
    }
}

void CalibrationScreen::drawBars()
{
    Canvas* canvas = graphicsDevice->backBufferCanvas();
    if (!canvas || gfxFailed(canvas->lockCanvas()))
        return;
    drawChannelBars(*canvas, graphicsDevice->screenWidth(), graphicsDevice->screenHeight(), barLevels_,
                    BAR_FIRST_COLUMN);
    canvas->unlockCanvas();
}

void CalibrationScreen::drawFunctionArrows()
{
    Canvas* canvas = graphicsDevice->backBufferCanvas();
    if (!canvas || gfxFailed(canvas->lockCanvas()))
        return;
    for (const auto& arrow : ARROW_COLOURS) {
        const CheckBox* box = functionBoxes_[size_t(arrow.row)][size_t(functionChannels_[size_t(arrow.row)])].get();
        const float px = box->elementX() + box->elementWidth() / 2, py = box->elementY() + box->elementHeight() / 2;
        canvas->setColour(arrow.colour);
        drawScreenLine(ARROW_START_X, py, px, py);
        drawScreenLine(px, py, px, ARROW_TIP_Y);
        drawScreenLine(px + ARROW_HEAD_HALF, ARROW_HEAD_Y, px, ARROW_TIP_Y);
        drawScreenLine(px - ARROW_HEAD_HALF, ARROW_HEAD_Y, px, ARROW_TIP_Y);
    }
    canvas->unlockCanvas();
}

void CalibrationScreen::render()
{
    MenuScreen::render();
    if (!graphicsDevice || !stepButton_)
        return;
    headingLabel_->drawElement(graphicsDevice, 0xFFFFFFFFu);
    drawButton(stepButton_.get());
    for (auto& l : functionLabels_)
        l->drawElement(graphicsDevice, 0xFFFFFFFFu);
    reverseLabel_->drawElement(graphicsDevice, 0xFFFFFFFFu);
    smoothingLabel_->drawElement(graphicsDevice, 0xFFFFFFFFu);
    valuesLabel_->drawElement(graphicsDevice, 0xFFFFFFFFu);
    for (auto& l : channelLabels_)
        l->drawElement(graphicsDevice, 0xFFFFFFFFu);
    instructionLabel_->drawElement(graphicsDevice, 0xFF00FF00u);

    drawBars();
    for (auto& s : reverseSwitches_)
        s->drawCheckBox(graphicsDevice, s->isMouseOver() ? 0xFF00FF00u : 0xFFFFFFFFu, 0xFFFFFFFFu);
    for (auto& row : functionBoxes_)
        for (auto& box : row)
            box->drawCheckBox(graphicsDevice, box->isMouseOver() ? 0xDD00BB00u : 0xDDBBBBBBu, 0xFFFFFFFFu);
    smoothingGroup_->drawGroup(graphicsDevice, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF444444u, 0xFF444444u);
    drawFunctionArrows();
}

} // namespace vx
