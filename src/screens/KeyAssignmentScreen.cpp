/*
 * Lets the user bind a key, button, hat or channel to each action, over two pages of rows. prepare
 * copies the settings and opens the interface devices, and run closes them after the base loop.
 * Each poll moves the live channel values into the previous ones and reads new ones, so that
 * detectInput can see a channel rise. A click on a binding puts its row into capture, and the next
 * detected input is stored in the working copy. OK writes that copy back, while Cancel and Escape
 * leave without doing so.
 */
#include "screens/KeyAssignmentScreen.h"

#include "host/input/KeyCodes.h"
#include "screens/DrawButton.h"
#include "shell/ControllerChannels.h"
#include "shell/ControllerInput.h"
#include "shell/Globals.h"
#include "shell/InputDevices.h"
#include "shell/Language.h"
#include "shell/SerialPortInterface.h"
#include "shell/Startup.h"
#include "widgets/Button.h"
#include "widgets/CheckBox.h"
#include "widgets/RadioGroup.h"
#include "widgets/TextLabel.h"

#include <algorithm>
#include <cstdio>

namespace vx {

namespace {

// Page 0's actions, then page 1's, in row order.
constexpr int PAGE_ACTIONS[KEY_ACTION_COUNT] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 22, 23,
    13, 21, 24, 25, 26, 27, 28, 29, 35, 36, 37, 31, 32, 30, 33, 34, 42, 38, 39, 40, 41,
};

// Splits one page into two columns. Row numbers run on from the first column into the second, and
// gapsBefore uses those same page row numbers.
struct PageLayout {
    int firstAction;
    int rows;
    int column0Rows;
    std::array<int, 4> gapsBefore; // rows preceded by an empty row; -1 none
};

// On the second page rows 0 to 10 fill the left column and row 11 starts the right one. Its gaps
// fall before row 8 on the left and before rows 14, 16 and 19 on the right.
constexpr PageLayout PAGE_LAYOUTS[KEY_PAGE_COUNT] = {
    {0, KEY_PAGE_0_ROWS, 8, {15, -1, -1, -1}},
    {KEY_PAGE_0_ROWS, KEY_PAGE_1_ROWS, 11, {8, 14, 16, 19}},
};

// Indexed by action number, not by row. Row 13 of the first page holds action 14, so it shows text
// 208.
constexpr int ACTION_TEXTS[KEY_ACTION_COUNT] = {
    175, 176, 178, 177, 180, 179, 182, 181, 183, 212, 185, 365, 187, 189, 208, 210, 184, 213, 186, 366, 188, 190,
    209, 211, 202, 203, 198, 199, 200, 201, 207, 192, 193, 194, 195, 205, 204, 206, 191, 246, 196, 197, 214,
};

// The keys an assignment listens for, in the order they are tested; Escape is never bound.
constexpr uint8_t DETECTED_KEYS[] = {
    30,  48,  46,  32,  18,  33,  34,  35,  23,  36,  37,  38,  50,  49,  24,  25,  16,  19,  31,  20,  22,  47,
    17,  45,  21,  44,  11,  2,   3,   4,   5,   6,   7,   8,   9,   10,  82,  79,  80,  81,  75,  76,  77,  71,
    72,  73,  69,  181, 55,  74,  78,  156, 83,  59,  60,  61,  62,  63,  64,  65,  66,  67,  68,  87,  88,  210,
    211, 199, 207, 201, 209, 200, 208, 203, 205, 41,  12,  13,  14,  15,  26,  27,  28,  58,  39,  40,  42,  43,
    51,  52,  53,  54,  29,  56,  57,  184, 157,
};

constexpr float ROW_TOP = 0.27f;
constexpr float ROW_STEP = 0.035f;
constexpr float BINDING_X[2] = {0.05f, 0.49f};
constexpr float ACTION_X[2] = {0.21f, 0.65f};
constexpr float BINDING_WIDTH = 0.178f, ACTION_WIDTH = 0.25f, ROW_HEIGHT = 0.03f;
// Spans a binding and its action caption: 0.21 + 0.25 - 0.05 = 0.41. The right column gives the
// same width.
constexpr float ROW_WIDTH = ACTION_X[0] + ACTION_WIDTH - BINDING_X[0];
constexpr float SWITCH_THRESHOLD = 500.0f;
constexpr int GAME_CONTROLLER_BUTTONS = 32;
constexpr int GAME_CONTROLLER_HATS = 4;
constexpr int SERIAL_BUTTONS = 8;

constexpr int WAITING_TEXT = 215;

// True when a channel has risen to the threshold since the previous reading: 480 then 520 counts,
// 520 then 530 does not. A switch that is already on must therefore go off and on again before it
// is detected.
bool crossedUpwards(int controller, int channel)
{
    return settings.liveChannels[controller].calibratedValue(channel) >= SWITCH_THRESHOLD &&
           settings.previousChannels[controller].calibratedValue(channel) < SWITCH_THRESHOLD;
}

} // namespace

