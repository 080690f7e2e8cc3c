#include "screens/ControllerListScreen.h"

#include "host/input/KeyCodes.h"
#include "screens/DrawButton.h"
#include "screens/InterfaceLegendScreen.h"
#include "screens/PageClock.h"
#include "shell/Globals.h"
#include "shell/InputDevices.h"
#include "shell/Language.h"
#include "shell/SerialPortInterface.h"
#include "shell/Startup.h"
#include "shell/TpPortInterface.h"
#include "widgets/Button.h"
#include "widgets/TextLabel.h"

namespace vx {

namespace {

constexpr GfxColour USABLE_COLOUR = 0xFF00FF00u;
constexpr GfxColour FAILED_COLOUR = 0xFFFF0000u;
constexpr float ROW_STEP = 0.04f, LABEL_WIDTH = 0.2f, LABEL_HEIGHT = 0.04f;

bool usable(int status) { return status == PORT_OK || status == PORT_NO_SIGNAL; }

// The status and action texts of a status.
void statusTexts(int status, int& statusText, int& actionText)
{
    switch (status) {
    case PORT_OK: statusText = 44; actionText = 107; return;
    case PORT_DRIVER_MISSING: statusText = 108; actionText = 109; return;
    case PORT_NOT_AVAILABLE: statusText = 110; actionText = 111; return;
    case PORT_IN_USE: statusText = 112; actionText = 113; return;
    case PORT_START_FAILED: statusText = 114; actionText = 115; return;
    case PORT_OUT_OF_MEMORY: statusText = 116; actionText = 117; return;
    case PORT_NO_SIGNAL: statusText = 118; actionText = 119; return;
    case PORT_UNSUPPORTED_OS: statusText = 120; actionText = 121; return;
    default: statusText = 122; actionText = 123; return;
    }
}

} // namespace

ControllerListScreen::ControllerListScreen() { showOk_ = showCancel_ = false; }

ControllerListScreen::~ControllerListScreen() { unload(); }

void ControllerListScreen::prepare()
{
    MenuScreen::prepare();
    columnX_ = {0.1f, 0.4f, 0.6f};
    firstRowY_ = 0.25f;
    probeInterfaceStatus();
    rowCount_ = (inputDevices ? inputDevices->joystickCount() : 0) + FIRST_GAME_CONTROLLER;
}

void ControllerListScreen::probeInterfaceStatus()
{
    rowStatus_.fill(PORT_OK);
    for (int n = 1; n <= SERIAL_INTERFACE_COUNT; ++n) {
        SerialPortInterface*& slot = serialPorts[n - 1];
        delete slot;
        slot = new SerialPortInterface;
        int status = slot->openPort(n);
        if (status == PORT_OK) {
            pagePause(SIGNAL_WAIT_MS);
            if (!slot->detectPortSignal())
                status = PORT_NO_SIGNAL;
        }
        rowStatus_[size_t(n)] = status;
        delete slot;
        slot = nullptr;
    }
    if (windowsVersionClass() > 0) {
        delete tpPort;
        tpPort = new TpPortInterface;
        int status = tpPort->openDriver(1);
        if (status == PORT_OK) {
            pagePause(SIGNAL_WAIT_MS);
            if (!tpPort->detectDriverSignal())
                status = PORT_NO_SIGNAL;
            tpPort->closeDriver();
        }
        rowStatus_[TPPORT_CONTROLLER] = status;
        delete tpPort;
        tpPort = nullptr;
    } else {
        rowStatus_[TPPORT_CONTROLLER] = PORT_UNSUPPORTED_OS;
    }
    for (size_t r = 0; r < rowStatus_.size(); ++r)
        rowColours_[r] = usable(rowStatus_[r]) ? USABLE_COLOUR : FAILED_COLOUR;
}

int ControllerListScreen::load()
{
    if (int r = MenuScreen::load(); r != 0)
        return r;
    title_->setCaption(text(100));
    auto label = [](const char* caption, float x, float y, float w, float h) {
        auto made = std::make_unique<TextLabel>(caption, x, y, w, h, graphicsDevice, inputDevices);
        made->setTextAlignment(ALIGN_CENTRE, ALIGN_START);
        return made;
    };
    closeButton_ = std::make_unique<Button>(text(101), 0.35f, 0.85f, 0.3f, 0.075f, graphicsDevice,
                                            commonTexture(TEXTURE_BUTTON), inputDevices);
    legendButton_ = std::make_unique<Button>(text(102), 0.35f, 0.76f, 0.3f, 0.075f, graphicsDevice,
                                             commonTexture(TEXTURE_BUTTON), inputDevices);
    noteLabel_ = label(text(106), columnX_[0], 0.65f, 0.4f, 0.1f);
    for (int r = 0; r < CONTROLLER_COUNT; ++r) {
        const float y = firstRowY_ + ROW_STEP * float(r);
        nameLabels_[size_t(r)] = label("Controller", columnX_[0], y, LABEL_WIDTH, LABEL_HEIGHT);
        statusLabels_[size_t(r)] = label("Status", columnX_[1], y, LABEL_WIDTH, LABEL_HEIGHT);
        actionLabels_[size_t(r)] = label("Action", columnX_[2], y, LABEL_WIDTH, LABEL_HEIGHT);
    }
    for (int k = 0; k < CONTROLLER_LIST_COLUMNS; ++k) {
        headingLabels_[size_t(k)] = label(text(103 + k), columnX_[size_t(k)], firstRowY_ - 0.06f, LABEL_WIDTH,
                                          LABEL_HEIGHT);
        headingLabels_[size_t(k)]->setTextColours(0xFFFFFFFFu, 0xFF333333u);
    }
    fillStatusRows();
    return 0;
}

void ControllerListScreen::fillStatusRows()
{
    for (int r = 0; r < rowCount_ && r < CONTROLLER_COUNT; ++r) {
        // A product name can be far longer than its column: it is cut to the column.
        nameLabels_[size_t(r)]->setFittedCaption(controllerDisplayName(r), columnX_[1] - columnX_[0]);
        const GfxColour colour = rowColours_[size_t(r)];
        int statusText = 0, actionText = 0;
        statusTexts(rowStatus_[size_t(r)], statusText, actionText);
        statusLabels_[size_t(r)]->setCaption(text(statusText));
        actionLabels_[size_t(r)]->setCaption(text(actionText));
        for (auto* labels : {&nameLabels_, &statusLabels_, &actionLabels_})
            (*labels)[size_t(r)]->setTextColours(colour, 0);
    }
}

void ControllerListScreen::unload()
{
    closeButton_.reset();
    legendButton_.reset();
    noteLabel_.reset();
    for (auto* labels : {&nameLabels_, &statusLabels_, &actionLabels_})
        for (auto& label : *labels)
            label.reset();
    for (auto& heading : headingLabels_)
        heading.reset();
    MenuScreen::unload();
}

void ControllerListScreen::handleInput()
{
    MenuScreen::handleInput();
    if (!closeButton_)
        return;
    if (closeButton_->wasClicked() || closeKeyPressed()) {
        playClickSound(clickSound);
        done = 1;
        return;
    }
    if (legendButton_->wasClicked()) {
        playClickSound(clickSound);
        unload();
        {
            InterfaceLegendScreen legend;
            legend.run();
        }
        if (load() != 0) {
            result = RESULT_CANCEL;
            done = 1;
        }
    }
}

void ControllerListScreen::render()
{
    MenuScreen::render();
    if (!graphicsDevice || !closeButton_)
        return;
    drawButton(closeButton_.get());
    drawButton(legendButton_.get());
    noteLabel_->drawElement(graphicsDevice, 0xFFFFFFFFu);
    for (int r = 0; r < rowCount_ && r < CONTROLLER_COUNT; ++r) {
        nameLabels_[size_t(r)]->drawElement(graphicsDevice, 0xFFFFFFFFu);
        statusLabels_[size_t(r)]->drawElement(graphicsDevice, 0xFFFFFFFFu);
        actionLabels_[size_t(r)]->drawElement(graphicsDevice, 0xFFFFFFFFu);
    }
    for (auto& heading : headingLabels_)
        heading->drawElement(graphicsDevice, 0xFFFFFFFFu);
}

} // namespace vx
