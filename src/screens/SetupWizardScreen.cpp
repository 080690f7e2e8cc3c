/*
 * Leads through the setup of a controller in stages: start, search, choose, centre, extremes,
 * centre again and brand. Each frame, update and render work from stage_, and handleInput moves it
 * on. The search fills listEntries_; Continue copies the chosen controller's live record to
 * workingRecord_ and startRecord_, the captures calibrate the working copy, and storeAndCalibrate
 * puts it in place for the calibration page. The wizard unloads itself before it runs another
 * page. prepare resets the progress while load rebuilds widgets and ports, so a reload keeps the
 * stage and the list.
 */
#include "screens/SetupWizardScreen.h"

#include "host/files/Files.h"
#include "host/input/KeyCodes.h"
#include "platform/Canvas.h"
#include "platform/GraphicsDevice.h"
#include "screens/CalibrationScreen.h"
#include "screens/ControllerListScreen.h"
#include "screens/DrawButton.h"
#include "screens/KeyAssignmentScreen.h"
#include "screens/PageClock.h"
#include "shell/ControllerInput.h"
#include "shell/Globals.h"
#include "shell/InputDevices.h"
#include "shell/Language.h"
#include "shell/SerialPortInterface.h"
#include "shell/Settings.h"
#include "shell/Startup.h"
#include "shell/TpPortInterface.h"
#include "widgets/Button.h"
#include "widgets/TextLabel.h"
#include "widgets/UiTexture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <strings.h>