KeyAssignmentScreen::KeyAssignmentScreen() = default;

KeyAssignmentScreen::~KeyAssignmentScreen() { unload(); }

void KeyAssignmentScreen::prepare()
{
    MenuScreen::prepare();
    // Bindings and the gear and flaps modes are edited in this copy, so leaving without OK drops
    // them.
    workingSettings_ = settings;
    // With both records equal, no channel seems to have risen before the first new reading.
    for (int n = 0; n < CONTROLLER_COUNT; ++n)
        settings.previousChannels[n] = settings.liveChannels[n];
    // Open from here to the end of run, so their buttons and channels can be detected.
    openInterfaceDevices();
}

int KeyAssignmentScreen::run()
{
    MenuScreen::run();
    // Reached however the page was ended, since both OK and Cancel merely set done. The value
    // returned is the result member, not what the base run returns.
    closeInterfaceDevices();
    return result;
}

int KeyAssignmentScreen::load()
{
    // The title and the OK and Cancel buttons are used below without a check, so the base page has
    // to load first.
    if (int r = MenuScreen::load(); r != 0)
        return r;
    title_->setCaption(text(171));
    bindingText_.clear();
    // No row is waiting after a load, even if the page was unloaded during a capture.
    captureRow_ = -1;

    defaultsButton_ = std::make_unique<Button>(text(172), 0.1f, 0.85f, 0.2f, 0.075f, graphicsDevice,
                                               commonTexture(TEXTURE_BUTTON), inputDevices);
    for (int page = 0; page < KEY_PAGE_COUNT; ++page)
        pageTabButtons_[size_t(page)] =
            std::make_unique<Button>(text(173 + page), 0.3f + 0.2f * float(page), 0.18f, 0.2f, 0.05f, graphicsDevice,
                                     commonTexture(TEXTURE_TAB), inputDevices);
    okButton_->setPosition(0.7f, 0.85f);
    cancelButton_->setPosition(0.45f, 0.85f);
    cancelButton_->setCaption(text(42));

    // pageList_ will point into this array, so it must be filled before the rows are built.
    std::copy(std::begin(PAGE_ACTIONS), std::end(PAGE_ACTIONS), pageActions_.begin());
    rebuildRows();

    // Builds one label with a pair of boxes, toggle as member 0 and hold as member 1. update
    // relies on that order when it turns the selection back into a flag.
    auto makeOption = [this](int labelText, float y, std::unique_ptr<TextLabel>& label,
                             std::unique_ptr<CheckBox>& toggle, std::unique_ptr<CheckBox>& hold,
                             std::unique_ptr<RadioGroup>& group, bool toggles) {
        label = std::make_unique<TextLabel>(text(labelText), 0.05f, y, 0.1f, 0.04f, graphicsDevice, inputDevices);
        label->setTextAlignment(ALIGN_CENTRE, ALIGN_START);
        toggle = std::make_unique<CheckBox>(text(243), 0.17f, y + 0.01f, 0.025f, 0.025f, graphicsDevice,
                                            commonTexture(TEXTURE_UNCHECKED), commonTexture(TEXTURE_CHECKED),
                                            inputDevices);
        hold = std::make_unique<CheckBox>(text(244), 0.29f, y + 0.01f, 0.025f, 0.025f, graphicsDevice,
                                          commonTexture(TEXTURE_UNCHECKED), commonTexture(TEXTURE_CHECKED),
                                          inputDevices);
        group = std::make_unique<RadioGroup>();
        group->addMember(toggle.get());
        group->addMember(hold.get());
        // Hold is selected first and then replaced by toggle when the setting asks for it.
        group->selectMember(1);
        if (toggles)
            group->selectMember(0);
    };
    makeOption(242, 0.7f, gearLabel_, gearToggleBox_, gearHoldBox_, gearGroup_,
               workingSettings_.singlePilot.toggleGear);
    makeOption(245, 0.75f, flapsLabel_, flapsToggleBox_, flapsHoldBox_, flapsGroup_,
               workingSettings_.singlePilot.toggleFlaps);
    return 0;
}

