/*
 * Builds, draws and reads the controls for choosing from a paged list. A ThumbnailRow holds the
 * pictures and buttons of one page and SelectionArrows the four arrows; both report clicks and
 * leave the selection and page number to the caller. After turnPage changes the page, the caller
 * has to load the row again and call enableFor.
 */
#include "screens/SelectionWidgets.h"

#include "host/files/Files.h"
#include "host/input/KeyCodes.h"
#include "screens/DrawButton.h"
#include "screens/MenuScreen.h"
#include "shell/Globals.h"
#include "shell/InputDevices.h"
#include "shell/Language.h"
#include "shell/Startup.h"
#include "widgets/Button.h"
#include "widgets/UiTexture.h"

#include <cstdio>

namespace vx {

namespace {

constexpr float THUMB_Y_POSITION = 0.7f, THUMB_WIDTH = 0.085f, THUMB_HEIGHT = 0.113f;

bool clicked(const std::unique_ptr<Button>& b) { return b && b->wasClicked(); }

bool keyPressed(int code) { return inputDevices && inputDevices->keyPressed(code); }

} // namespace

ThumbnailRow::ThumbnailRow() = default;

ThumbnailRow::~ThumbnailRow() { free(); }

void ThumbnailRow::load(const std::vector<std::string>& names, int first, int count,
                        const std::function<std::string(const std::string&)>& folderOf)
{
    // The loop skips slots past the end of the list, so without this a short last page would keep
    // old thumbnails.
    free();
    for (int i = 0; i < SLOTS; ++i) {
        const int index = first + i;
        // With first 12 and count 15, slots 0 to 2 are filled and 3 to 5 stay empty. The second
        // test covers a count larger than the list.
        if (index >= count || index >= int(names.size()))
            continue;
        const std::string& name = names[size_t(index)];
        if (ScopedDirectory folder(folderOf(name)); folder.ok() && graphicsDevice) {
            UiTexture* picture = nullptr;
            // The file name is relative, so the picture must be read while the folder is in
            // effect. On failure the texture stays null and the button is still made.
            if (!gfxFailed(createUiTexture(&picture, graphicsDevice, name + "Thumb.tga")))
                textures_[size_t(i)].reset(picture);
        }
        // Slot 0 lies at 0.505 - 6 * 0.05 = 0.205 and slot 5 at 0.705; steps of 0.1 leave gaps of
        // 0.015.
        buttons_[size_t(i)] = std::make_unique<Button>(0.505f - float(SLOTS) * 0.05f + float(i) * 0.1f,
                                                       THUMB_Y_POSITION, THUMB_WIDTH, THUMB_HEIGHT, graphicsDevice,
                                                       textures_[size_t(i)].get(), inputDevices);
    }
    changeDirectory(installDir);
}

void ThumbnailRow::free()
{
    // Buttons go before textures because they were given raw pointers to them.
    for (auto& b : buttons_)
        b.reset();
    for (auto& t : textures_)
        t.reset();
}

int ThumbnailRow::clickedSlot() const
{
    for (int i = 0; i < SLOTS; ++i)
        if (clicked(buttons_[size_t(i)]))
            return i;
    return -1;
}

// A selected value outside 0 to 5 marks no slot, which suits a choice that lies on another page.
void ThumbnailRow::draw(int selected, unsigned selectedColour) const
{
    for (int i = 0; i < SLOTS; ++i) {
        Button* thumb = buttons_[size_t(i)].get();
        if (!thumb)
            continue;
        if (i == selected)
            thumb->drawElement(graphicsDevice, selectedColour);
        else
            drawButton(thumb);
    }
}

void SelectionArrows::create(UiTexture* left, UiTexture* right)
{
    previous = std::make_unique<Button>(0.25f, 0.62f, 0.05f, 0.05f, graphicsDevice, left, inputDevices);
    next = std::make_unique<Button>(0.7f, 0.62f, 0.05f, 0.05f, graphicsDevice, right, inputDevices);
    pageLeft = std::make_unique<Button>(0.14f, 0.73f, 0.05f, 0.05f, graphicsDevice, left, inputDevices);
    pageRight = std::make_unique<Button>(0.8f, 0.73f, 0.05f, 0.05f, graphicsDevice, right, inputDevices);
}

void SelectionArrows::reset()
{
    previous.reset();
    next.reset();
    pageLeft.reset();
    pageRight.reset();
}

// Pages count from 0. With a single page, or none, both arrows are disabled.
void SelectionArrows::enableFor(int page, int pageCount)
{
    if (pageLeft)
        pageLeft->setEnabled(page > 0);
    if (pageRight)
        pageRight->setEnabled(page < pageCount - 1);
}

void SelectionArrows::draw() const
{
    for (Button* b : {previous.get(), next.get(), pageLeft.get(), pageRight.get()})
        if (b)
            drawButton(b);
}

bool SelectionArrows::previousChosen() const { return clicked(previous) || keyPressed(KEYCODE_LEFT); }

bool SelectionArrows::nextChosen() const { return clicked(next) || keyPressed(KEYCODE_RIGHT); }

// The click sounds even at either end, where the page number stays as it is.
void SelectionArrows::turnPage(int& page, int pageCount) const
{
    if (clicked(pageLeft)) {
        playClickSound(clickSound);
        if (page > 0)
            --page;
    }
    if (clicked(pageRight)) {
        playClickSound(clickSound);
        if (page < pageCount - 1)
            ++page;
    }
}

// The key still works on a page without the button.
bool cancelChosen(const MenuScreen& page)
{
    Button* cancel = page.cancelButton();
    return (cancel && cancel->wasClicked()) || keyPressed(KEYCODE_ESCAPE);
}

bool okChosen(const MenuScreen& page)
{
    Button* ok = page.okButton();
    return (ok && ok->wasClicked()) || keyPressed(KEYCODE_RETURN) || keyPressed(KEYCODE_KEYPAD_ENTER);
}

std::string selectionCaption(const std::string& name, int position, int count)
{
    char caption[TEXT_BUFFER_SIZE];
    // A name "Glider" with 3 and 12 gives "Glider    (3 of 12)" in English; position is printed as
    // passed. Too long a text is cut at its end.
    std::snprintf(caption, sizeof caption, "%s    (%d %s %d)", name.c_str(), position, text(80), count);
    return caption;
}

} // namespace vx