namespace vx {

namespace {

// Controllers are numbered: 0 is the keyboard, 1 to SERIAL_INTERFACE_COUNT are the serial ports,
// and FIRST_GAME_CONTROLLER + j is joystick j. In the list, -1 marks an empty entry.
constexpr int KEYBOARD = 0;
// The two ends start crossed, so the first reading between them becomes both minimum and maximum.
// A channel that is never read keeps its maximum below its minimum, which applyCaptures takes as
// no travel.
constexpr int32_t CAPTURE_MIN_START = 100000;
constexpr int32_t CAPTURE_MAX_START = -100000;
// Less travel than this between the ends: the channel was not used.
constexpr int32_t SMALLEST_TRAVEL = 10;
constexpr float LIST_X = 0.4f, LIST_Y = 0.3f, ROW_HEIGHT = 0.04f;
constexpr float BRAND_X = 0.4f, BRAND_Y = 0.34f;
constexpr float ARROW_WIDTH = 0.03f, ARROW_HEIGHT = 0.04f;
// Angles are in radians.
constexpr float HALF_TURN = 3.14159f;
constexpr float QUARTER_TURN = 1.570795f;
constexpr GfxColour WHITE = 0xFFFFFFFFu;
constexpr GfxColour GREEN = 0xFF00FF00u;
constexpr GfxColour CHOSEN_SHADOW = 0xFF004400u;
constexpr GfxColour HIGHLIGHT = 0x77FFFFFFu;

// The order matters: row k selects the preset PRESET_FUTABA + k. The last row has no name here and
// takes its caption from the language texts.
constexpr const char* BRAND_NAMES[WIZARD_BRAND_COUNT - 1] = {"Futaba", "Hitec", "JR", "Sanwa"};
constexpr int BRAND_OTHER_TEXT = 247;

// Game controllers set up on first use without a question.
constexpr struct {
    const char* name;
    int preset;
} KNOWN_CONTROLLERS[] = {
    {"4 axis 4 button joystick with hat switch", PRESET_HAT_JOYSTICK},
    {"InterLink", PRESET_INTERLINK},
};

// The maker's USB interfaces, which need the transmitter's make.
constexpr const char* MAKER_INTERFACES[] = {"ZQ01", "Hollowbright USB"};

// Title and information text of each stage, and the information's top.
constexpr struct {
    int title, info;
    float infoY;
} STAGE_TEXTS[] = {
    {154, 158, 0.3f}, {159, 160, 0.1f}, {161, 162, 0.1f}, {163, 164, 0.1f},
    {165, 166, 0.1f}, {167, 168, 0.1f}, {248, 249, 0.1f},
};

// A frameTarget, when set, takes the frame in place of the normal graphics output.
int32_t presentFrame() { return frameTarget ? frameTarget->present() : presentGraphics(); }

bool isSerial(int controller) { return controller >= 1 && controller <= SERIAL_INTERFACE_COUNT; }

std::unique_ptr<Button> listStyleButton(const char* caption, float x, float y)
{
    auto b = std::make_unique<Button>(caption, x, y, 0.15f, ROW_HEIGHT, graphicsDevice, nullptr, inputDevices);
    b->setTextAlignment(ALIGN_CENTRE, ALIGN_START);
    return b;
}

} // namespace

SetupWizardScreen::SetupWizardScreen(int32_t controller, bool autoStart) : controller_(controller), autoStart_(autoStart)
{
    showOk_ = showCancel_ = false;
    listEntries_.fill(-1);
}

SetupWizardScreen::~SetupWizardScreen() { SetupWizardScreen::unload(); }

// ---- Life cycle ------------------------------------------------------------

void SetupWizardScreen::prepare()
{
    MenuScreen::prepare();
    // Cancel is the outcome until a path through the wizard stores another, so leaving early only
    // has to set done.
    result = RESULT_CANCEL;
    stage_ = STAGE_START;
    selectedController_ = -1;
    workingRecord_ = ControllerChannels();
    previousRecord_ = workingRecord_;
    startRecord_ = workingRecord_;
    captureMin_.fill(CAPTURE_MIN_START);
    captureMax_.fill(CAPTURE_MAX_START);
    centreFirst_.fill(0);
    centreSecond_.fill(0);
    std::fill(std::begin(barLevels_), std::end(barLevels_), 0);
    listEntries_.fill(-1);
    listCount_ = 0;
    firstListRow_ = 0;
    leftStickX_ = 0.18f;
    leftStickY_ = 0.455f;
    rightStickX_ = 0.32f;
    rightStickY_ = 0.455f;
    arrowRadius_ = 0.035f;
    // Starts the circling arrows at the top of their circles; see drawCirclingArrows.
    arrowAngle_ = -QUARTER_TURN;
    arrowPulse_ = 0.0f;
    listBoxWidth_ = 0.3f;
}

int SetupWizardScreen::load()
{
    if (int r = MenuScreen::load(); r != 0)
        return r;
    title_->setCaption(text(154));
    {
        ScopedDirectory pics(installPath("pics"));
        // A picture that fails to load ends load before any of this page's own widgets exist. That
        // is why update, render and handleInput test a widget before they go on.
        for (auto [slot, file] : {std::pair{&arrowTexture_, "wizArrow.tga"},
                                  std::pair{&transmitterTexture_, "wizardTransmitter.tga"},
                                  std::pair{&darkGreenTexture_, "darkGreen.bmp"}})
            if (GfxResult r = loadPageTexture(*slot, file); gfxFailed(r))
                return r;

        UiTexture* button = commonTexture(TEXTURE_BUTTON);
        infoLabel_ = std::make_unique<TextLabel>("Information", 0.25f, 0.3f, 0.5f, 0.2f, graphicsDevice, inputDevices);
        infoLabel_->setTextAlignment(ALIGN_START, ALIGN_CENTRE);
        introLabel_ = std::make_unique<TextLabel>(text(155), 0.35f, 0.2f, 0.3f, 0.04f, graphicsDevice, inputDevices);
        controllerNameLabel_ =
            std::make_unique<TextLabel>("Information", 0.35f, 0.24f, 0.3f, 0.04f, graphicsDevice, inputDevices);
        controllerNameLabel_->setTextColours(GREEN, 0xFF005500u);
        cancelButton_ =
            std::make_unique<Button>(text(42), 0.25f, 0.75f, 0.2f, 0.075f, graphicsDevice, button, inputDevices);
        continueButton_ =
            std::make_unique<Button>(text(169), 0.55f, 0.75f, 0.2f, 0.075f, graphicsDevice, button, inputDevices);
        exitButton_ = std::make_unique<Button>(text(101), 0.35f, 0.64f, 0.3f, 0.06f, graphicsDevice, button, inputDevices);
        startButton_ = std::make_unique<Button>(text(156), 0.35f, 0.5f, 0.3f, 0.06f, graphicsDevice, button, inputDevices);
        directButton_ =
            std::make_unique<Button>(text(157), 0.35f, 0.57f, 0.3f, 0.06f, graphicsDevice, button, inputDevices);
        char caption[32];
        for (int i = 0; i < WIZARD_LIST_SIZE; ++i) {
            // A placeholder: showStage writes the controller names when the choose stage comes up.
            std::snprintf(caption, sizeof caption, "No text %d", i);
            listButtons_[size_t(i)] = listStyleButton(caption, LIST_X, LIST_Y + ROW_HEIGHT * float(i));
        }
        highlightBar_ = std::make_unique<Button>(0.35f, 0.86f, 0.3f, ROW_HEIGHT, graphicsDevice,
                                                 commonTexture(TEXTURE_BLACK), inputDevices);
        listViewButton_ =
            std::make_unique<Button>(text(170), 0.4f, 0.3f, 0.3f, 0.075f, graphicsDevice, button, inputDevices);
        previousPageButton_ = std::make_unique<Button>(0.66f, 0.3f, ARROW_WIDTH, ARROW_HEIGHT, graphicsDevice,
                                                       commonTexture(TEXTURE_LEFT_ARROW), inputDevices);
        nextPageButton_ = std::make_unique<Button>(0.7f, 0.3f, ARROW_WIDTH, ARROW_HEIGHT, graphicsDevice,
                                                   commonTexture(TEXTURE_RIGHT_ARROW), inputDevices);
        for (int c = 0; c < CHANNEL_COUNT; ++c) {
            std::snprintf(caption, sizeof caption, "%d", c + 1);
            channelLabels_[size_t(c)] = std::make_unique<TextLabel>(caption, 0.4375f + 0.05f * float(c), 0.6f, 0.025f,
                                                                    0.05f, graphicsDevice, inputDevices);
        }
        transmitterPicture_ = std::make_unique<ScreenElement>(0.1f, 0.3f, 0.3f, 0.4f, graphicsDevice,
                                                              transmitterTexture_.get(), inputDevices);
        arrowElement_ = std::make_unique<ScreenElement>(0.2f, 0.5f, ARROW_WIDTH, ARROW_HEIGHT, graphicsDevice,
                                                        arrowTexture_.get(), inputDevices);
        for (int k = 0; k < WIZARD_BRAND_COUNT; ++k)
            brandButtons_[size_t(k)] = listStyleButton(k < WIZARD_BRAND_COUNT - 1 ? BRAND_NAMES[k] : text(BRAND_OTHER_TEXT),
                                                       BRAND_X, BRAND_Y + ROW_HEIGHT * float(k));
    }
    changeDirectory(installDir);
    // The global ports are replaced by new, unopened objects on each load. Deleting a null pointer
    // does nothing, so the first load needs no special case.
    for (SerialPortInterface*& port : serialPorts) {
        delete port;
        port = new SerialPortInterface;
    }
    delete tpPort;
    tpPort = new TpPortInterface;
    // The port opened earlier went with its old object, so openSelectedInterface must open the
    // chosen one again.
    openedFor_ = -1;
    // After a reload firstListRow_ may still point at a later page, while the new buttons were
    // placed for the first.
    placeListRows();
    // No stage has this number, so the next update writes title, information and list captions to
    // the new widgets.
    shownStage_ = -1;
    return 0;
}

void SetupWizardScreen::unload()
{
    MenuScreen::unload();
    infoLabel_.reset();
    introLabel_.reset();
    controllerNameLabel_.reset();
    startButton_.reset();
    directButton_.reset();
    exitButton_.reset();
    continueButton_.reset();
    for (auto& b : listButtons_)
        b.reset();
    listViewButton_.reset();
    highlightBar_.reset();
    previousPageButton_.reset();
    nextPageButton_.reset();
    transmitterPicture_.reset();
    arrowElement_.reset();
    for (auto& l : channelLabels_)
        l.reset();
    for (auto& b : brandButtons_)
        b.reset();
    // The textures go after the picture and arrow elements, which were given raw pointers to them.
    arrowTexture_.reset();
    transmitterTexture_.reset();
    darkGreenTexture_.reset();
    closeInterfaceDevices();
}

// ---- The search --------------------------------------------------------------

void SetupWizardScreen::appendEntry(int controller)
{
    // Entries beyond the size of the list are dropped. The first one accepted becomes the
    // selection, so the order in which probeInterfaces adds them decides what is preselected.
    if (listCount_ >= WIZARD_LIST_SIZE)
        return;
    listEntries_[size_t(listCount_)] = controller;
    listCount_ += 1;
    if (selectedController_ == -1)
        selectedController_ = controller;
}

// Rebuilds the list from what answers now. An interface is opened, given SIGNAL_WAIT_MS to deliver
// a signal, tested and closed again; one that opens but stays silent gets no row. The waits add up
// and block the page, so handleInput presents a frame first.
void SetupWizardScreen::probeInterfaces()
{
    listEntries_.fill(-1);
    listCount_ = 0;
    selectedController_ = -1;
    firstListRow_ = 0;
    if (windowsVersionClass() > 0 && tpPort) {
        if (tpPort->openDriver(1) == PORT_OK) {
            pagePause(SIGNAL_WAIT_MS);
            if (tpPort->detectDriverSignal())
                appendEntry(TPPORT_CONTROLLER);
        }
        tpPort->closeDriver();
    }
    for (int n = 1; n <= SERIAL_INTERFACE_COUNT; ++n) {
        SerialPortInterface* port = serialPorts[n - 1];
        if (!port)
            continue;
        if (port->openPort(n) == PORT_OK) {
            pagePause(SIGNAL_WAIT_MS);
            if (port->detectPortSignal())
                appendEntry(n);
        }
        // Closed even when it is listed: openSelectedInterface opens the chosen port again once
        // the choose stage is over.
        port->closePort();
    }
    if (inputDevices) {
        // The count is read after the joysticks are released and set up again. Each joystick gets
        // a row without a signal test, as long as the list has room.
        inputDevices->releaseJoysticks();
        inputDevices->initJoysticks();
        for (int j = 0; j < inputDevices->joystickCount(); ++j)
            appendEntry(FIRST_GAME_CONTROLLER + j);
    }
    // Added last, so the keyboard is preselected only when nothing else was found.
    appendEntry(KEYBOARD);
    placeListRows();
    autoConfigureKnownController();
}

void SetupWizardScreen::autoConfigureKnownController()
{
    // Outside the first use nothing is configured without the user's choice.
    if (!settings.general.firstUse)
        return;
    for (int i = 0; i < listCount_; ++i) {
        const int entry = listEntries_[size_t(i)];
        const std::string name = controllerDisplayName(entry);
        for (const auto& known : KNOWN_CONTROLLERS) {
            // Upper and lower case do not matter. The list is searched in its own order, so the
            // first entry with a known name wins.
            if (strcasecmp(name.c_str(), known.name) == 0) {
                // Here the preset goes straight into the live record, without workingRecord_ and
                // the calibration page. The entry's number becomes the result, and handleInput
                // returns on done right after the search.
                applyTransmitterPreset(settings.liveChannels[entry], known.preset, entry);
                result = entry;
                done = 1;
                return;
            }
        }
    }
}

// The rows of the page that shows `firstListRow_`, the list page button two
// rows below them and the page arrows beside it.
void SetupWizardScreen::placeListRows()
{
    const int shown = std::clamp(listCount_ - firstListRow_, 0, WIZARD_ROWS_PER_PAGE);
    // Each row is placed relative to the first one shown, so that one lands at LIST_Y. Rows of
    // other pages get positions too, but drawList and handleInput pass over them.
    for (int i = 0; i < WIZARD_LIST_SIZE; ++i)
        if (listButtons_[size_t(i)])
            listButtons_[size_t(i)]->setPosition(LIST_X, LIST_Y + ROW_HEIGHT * float(i - firstListRow_));
    // With four rows shown, the list page button lies at 0.3 + 0.04 * 6 = 0.54.
    const float y = LIST_Y + ROW_HEIGHT * float(shown + 2);
    if (listViewButton_)
        listViewButton_->setPosition(0.35f, y);
    // Centres the arrow on the button beside it: (0.075 - 0.04) / 2 = 0.0175.
    if (previousPageButton_)
        previousPageButton_->setPosition(0.66f, y + 0.0175f);
    if (nextPageButton_)
        nextPageButton_->setPosition(0.7f, y + 0.0175f);
}

// ---- Input -------------------------------------------------------------------

void SetupWizardScreen::pollInput()
{
    MenuScreen::pollInput();
    pollControllers();
}

void SetupWizardScreen::handleInput()
{
    MenuScreen::handleInput();
    if (!inputDevices || !continueButton_)
        return;
    const bool escape = inputDevices->keyPressed(KEYCODE_ESCAPE);
    // The start stage is left by its Exit button, later stages by Cancel, and either by Escape,
    // which makes no click sound.
    if ((stage_ > STAGE_START && cancelButton_->wasClicked()) || (stage_ == STAGE_START && exitButton_->wasClicked()) ||
        escape) {
        if (!escape)
            playClickSound(clickSound);
        done = 1;
    }
    // Nothing more once the page is ending: Escape in the first frame of an
    // automatic start must not go on to the search.
    if (done)
        return;

    if (autoStart_ || (stage_ == STAGE_START && startButton_->wasClicked())) {
        // Cleared at once, so that an automatic start advances the stage a single time.
        autoStart_ = false;
        playClickSound(clickSound);
        stage_ += 1;
        if (stage_ == STAGE_SEARCH) {
            // The search blocks: its texts are shown before it starts.
            update();
            render();
            presentFrame();
            probeInterfaces();
            if (done)
                return;
            stage_ = STAGE_CHOOSE;
            // The tests below still run in this frame; without new input they would go by the
            // state from before the blocking search.
            pollInput();
            pollInput();
        }
    }

    if (stage_ > STAGE_SEARCH && continueButton_->wasClicked()) {
        playClickSound(clickSound);
        continueClicked();
        // continueClicked may have unloaded the page, and a failed reload leaves no widgets for
        // the tests below.
        if (done || !continueButton_)
            return;
    }

    switch (stage_) {
    case STAGE_START:
        if (directButton_->wasClicked()) {
            playClickSound(clickSound);
            // The page is not loaded again on this path. The checks for infoLabel_ in update and
            // render keep them from using the missing widgets.
            unload();
            if (controller_ == KEYBOARD)
                runKeyAssignment();
            else
                runCalibration(controller_);
            done = 1;
        }
        break;
    case STAGE_CHOOSE: {
        // The last page may be only partly filled, so the loop stops at the end of the list.
        const int shown = std::min(listCount_ - firstListRow_, WIZARD_ROWS_PER_PAGE);
        for (int i = firstListRow_; i < firstListRow_ + shown; ++i) {
            if (listEntries_[size_t(i)] != -1 && listButtons_[size_t(i)]->wasClicked()) {
                playClickSound(clickSound);
                selectedController_ = listEntries_[size_t(i)];
            }
        }
        if (listCount_ > WIZARD_ROWS_PER_PAGE) {
            // The first row of the last page. With 10 rows a page, 23 entries give 22 / 10 * 10 =
            // 20; taking one off first makes 20 entries give 10 and not an empty page at 20.
            const int lastPage = (listCount_ - 1) / WIZARD_ROWS_PER_PAGE * WIZARD_ROWS_PER_PAGE;
            if (previousPageButton_->wasClicked() && firstListRow_ > 0) {
                playClickSound(clickSound);
                firstListRow_ -= WIZARD_ROWS_PER_PAGE;
                placeListRows();
            } else if (nextPageButton_->wasClicked() && firstListRow_ < lastPage) {
                playClickSound(clickSound);
                firstListRow_ += WIZARD_ROWS_PER_PAGE;
                placeListRows();
            }
        }
        if (listViewButton_->wasClicked())
            runControllerList();
        break;
    }
    case STAGE_BRAND:
        for (int k = 0; k < WIZARD_BRAND_COUNT; ++k) {
            if (brandButtons_[size_t(k)]->wasClicked()) {
                // Only the working copy changes here; Continue stores it. The presets must follow
                // PRESET_FUTABA in the order of the rows.
                applyTransmitterPreset(workingRecord_, PRESET_FUTABA + k, selectedController_);
                chosenBrand_ = k;
            }
        }
        break;
    default:
        break;
    }
}

// Finishes the current stage and moves to the next. The order of the tests matters, because the
// second centre may set stage_ to STAGE_BRAND for the test further down to pick up within the same
// click.
void SetupWizardScreen::continueClicked()
{
    // No extremes have been tracked yet, so applyCaptures finds no travel and keeps the starting
    // calibration. centreFirst_ serves as the centre while the extremes are tracked.
    if (stage_ == STAGE_CENTRE) {
        captureRawChannels(centreFirst_);
        applyCaptures(centreFirst_);
    }
    if (stage_ == STAGE_CENTRE_AGAIN) {
        captureRawChannels(centreSecond_);
        // This call and the next may rewrite both centre readings, so the averages must be taken
        // after them.
        centreOneSidedCaptures();
        clearUnusedCaptures();
        std::array<int32_t, CHANNEL_COUNT> centres{};
        // Centres read as 1490 and 1510 give 1500. The 64-bit sum cannot overflow.
        for (size_t c = 0; c < size_t(CHANNEL_COUNT); ++c)
            centres[c] = int32_t((int64_t(centreFirst_[c]) + int64_t(centreSecond_[c])) / 2);
        applyCaptures(centres);
        // Without a brand question the stage jumps ahead, and the test below stores the record at
        // once. With one, stage_ stays here and the increment at the end brings up the brand page.
        if (!asksForBrand())
            stage_ = STAGE_BRAND;
    } else if (stage_ == STAGE_BRAND) {
        storeAndCalibrate();
        return;
    }
    if (stage_ == STAGE_BRAND && !asksForBrand()) {
        storeAndCalibrate();
        return;
    }
    if (stage_ == STAGE_CHOOSE) {
        // The keyboard has no channels to capture, so its key page takes the place of the
        // remaining stages.
        if (selectedController_ == KEYBOARD) {
            unload();
            runKeyAssignment();
            done = 1;
            load();
            return;
        }
        // Captures go to the working copy. startRecord_ stays unchanged from here on, so
        // applyCaptures can return to it however often it runs.
        workingRecord_ = settings.liveChannels[selectedController_];
        startRecord_ = workingRecord_;
    }
    if (stage_ < STAGE_BRAND)
        stage_ += 1;
}

// True for the interfaces that need a transmitter preset: the TPPORT_CONTROLLER entry, or a name
// from MAKER_INTERFACES in either case.
bool SetupWizardScreen::asksForBrand() const
{
    if (selectedController_ == TPPORT_CONTROLLER)
        return true;
    const std::string name = controllerDisplayName(selectedController_);
    for (const char* maker : MAKER_INTERFACES)
        if (strcasecmp(name.c_str(), maker) == 0)
            return true;
    return false;
}

// The record goes live only when the calibration page accepts it: Cancel
// there leaves the controller as it was before the wizard.
void SetupWizardScreen::storeAndCalibrate()
{
    // Saved before the new record replaces it, because the calibration page runs with the new one
    // in place. A negative result puts the old record back; zero or more keeps the new one.
    const ControllerChannels before = settings.liveChannels[selectedController_];
    settings.liveChannels[selectedController_] = workingRecord_;
    unload();
    runCalibration(selectedController_);
    if (result < 0)
        settings.liveChannels[selectedController_] = before;
    done = 1;
    load();
}

void SetupWizardScreen::runKeyAssignment()
{
    KeyAssignmentScreen page;
    page.setParentFlight(parentFlight(), parentReloadAll_);
    // Left with Escape, the key page changed nothing: the wizard did not finish.
    result = page.run() < 0 ? RESULT_CANCEL : 0;
}

void SetupWizardScreen::runCalibration(int controller)
{
    CalibrationScreen page(controller);
    page.setParentFlight(parentFlight(), parentReloadAll_);
    result = page.run();
}

void SetupWizardScreen::runControllerList()
{
    playClickSound(clickSound);
    unload();
    {
        // The inner block destroys the list page before this page loads its own widgets and ports
        // again.
        ControllerListScreen page;
        page.setParentFlight(parentFlight(), parentReloadAll_);
        page.run();
    }
    // stage_ and the found entries survive the reload, so the user returns to the same list. If
    // loading fails there is nothing left to show, and the wizard ends as cancelled.
    if (load() != 0) {
        result = RESULT_CANCEL;
        done = 1;
    }
}

// ---- Capture -----------------------------------------------------------------

void SetupWizardScreen::captureRawChannels(std::array<int32_t, CHANNEL_COUNT>& out) const
{
    for (int c = 0; c < CHANNEL_COUNT; ++c)
        out[size_t(c)] = rawChannelValue(selectedController_, c);
}

// Widens each channel's range by the reading of this frame. Readings of 1500, 1100 and 1900 first
// set both ends to 1500, then the minimum to 1100 and the maximum to 1900.
void SetupWizardScreen::trackExtremes()
{
    // An interface reports 0 where it has no pulse.
    const bool interface = selectedController_ < FIRST_GAME_CONTROLLER;
    for (size_t c = 0; c < size_t(CHANNEL_COUNT); ++c) {
        const int32_t v = rawChannelValue(selectedController_, int(c));
        // Counting such a reading would pull the minimum down to 0. Game controllers are exempt,
        // since their readings may be zero or negative.
        if (interface && v <= 0)
            continue;
        captureMin_[c] = std::min(captureMin_[c], v);
        captureMax_[c] = std::max(captureMax_[c], v);
    }
}

// Finds controls that rest at one end, such as a throttle, and gives them the middle of their
// travel as centre. With ends 1100 and 1900 and a mean centre of 1125, the distances are 25 and
// 775; 25 / 800 is below 0.1, so both centres become 1500. A mean of 1510 has distances 410 and
// 390 and is kept.
void SetupWizardScreen::centreOneSidedCaptures()
{
    for (size_t c = 0; c < size_t(CHANNEL_COUNT); ++c) {
        const int64_t m = (int64_t(centreFirst_[c]) + int64_t(centreSecond_[c])) / 2;
        const double a = double(std::llabs(m - captureMin_[c]));
        const double b = double(std::llabs(m - captureMax_[c]));
        // The sum is zero when both ends equal the centre; testing it first avoids dividing by
        // zero.
        if (a + b > 0 && (a / (a + b) < 0.1 || b / (a + b) < 0.1))
            centreFirst_[c] = centreSecond_[c] = int32_t((int64_t(captureMin_[c]) + int64_t(captureMax_[c])) / 2);
    }
}

// Jitter from 1498 to 1503 is a travel of 5, so the channel is cleared; a travel of exactly 10
// counts as used. Equal ends then make applyCaptures restore the old calibration. A channel never
// read still has its crossed start values, 200000 apart, and is left to the same test there.
void SetupWizardScreen::clearUnusedCaptures()
{
    for (size_t c = 0; c < size_t(CHANNEL_COUNT); ++c)
        if (std::llabs(int64_t(captureMax_[c]) - int64_t(captureMin_[c])) < SMALLEST_TRAVEL)
            captureMin_[c] = captureMax_[c] = centreFirst_[c] = centreSecond_[c] = 0;
}

// A channel without travel (no reading at all, or cleared as unused) keeps
// the calibration it had when the capture began.
void SetupWizardScreen::applyCaptures(const std::array<int32_t, CHANNEL_COUNT>& centres)
{
    for (size_t c = 0; c < size_t(CHANNEL_COUNT); ++c) {
        const int i = int(c);
        // This also runs during tracking, when a few units of jitter already pass as travel. The
        // restore below takes such a calibration back once clearUnusedCaptures has set the ends
        // equal.
        if (captureMax_[c] > captureMin_[c]) {
            workingRecord_.setCalibration(i, captureMin_[c], captureMax_[c], centres[c]);
        } else {
            workingRecord_.minimum[i] = startRecord_.minimum[i];
            workingRecord_.maximum[i] = startRecord_.maximum[i];
            workingRecord_.centre[i] = startRecord_.centre[i];
            workingRecord_.scaleHigh[i] = startRecord_.scaleHigh[i];
            workingRecord_.scaleLow[i] = startRecord_.scaleLow[i];
        }
    }
}

// ---- Frame -------------------------------------------------------------------

void SetupWizardScreen::showStage()
{
    // Captions are written once per stage; load resets shownStage_ to have them written again.
    if (stage_ == shownStage_)
        return;
    shownStage_ = stage_;
    // Stages count from 1 and the table from 0. The clamp keeps the index within its seven
    // entries.
    const auto& texts = STAGE_TEXTS[size_t(std::clamp(stage_, 1, 7) - 1)];
    title_->setCaption(text(texts.title));
    infoLabel_->setCaption(text(texts.info));
    infoLabel_->setPosition(0.25f, texts.infoY);
    infoLabel_->setTextAlignment(ALIGN_CENTRE, ALIGN_CENTRE);
    if (stage_ == STAGE_START)
        controllerNameLabel_->setCaption(controllerDisplayName(controller_).c_str());
    if (stage_ == STAGE_CHOOSE)
        for (int i = 0; i < WIZARD_LIST_SIZE; ++i)
            listButtons_[size_t(i)]->setCaption(controllerDisplayName(listEntries_[size_t(i)]).c_str());
}

void SetupWizardScreen::openSelectedInterface()
{
    // One attempt is made for each selection: a port that fails to open is not tried again every
    // frame. A new selection or a reload allows another attempt.
    if (openedFor_ == selectedController_)
        return;
    openedFor_ = selectedController_;
    if (isSerial(selectedController_)) {
        SerialPortInterface* port = serialPorts[selectedController_ - 1];
        // A port that already has a number is left as it is.
        if (port && port->portNumber() == 0)
            port->openPort(selectedController_);
    } else if (selectedController_ == TPPORT_CONTROLLER && tpPort && !tpPort->isDriverOpen()) {
        tpPort->openDriver(1);
    }
}

void SetupWizardScreen::updateLiveChannels()
{
    // Taken before the conversion overwrites the values, because smoothChannels needs the previous
    // frame's record beside the new one.
    previousRecord_ = workingRecord_;
    if (selectedController_ != KEYBOARD)
        for (int c = 0; c < CHANNEL_COUNT; ++c)
            workingRecord_.convertRawChannel(c, rawChannelValue(selectedController_, c));
    if (workingRecord_.smoothing || selectedController_ == TPPORT_CONTROLLER)
        smoothChannels(previousRecord_, workingRecord_);
    for (int c = 0; c < CHANNEL_COUNT; ++c)
        barLevels_[c] = channelBarLevel(workingRecord_.calibratedValue(c));
}

void SetupWizardScreen::update()
{
    MenuScreen::update();
    if (!infoLabel_)
        return;
    showStage();
    // Before this point no controller has been chosen and workingRecord_ holds no controller's
    // data.
    if (stage_ > STAGE_CHOOSE) {
        openSelectedInterface();
        updateLiveChannels();
    }
    // The bars were computed just above, so a wider range shows in them from the next frame on.
    if (stage_ == STAGE_EXTREMES) {
        trackExtremes();
        applyCaptures(centreFirst_);
    }
    animateArrows();
}

// Movement is scaled by the frame time, so its speed does not depend on the frame rate. At a frame
// time of 16 the circle turns by 0.016 radians, and the pulse grows by 0.00016 and starts over
// after 94 frames.
void SetupWizardScreen::animateArrows()
{
    const float t = float(frameTime_);
    if (stage_ == STAGE_EXTREMES)
        arrowAngle_ -= 0.001f * t;
    if (stage_ == STAGE_CENTRE || stage_ == STAGE_CENTRE_AGAIN) {
        arrowPulse_ += 0.00001f * t;
        if (arrowPulse_ > 0.015f)
            arrowPulse_ = 0.0f;
    }
}

// ---- Drawing -----------------------------------------------------------------

void SetupWizardScreen::render()
{
    MenuScreen::render();
    // infoLabel_ is the first widget load makes after the textures; testing it tells whether the
    // page is loaded.
    if (!graphicsDevice || !infoLabel_)
        return;
    if (stage_ > STAGE_SEARCH) {
        drawButton(cancelButton_.get());
        drawButton(continueButton_.get());
    }
    infoLabel_->drawElement(graphicsDevice, WHITE);
    switch (stage_) {
    case STAGE_START:
        drawButton(exitButton_.get());
        drawButton(startButton_.get());
        drawButton(directButton_.get());
        introLabel_->drawElement(graphicsDevice, WHITE);
        controllerNameLabel_->drawElement(graphicsDevice, GREEN);
        break;
    case STAGE_CHOOSE:
        drawList();
        break;
    case STAGE_CENTRE:
    case STAGE_CENTRE_AGAIN:
        drawLiveChannels();
        // Drawn before the arrows, which lie over the picture's sticks.
        transmitterPicture_->drawElement(graphicsDevice, WHITE);
        drawStickArrows();
        break;
    case STAGE_EXTREMES:
        drawLiveChannels();
        transmitterPicture_->drawElement(graphicsDevice, WHITE);
        drawCirclingArrows();
        break;
    case STAGE_BRAND:
        drawBrands();
        break;
    default:
        break;
    }
}

void SetupWizardScreen::drawHighlightedRow(Button& row)
{
    // The bar starts 0.05 left of the row's text, level with the frame that drawList draws.
    highlightBar_->setPosition(row.elementX() - 0.05f, row.elementY());
    highlightBar_->drawElement(graphicsDevice, HIGHLIGHT);
    row.setTextColours(GREEN, CHOSEN_SHADOW);
    row.drawElement(graphicsDevice, GREEN);
}

void SetupWizardScreen::drawList()
{
    const int shown = std::min(listCount_ - firstListRow_, WIZARD_ROWS_PER_PAGE);
    for (int i = firstListRow_; i < firstListRow_ + shown; ++i) {
        Button& row = *listButtons_[size_t(i)];
        if (listEntries_[size_t(i)] == selectedController_)
            drawHighlightedRow(row);
        else
            drawButton(&row);
    }
    drawButton(listViewButton_.get());
    if (listCount_ > WIZARD_ROWS_PER_PAGE) {
        drawButton(previousPageButton_.get());
        drawButton(nextPageButton_.get());
    }
    Canvas* canvas = graphicsDevice->backBufferCanvas();
    // Without the canvas only the frame around the rows is missing; the rows are already drawn.
    if (!canvas || gfxFailed(canvas->lockCanvas()))
        return;
    const float w = float(graphicsDevice->screenWidth()), h = float(graphicsDevice->screenHeight());
    const Button& first = *listButtons_[size_t(firstListRow_)];
    canvas->setColourArgb(255, 0, 255, 0);
    // Adding 0.5 rounds to the nearest pixel. On a screen of 1024 by 768 with four rows, the left
    // edge is 358.4, drawn at 358, and the height 122.88, drawn as 123.
    canvas->drawRect(int(w * (first.elementX() - 0.05f) + 0.5f), int(h * first.elementY() + 0.5f),
                     int(w * listBoxWidth_ + 0.5f), int(h * ROW_HEIGHT * float(shown) + 0.5f));
    canvas->unlockCanvas();
}

void SetupWizardScreen::drawBrands()
{
    highlightBar_->setPosition(0.35f, BRAND_Y + ROW_HEIGHT * float(chosenBrand_));
    highlightBar_->drawElement(graphicsDevice, HIGHLIGHT);
    for (int k = 0; k < WIZARD_BRAND_COUNT; ++k) {
        Button& brand = *brandButtons_[size_t(k)];
        if (k == chosenBrand_) {
            brand.setTextColours(GREEN, CHOSEN_SHADOW);
            brand.drawElement(graphicsDevice, GREEN);
        } else {
            drawButton(&brand);
        }
    }
    Canvas* canvas = graphicsDevice->backBufferCanvas();
    if (!canvas || gfxFailed(canvas->lockCanvas()))
        return;
    const float w = float(graphicsDevice->screenWidth()), h = float(graphicsDevice->screenHeight());
    canvas->setColourArgb(255, 0, 255, 0);
    // These numbers repeat the layout: 0.34 is BRAND_Y and 0.2 the height of five rows of 0.04. A
    // change to the rows must be made here too.
    canvas->drawRect(int(0.35f * w + 0.5f), int(0.34f * h + 0.5f), int(0.3f * w + 0.5f), int(0.2f * h + 0.5f));
    canvas->unlockCanvas();
}

void SetupWizardScreen::drawLiveChannels()
{
    // The lock covers just the bars. If it fails, the channel numbers below are still drawn.
    if (Canvas* canvas = graphicsDevice->backBufferCanvas(); canvas && !gfxFailed(canvas->lockCanvas())) {
        drawChannelBars(*canvas, graphicsDevice->screenWidth(), graphicsDevice->screenHeight(), barLevels_, 35);
        canvas->unlockCanvas();
    }
    for (auto& label : channelLabels_)
        label->drawElement(graphicsDevice, WHITE);
}

// x and y give the arrow's middle, so half its size is taken off. One element serves for every
// arrow and must be drawn before it is moved again.
void SetupWizardScreen::placeArrow(float x, float y, float angle)
{
    arrowElement_->setPosition(x - ARROW_WIDTH / 2, y - ARROW_HEIGHT / 2);
    arrowElement_->setRotation(angle);
    arrowElement_->drawElement(graphicsDevice, WHITE);
}

// Puts four arrows around each stick, each turned a quarter from its neighbour. As the pulse grows
// from 0 to 0.015, they close in from 0.035 to 0.02 and then jump back out.
void SetupWizardScreen::drawStickArrows()
{
    const float d = 0.035f - arrowPulse_;
    for (auto [cx, cy] : {std::pair{leftStickX_, leftStickY_}, std::pair{rightStickX_, rightStickY_}}) {
        placeArrow(cx - d, cy, 0.0f);
        placeArrow(cx, cy - d, QUARTER_TURN);
        placeArrow(cx + d, cy, HALF_TURN);
        placeArrow(cx, cy + d, -QUARTER_TURN);
    }
}

// The two arrows mirror each other, hence the opposite signs of dx. At the starting angle of minus
// a quarter turn, dx is about 0 and dy is -0.035, so both stand above their sticks at y 0.42. As
// the angle falls, dx turns negative and they first move towards each other.
void SetupWizardScreen::drawCirclingArrows()
{
    const float dx = arrowRadius_ * std::cos(arrowAngle_);
    const float dy = arrowRadius_ * std::sin(arrowAngle_);
    placeArrow(leftStickX_ - dx, leftStickY_ + dy, HALF_TURN - arrowAngle_);
    placeArrow(rightStickX_ + dx, rightStickY_ + dy, arrowAngle_);
}

} // namespace vx