void KeyAssignmentScreen::unload()
{
    // Groups before the boxes they point at.
    gearGroup_.reset();
    flapsGroup_.reset();
    gearLabel_.reset();
    gearToggleBox_.reset();
    gearHoldBox_.reset();
    flapsLabel_.reset();
    flapsToggleBox_.reset();
    flapsHoldBox_.reset();
    for (auto& tab : pageTabButtons_)
        tab.reset();
    defaultsButton_.reset();
    for (auto& button : bindingButtons_)
        button.reset();
    for (auto& button : actionButtons_)
        button.reset();
    // With no list and no rows, rowAction gives -1, the button getters give null and the row loops
    // do nothing until the next load.
    pageList_ = nullptr;
    pageRowCount_ = 0;
    MenuScreen::unload();
}

void KeyAssignmentScreen::rebuild()
{
    MenuScreen::rebuild();
    rebuildRows();
}

// Replaces the row buttons with those of the current page. Pointers from bindingButton or
// actionButton are dead afterwards. Any tab number other than 1 selects the first page.
void KeyAssignmentScreen::rebuildRows()
{
    // Both arrays are cleared whole, since the page left behind may have more rows than the new
    // one.
    for (auto& button : bindingButtons_)
        button.reset();
    for (auto& button : actionButtons_)
        button.reset();
    rowGaps_.fill(0);

    const PageLayout& layout = PAGE_LAYOUTS[currentTab_ == 1 ? 1 : 0];
    pageList_ = pageActions_.data() + layout.firstAction;
    pageRowCount_ = layout.rows;
    for (int gap : layout.gapsBefore)
        if (gap >= 0)
            rowGaps_[size_t(gap)] = 1;

    int gapsAbove = 0;
    for (int r = 0; r < pageRowCount_; ++r) {
        const int column = r < layout.column0Rows ? 0 : 1;
        // The right column starts again at the top, so the gaps of the left one must not push it
        // down. This comes before the row's own gap is added, which keeps a gap in front of a
        // column's first row possible.
        if (r == layout.column0Rows)
            gapsAbove = 0;
        gapsAbove += rowGaps_[size_t(r)];
        const int indexInColumn = column == 0 ? r : r - layout.column0Rows;
        // On the first page row 15 is the eighth of the right column with one gap above, so it
        // lies at 0.27 + 0.035 * (7 + 1) = 0.55.
        const float y = ROW_TOP + ROW_STEP * float(indexInColumn + gapsAbove);
        auto& binding = bindingButtons_[size_t(r)];
        auto& action = actionButtons_[size_t(r)];
        binding = std::make_unique<Button>(BINDING_X[column], y, BINDING_WIDTH, ROW_HEIGHT, graphicsDevice, nullptr,
                                           inputDevices);
        action = std::make_unique<Button>(ACTION_X[column], y, ACTION_WIDTH, ROW_HEIGHT, graphicsDevice, nullptr,
                                          inputDevices);
        binding->setTextAlignment(ALIGN_CENTRE, ALIGN_START);
        action->setTextAlignment(ALIGN_CENTRE, ALIGN_START);
        setRowCaptions(r);
    }
}

// Fills both captions of a row from the working copy, not from the stored settings. A row outside
// the page, or one without a button, is left alone.
void KeyAssignmentScreen::setRowCaptions(int row)
{
    const int action = rowAction(row);
    if (action < 0 || !bindingButtons_[size_t(row)])
        return;
    const KeyBinding& binding = workingSettings_.keyBindings[action];
    bindingText_ = inputName(binding.kind, binding.code);
    bindingButtons_[size_t(row)]->setFittedCaption(bindingText_, BINDING_WIDTH);
    actionButtons_[size_t(row)]->setFittedCaption(actionName(action), ACTION_WIDTH);
}

// Gives the action number behind a row of the current page, or -1 when the row is out of range or
// nothing is loaded.
int KeyAssignmentScreen::rowAction(int row) const
{
    return pageList_ && row >= 0 && row < pageRowCount_ ? pageList_[row] : -1;
}

Button* KeyAssignmentScreen::bindingButton(int row) const
{
    return row >= 0 && row < pageRowCount_ ? bindingButtons_[size_t(row)].get() : nullptr;
}

Button* KeyAssignmentScreen::actionButton(int row) const
{
    return row >= 0 && row < pageRowCount_ ? actionButtons_[size_t(row)].get() : nullptr;
}

