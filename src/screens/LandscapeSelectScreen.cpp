/*
 * Keeps one selected index per landscape list and lets the current tab decide which list, index
 * and folder are in use. handleInput changes the indices, page or tab, or ends the page; update
 * then compares them with the shown copies and reloads the pictures that differ, and render draws
 * what is loaded. A tab switch alters no index, so two reload flags carry it to update. prepare
 * brings the indices into range and works out the page that load reads, so it belongs before load.
 */
#include "screens/LandscapeSelectScreen.h"

#include "host/files/Files.h"
#include "platform/Renderer.h"
#include "screens/DrawButton.h"
#include "shell/ContentLists.h"
#include "shell/Globals.h"
#include "shell/InputDevices.h"
#include "shell/Language.h"
#include "shell/Startup.h"
#include "widgets/Button.h"
#include "widgets/TextLabel.h"
#include "widgets/UiTexture.h"


namespace vx {

namespace {

// The index is tested for a negative value before the size, so -1 is refused. An empty list
// refuses every index, 0 included.
bool inList(int32_t index, const std::vector<std::string>& names)
{
    return index >= 0 && index < int32_t(names.size());
}

} // namespace

LandscapeSelectScreen::LandscapeSelectScreen(int32_t landscape, bool* photoFlag, bool allowPhoto)
    : photoFlag_(photoFlag), allowPhoto_(allowPhoto)
{
    // Without a flag the index is taken as one into the three-dimensional list. The other list's
    // index keeps its initial 0. The shown copy starts equal to the selection, so the first update
    // sees no change.
    if (photoFlag_ && *photoFlag_) {
        selectedPhoto_ = shownPhoto_ = landscape;
        currentTab_ = LANDSCAPE_TAB_PHOTO;
    } else {
        selected3D_ = shown3D_ = landscape;
        currentTab_ = LANDSCAPE_TAB_3D;
    }
}

LandscapeSelectScreen::~LandscapeSelectScreen() { unload(); }

const std::vector<std::string>& LandscapeSelectScreen::currentList() const
{
    return currentTab_ == LANDSCAPE_TAB_PHOTO ? landscapePhotoNames : landscape3dNames;
}

// Returns a reference, so stepping or assigning through it writes the current tab's own index, and
// the other tab keeps its place.
int32_t& LandscapeSelectScreen::currentSelection()
{
    return currentTab_ == LANDSCAPE_TAB_PHOTO ? selectedPhoto_ : selected3D_;
}

std::string LandscapeSelectScreen::landscapeFolder(const std::string& name) const
{
    return installPath(std::string(currentTab_ == LANDSCAPE_TAB_PHOTO ? "landscapes/photo/" : "landscapes/3d/") +
                       name);
}

void LandscapeSelectScreen::prepare()
{
    MenuScreen::prepare();
    // Each kind's index is checked against its own list.
    if (!inList(selected3D_, landscape3dNames))
        selected3D_ = shown3D_ = 0;
    if (!inList(selectedPhoto_, landscapePhotoNames))
        selectedPhoto_ = shownPhoto_ = 0;
    perPage_ = PER_PAGE;
    // Must follow the range checks, since the page is derived from the selection. Copying the page
    // to shownPage_ next keeps update from loading again the thumbnails that load is about to
    // fetch.
    countLandscapePages();
    shownPage_ = page_;
    previewRect_[0] = 0.3f, previewRect_[1] = 0.2f, previewRect_[2] = 0.4f, previewRect_[3] = 0.4f;
    // Stands until OK replaces it, so a page left in another way reports a cancel.
    result = RESULT_CANCEL;
}

void LandscapeSelectScreen::countLandscapePages()
{
    const int n = int(currentList().size());
    // Rounds up: with six to a page, 12 entries give 11 / 6 + 1 = 2 pages and 13 give 3. An empty
    // list gives -1 / 6 + 1 = 1, because integer division truncates towards zero, so there is
    // still one page.
    pageCount_ = (n - 1) / PER_PAGE + 1;
    page_ = currentSelection() / perPage_;
    currentTabCount_ = n;
}

int LandscapeSelectScreen::load()
{
    if (int r = MenuScreen::load(); r != 0)
        return r;
    title_->setCaption(text(77));

    // Must exist before loadPreviewPicture runs, which hands the texture to the element only if
    // there is one; update would not hand it over again until the selection or tab changed.
    previewElement_ = std::make_unique<ScreenElement>(previewRect_[0], previewRect_[1], previewRect_[2],
                                                      previewRect_[3], graphicsDevice, nullptr, inputDevices);
    loadLandscapeThumbnails();
    loadPreviewPicture();

    UiTexture* tab = commonTexture(TEXTURE_TAB);
    tab3DButton_ = std::make_unique<Button>(text(78), 0.05f, 0.2f, 0.2f, 0.05f, graphicsDevice, tab, inputDevices);
    tabPhotoButton_ = std::make_unique<Button>(text(79), 0.05f, 0.25f, 0.2f, 0.05f, graphicsDevice, tab, inputDevices);
    arrows_.create(commonTexture(TEXTURE_LEFT_ARROW), commonTexture(TEXTURE_RIGHT_ARROW));
    nameLabel_ = std::make_unique<TextLabel>("Landscape Name", 0.3f, 0.62f, 0.4f, 0.05f, graphicsDevice, inputDevices);

    tabPhotoButton_->setEnabled(allowPhoto_);
    arrows_.enableFor(0, pageCount_);

    if (renderer) {
        renderer->disableLight(0);
        renderer->disableLight(1);
        renderer->setAmbientLight(0xFFFFFFFFu);
        renderer->setZEnable(1);
    }
    cancelButton_->setCaption(text(42));
    changeDirectory(installDir);
    return 0;
}

void LandscapeSelectScreen::unload()
{
    MenuScreen::unload();
    thumbs_.free();
    freePreviewPicture();
    tab3DButton_.reset();
    tabPhotoButton_.reset();
    nameLabel_.reset();
    arrows_.reset();
    previewElement_.reset();
}

void LandscapeSelectScreen::loadLandscapeThumbnails()
{
    thumbs_.load(currentList(), page_ * perPage_, currentTabCount_,
                 [this](const std::string& name) { return landscapeFolder(name); });
}

// Frees the old picture first, so an index outside the list or a folder that cannot be entered
// leaves the element without a texture instead of with the previous landscape's picture.
void LandscapeSelectScreen::loadPreviewPicture()
{
    freePreviewPicture();
    const std::vector<std::string>& names = currentList();
    const int32_t selection = currentSelection();
    if (inList(selection, names)) {
        ScopedDirectory folder(landscapeFolder(names[size_t(selection)]));
        if (folder.ok())
            loadPageTexture(previewTexture_, "preview.bmp");
    }
    if (previewElement_)
        previewElement_->setElementTexture(previewTexture_.get());
    changeDirectory(installDir);
}

void LandscapeSelectScreen::freePreviewPicture()
{
    // The element holds a plain pointer to the texture, so it is detached before the texture is
    // destroyed.
    if (previewElement_)
        previewElement_->setElementTexture(nullptr);
    previewTexture_.reset();
}

void LandscapeSelectScreen::handleInput()
{
    MenuScreen::handleInput();
    if (!inputDevices)
        return;
    // Counted before the tab clicks are handled, so the arrows below step within the list that was
    // current when this call began.
    const int n = int(currentList().size());
    // An empty list has no entry to step to.
    if (arrows_.previousChosen()) {
        playClickSound(clickSound);
        if (n > 0)
            decrementWrap(currentSelection(), n);
    }
    if (arrows_.nextChosen()) {
        playClickSound(clickSound);
        if (n > 0)
            incrementWrap(currentSelection(), n);
    }
    // A tab with an empty list cannot be opened. The comparison has to come before the assignment,
    // or a switch would go unnoticed. Clicking the tab already open reloads nothing by flag but
    // brings back the page that holds the selection.
    const auto chooseTab = [this](int tab, size_t count) {
        if (count == 0)
            return;
        if (currentTab_ != tab)
            reloadPreview_ = reloadThumbnails_ = true;
        currentTab_ = tab;
        countLandscapePages();
    };
    if (tab3DButton_ && tab3DButton_->wasClicked())
        chooseTab(LANDSCAPE_TAB_3D, landscape3dNames.size());
    if (tabPhotoButton_ && tabPhotoButton_->wasClicked())
        chooseTab(LANDSCAPE_TAB_PHOTO, landscapePhotoNames.size());
    // Follows the tab clicks, so the limit is the page count of the tab now current. The selection
    // stays where it is while pages turn.
    arrows_.turnPage(page_, pageCount_);
    if (cancelChosen(*this)) {
        playClickSound(clickSound);
        result = RESULT_CANCEL;
        done = 1;
    } else if (okChosen(*this)) {
        playClickSound(clickSound);
        // The index alone does not say which list it belongs to; the caller's flag, written just
        // below, tells that.
        result = currentSelection();
        if (photoFlag_)
            *photoFlag_ = currentTab_ == LANDSCAPE_TAB_PHOTO;
        done = 1;
    }
    // A slot counts from the start of the visible page: slot 2 on page 1 is entry 1 * 6 + 2 = 8.
    if (const int slot = thumbs_.clickedSlot(); slot >= 0) {
        playClickSound(clickSound);
        currentSelection() = page_ * perPage_ + slot;
    }
}

void LandscapeSelectScreen::update()
{
    MenuScreen::update();
    // A changed selection pulls the page along: stepping from entry 5 to 6 gives page 6 / 6 = 1.
    // This runs before the thumbnail test so that the new page is loaded in the same update.
    // Turning pages changes no selection, so it skips this block and the turned page stays.
    if (selected3D_ != shown3D_ || selectedPhoto_ != shownPhoto_ || reloadPreview_) {
        loadPreviewPicture();
        reloadPreview_ = false;
        shown3D_ = selected3D_;
        shownPhoto_ = selectedPhoto_;
        page_ = currentSelection() / perPage_;
    }
    // The flag is needed beside the comparison because both tabs may stand on page 0 and still
    // show different landscapes.
    if (page_ != shownPage_ || reloadThumbnails_) {
        loadLandscapeThumbnails();
        reloadThumbnails_ = false;
        shownPage_ = page_;
    }
    arrows_.enableFor(page_, pageCount_);
    if (nameLabel_) {
        const std::vector<std::string>& names = currentList();
        const int32_t selection = currentSelection();
        nameLabel_->setCaption(selectionCaption(inList(selection, names) ? names[size_t(selection)] : "",
                                                selection + 1, int(names.size()))
                                   .c_str());
    }
}

void LandscapeSelectScreen::render()
{
    MenuScreen::render();
    if (!graphicsDevice)
        return;
    if (previewElement_)
        previewElement_->drawElement(graphicsDevice, 0xFFFFFFFFu);
    // The highlighted slot is relative to the visible page. With entry 8 selected it is 2 on page
    // 1, but 8 on page 0 and -4 on page 2, which match no slot there.
    thumbs_.draw(currentSelection() - page_ * perPage_, 0xEEFFFFFFu);
    Button* current = currentTab_ == LANDSCAPE_TAB_PHOTO ? tabPhotoButton_.get() : tab3DButton_.get();
    Button* other = currentTab_ == LANDSCAPE_TAB_PHOTO ? tab3DButton_.get() : tabPhotoButton_.get();
    if (current) {
        current->setTextColours(0xFFFF0000u, 0xFF440000u);
        current->drawElement(graphicsDevice, 0xFFFF0000u);
    }
    if (other)
        drawButton(other);
    if (nameLabel_)
        nameLabel_->drawElement(graphicsDevice, 0xFFFFFFFFu);
    arrows_.draw();
}

} // namespace vx