// Switches the other rows, the defaults button and the tabs while one row waits for input. The
// waiting row is skipped, so captureRow_ must be set before disabling. OK and Cancel are not
// touched and still work during a capture.
void KeyAssignmentScreen::setCaptureEnabled(bool enabled)
{
    for (int r = 0; r < pageRowCount_; ++r) {
        if (r == captureRow_)
            continue;
        bindingButtons_[size_t(r)]->setEnabled(enabled);
        actionButtons_[size_t(r)]->setEnabled(enabled);
    }
    defaultsButton_->setEnabled(enabled);
    for (auto& tab : pageTabButtons_)
        tab->setEnabled(enabled);
}

// ---- Input -----------------------------------------------------------------

void KeyAssignmentScreen::readControllerRecords()
{
    // The interfaces are read once for all controllers, before their raw values are converted.
    // Record 0 is left out of the loop.
    readInterfaces();
    for (int n = 1; n < CONTROLLER_COUNT; ++n) {
        // This must come before the conversion, or the old value would be lost. It is also done
        // for an unreadable controller, whose two records then match and show no rise.
        settings.previousChannels[n] = settings.liveChannels[n];
        // A controller without an interface keeps its values; nothing is smoothed here.
        if (!controllerReadable(n))
            continue;
        for (int c = 0; c < CHANNEL_COUNT; ++c)
            settings.liveChannels[n].convertRawChannel(c, rawChannelValue(n, c));
    }
}

void KeyAssignmentScreen::pollInput()
{
    // Runs the base poll, then the joysticks, then the channel records. The records must move on
    // once per poll, because a second reading before detectInput would hide a rise.
    MenuScreen::pollInput();
    if (inputDevices)
        for (int j = 0; j < inputDevices->joystickCount(); ++j)
            inputDevices->pollJoystick(j);
    readControllerRecords();
}

// Finds the first input in a fixed order: keys, game controllers, serial interfaces, then the
// parallel port. When several come together, the earliest in that order wins. If nothing is found,
// kind and code keep their values.
bool KeyAssignmentScreen::detectInput(int& kind, int& code) const
{
    if (!inputDevices)
        return false;
    for (uint8_t key : DETECTED_KEYS)
        if (inputDevices->keyPressed(key)) {
            kind = BINDING_KEY;
            code = key;
            return true;
        }
    // Only the game controllers that exist are asked.
    for (int j = 0; j < inputDevices->joystickCount() && FIRST_GAME_CONTROLLER + j < CONTROLLER_COUNT; ++j) {
        const int n = FIRST_GAME_CONTROLLER + j;
        for (int b = 0; b < GAME_CONTROLLER_BUTTONS; ++b)
            if (inputDevices->joystickButtonPressed(j, b)) {
                kind = BINDING_BUTTON;
                // The controller number goes in the low part and the index is multiplied by 256:
                // index 3 on controller 2 gives 2 + 768 = 770. Hats and channels are packed in the
                // same way, and kind tells them apart.
                code = n + 256 * b;
                return true;
            }
        for (int p = 0; p < GAME_CONTROLLER_HATS; ++p)
            if (inputDevices->joystickPovPressed(j, p)) {
                kind = BINDING_POV;
                code = n + 256 * p;
                return true;
            }
        for (int c = 0; c < CHANNEL_COUNT; ++c)
            if (crossedUpwards(n, c)) {
                kind = BINDING_CHANNEL;
                code = n + 256 * c;
                return true;
            }
    }
    for (int n = 1; n <= SERIAL_INTERFACE_COUNT; ++n) {
        // Controllers count from 1 but the ports from 0. An interface without a port is passed
        // over.
        const SerialPortInterface* port = serialPorts[n - 1];
        if (!port)
            continue;
        // Button and channel are tested in pairs, so channel 0 comes before button 1.
        for (int c = 0; c < SERIAL_BUTTONS; ++c) {
            if (port->buttonPressed(c)) {
                kind = BINDING_BUTTON;
                code = n + 256 * c;
                return true;
            }
            if (crossedUpwards(n, c)) {
                kind = BINDING_CHANNEL;
                code = n + 256 * c;
                return true;
            }
        }
    }
    // The parallel port is asked for channels alone; no buttons are read from it.
    for (int c = 0; c < CHANNEL_COUNT; ++c)
        if (crossedUpwards(TPPORT_CONTROLLER, c)) {
            kind = BINDING_CHANNEL;
            code = TPPORT_CONTROLLER + 256 * c;
            return true;
        }
    return false;
}

void KeyAssignmentScreen::handleInput()
{
    MenuScreen::handleInput();
    if (!inputDevices || !okButton_)
        return;
    // Tested before the capture below, so Escape leaves the page even while a row waits for a key.
    if ((cancelButton_ && cancelButton_->wasClicked()) || inputDevices->keyPressed(KEYCODE_ESCAPE)) {
        playClickSound(clickSound);
        done = 1;
        return;
    }
    if (okButton_->wasClicked()) {
        playClickSound(clickSound);
        // The whole settings object is replaced, not just the bindings.
        settings = workingSettings_;
        done = 1;
        return;
    }
    if (defaultsButton_->wasClicked()) {
        playClickSound(clickSound);
        workingSettings_.setDefaultKeys();
        // Only the shown page has buttons to refresh; the other takes its captions from the
        // working copy when its tab is opened.
        for (int r = 0; r < pageRowCount_; ++r)
            setRowCaptions(r);
    }
    // Starting a capture and detecting its input are separate branches, so detection begins with
    // the next call and not in the pass that handled the click.
    if (captureRow_ == -1) {
        for (int r = 0; r < pageRowCount_; ++r) {
            if (!bindingButtons_[size_t(r)]->wasClicked())
                continue;
            captureRow_ = r;
            bindingText_ = text(WAITING_TEXT);
            // The action caption is empty meanwhile: the text may run on over it.
            bindingButtons_[size_t(r)]->setFittedCaption(bindingText_, ROW_WIDTH);
            actionButtons_[size_t(r)]->setCaption(emptyText);
            setCaptureEnabled(false);
            break;
        }
    } else {
        int kind = 0, code = 0;
        if (detectInput(kind, code)) {
            // The tabs are disabled during a capture, so pageList_ still belongs to the page where
            // the row was clicked. Other actions are not searched, so one input may be bound to
            // several.
            workingSettings_.keyBindings[pageList_[captureRow_]] = KeyBinding{kind, code};
            const int row = captureRow_;
            // Cleared before the buttons are enabled, because setCaptureEnabled skips the waiting
            // row. The row number is kept aside for its new captions.
            captureRow_ = -1;
            setCaptureEnabled(true);
            setRowCaptions(row);
        }
    }
    // Comes last because rebuildRows destroys the row buttons that the steps above use.
    for (int page = 0; page < KEY_PAGE_COUNT; ++page)
        if (pageTabButtons_[size_t(page)]->wasClicked()) {
            currentTab_ = page;
            rebuildRows();
        }
}

// Runs the two option groups and copies their choice into the working settings. This happens on
// the first page, where they are drawn; on the second the flags keep their last values.
void KeyAssignmentScreen::update()
{
    MenuScreen::update();
    if (currentTab_ != 0 || !gearGroup_)
        return;
    gearGroup_->updateGroup(int(frameTime_));
    flapsGroup_->updateGroup(int(frameTime_));
    workingSettings_.singlePilot.toggleGear = gearGroup_->selectedIndex() == 0;
    workingSettings_.singlePilot.toggleFlaps = flapsGroup_->selectedIndex() == 0;
}

void KeyAssignmentScreen::render()
{
    MenuScreen::render();
    // load makes the defaults button first after the base page and cannot fail from there on, so
    // its presence stands for all the controls below.
    if (!graphicsDevice || !defaultsButton_)
        return;
    drawButton(defaultsButton_.get());
    for (int r = 0; r < pageRowCount_; ++r) {
        drawButton(bindingButtons_[size_t(r)].get());
        drawButton(actionButtons_[size_t(r)].get());
    }
    for (int page = 0; page < KEY_PAGE_COUNT; ++page) {
        Button* tab = pageTabButtons_[size_t(page)].get();
        // The current tab is tinted red instead of going through drawButton.
        if (page == currentTab_) {
            tab->setTextColours(0xFFFF0000u, 0xFF440000u);
            tab->drawElement(graphicsDevice, 0xFFFF0000u);
        } else {
            drawButton(tab);
        }
    }
    if (currentTab_ != 0)
        return;
    gearLabel_->drawElement(graphicsDevice, 0xFFFFFFFFu);
    gearGroup_->drawGroup(graphicsDevice, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF444444u, 0xFF444444u);
    flapsLabel_->drawElement(graphicsDevice, 0xFFFFFFFFu);
    flapsGroup_->drawGroup(graphicsDevice, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF444444u, 0xFF444444u);
}

// ---- Names -----------------------------------------------------------------

const char* KeyAssignmentScreen::keyName(int code)
{
    static constexpr const char* LETTERS_Q[] = {"Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P"};
    static constexpr const char* LETTERS_A[] = {"A", "S", "D", "F", "G", "H", "J", "K", "L"};
    static constexpr const char* LETTERS_Z[] = {"Z", "X", "C", "V", "B", "N", "M"};
    static constexpr const char* DIGITS[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
    static constexpr const char* FUNCTION_KEYS[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"};
    static constexpr const char* KEYPAD_7[] = {"Numpad 7", "Numpad 8", "Numpad 9"};
    static constexpr const char* KEYPAD_4[] = {"Numpad 4", "Numpad 5", "Numpad 6"};
    static constexpr const char* KEYPAD_1[] = {"Numpad 1", "Numpad 2", "Numpad 3"};
    // Neighbouring codes are looked up by their distance from the first of the run: 18 is
    // LETTERS_Q[2], "E". Zero follows nine in the codes, so it is handled in the switch.
    if (code >= 2 && code <= 10)
        return DIGITS[code - 2];
    if (code >= 16 && code <= 25)
        return LETTERS_Q[code - 16];
    if (code >= 30 && code <= 38)
        return LETTERS_A[code - 30];
    if (code >= 44 && code <= 50)
        return LETTERS_Z[code - 44];
    if (code >= 59 && code <= 68)
        return FUNCTION_KEYS[code - 59];
    if (code >= 71 && code <= 73)
        return KEYPAD_7[code - 71];
    if (code >= 75 && code <= 77)
        return KEYPAD_4[code - 75];
    if (code >= 79 && code <= 81)
        return KEYPAD_1[code - 79];
    // Two pairs share a name: 12 and 74 both read "-", 53 and 181 both read "/". Bindings compare
    // by code, so the names need not be unique.
    switch (code) {
    case 11: return "0";
    case 12: case 74: return "-";
    case 13: return "=";
    case 14: return "Backspace";
    case 15: return "Tab";
    case 26: return "[";
    case 27: return "]";
    case 28: return "Return";
    case 29: return "Left Ctrl";
    case 39: return ";";
    case 40: return "'";
    case 41: return "`";
    case 42: return "Left Shift";
    case 43: return "\\";
    case 51: return ",";
    case 52: return ".";
    case 53: case 181: return "/";
    case 54: return "Right Shift";
    case 55: return "*";
    case 56: return "Left Alt";
    case 57: return "Space";
    case 58: return "Caps Lock";
    case 69: return "Num Lock";
    case 78: return "+";
    case 82: return "Numpad 0";
    case 83: return "Numpad Del";
    case 87: return "F11";
    case 88: return "F12";
    case 156: return "Numpad Enter";
    case 157: return "Right Ctrl";
    case 184: return "Right Alt";
    case 199: return "Home";
    case 200: return "Up";
    case 201: return "Page Up";
    case 203: return "Left";
    case 205: return "Right";
    case 207: return "End";
    case 208: return "Down";
    case 209: return "Page Down";
    case 210: return "Insert";
    case 211: return "Delete";
    default: return "Unknown";
    }
}

// Builds the caption of a binding. Keys go to keyName; for the other kinds the code is split back
// into controller and index, and an unknown kind gives "Unknown".
std::string KeyAssignmentScreen::inputName(int kind, int code)
{
    if (kind == BINDING_KEY)
        return keyName(code);
    const char* word = kind == BINDING_BUTTON ? "Btn" : kind == BINDING_CHANNEL ? "Axis" : kind == BINDING_POV ? "POV"
                                                                                                              : nullptr;
    if (!word)
        return "Unknown";
    // Indexes are stored from 0 but shown from 1, so index 3 reads as 4.
    const int n = bindingController(code), i = bindingIndex(code) + 1;
    char name[64];
    if (n == TPPORT_CONTROLLER)
        std::snprintf(name, sizeof name, "Parallel, %s %d", word, i);
    else if (n < TPPORT_CONTROLLER)
        std::snprintf(name, sizeof name, "Serial %d, %s %d", n, word, i);
    else
        std::snprintf(name, sizeof name, "Ctrller %d, %s %d", n - 5, word, i);
    return name;
}

// The range check guards the table, so a number outside it gives a caption instead of a read past
// the end.
std::string KeyAssignmentScreen::actionName(int action)
{
    if (action < 0 || action >= KEY_ACTION_COUNT)
        return "- Unknown";
    return std::string("- ") + text(ACTION_TEXTS[action]);
}

} // namespace vx
