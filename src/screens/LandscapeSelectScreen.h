#pragma once
// The page on which the landscape is chosen: a tab of three-dimensional and
// one of photographic landscapes, each as pages of six thumbnails with a
// larger preview picture of the selection. OK returns the index within the
// tab's list and sets the photo flag to the tab's kind.

#include "screens/MenuScreen.h"
#include "screens/SelectionWidgets.h"

#include <memory>

namespace vx {

class ScreenElement;

inline constexpr int LANDSCAPE_TAB_3D = 0;
inline constexpr int LANDSCAPE_TAB_PHOTO = 1;

class LandscapeSelectScreen : public MenuScreen {
public:
    static constexpr int PER_PAGE = ThumbnailRow::SLOTS;

    // The flag says which list `landscape` indexes; OK sets it, nothing else does.
    LandscapeSelectScreen(int32_t landscape, bool* photoFlag, bool allowPhoto);
    ~LandscapeSelectScreen() override;

    int load() override;
    void unload() override;
    void prepare() override;
    void handleInput() override;
    void update() override;
    void render() override;

    int currentTab() const { return currentTab_; }
    int32_t selected3D() const { return selected3D_; }
    int32_t selectedPhoto() const { return selectedPhoto_; }
    int page() const { return page_; }
    int pageCount() const { return pageCount_; }
    Button* tab3DButton() const { return tab3DButton_.get(); }
    Button* tabPhotoButton() const { return tabPhotoButton_.get(); }
    Button* previousButton() const { return arrows_.previous.get(); }
    Button* nextButton() const { return arrows_.next.get(); }
    Button* pageLeftButton() const { return arrows_.pageLeft.get(); }
    Button* pageRightButton() const { return arrows_.pageRight.get(); }
    Button* thumbButton(int i) const { return thumbs_.button(i); }
    UiTexture* thumbTexture(int i) const { return thumbs_.texture(i); }
    TextLabel* nameLabel() const { return nameLabel_.get(); }
    ScreenElement* previewElement() const { return previewElement_.get(); }
    UiTexture* previewTexture() const { return previewTexture_.get(); }

private:
    void countLandscapePages();
    void loadLandscapeThumbnails();
    void loadPreviewPicture();
    void freePreviewPicture();
    const std::vector<std::string>& currentList() const;
    int32_t& currentSelection();
    // The folder of a landscape of the current tab.
    std::string landscapeFolder(const std::string& name) const;

    int32_t selected3D_ = 0, shown3D_ = 0, selectedPhoto_ = 0, shownPhoto_ = 0;
    int pageCount_ = 1, perPage_ = PER_PAGE, page_ = 0, shownPage_ = 0, currentTabCount_ = 0;
    ThumbnailRow thumbs_;
    std::unique_ptr<Button> tab3DButton_, tabPhotoButton_;
    std::unique_ptr<TextLabel> nameLabel_;
    SelectionArrows arrows_;
    std::unique_ptr<ScreenElement> previewElement_;
    std::unique_ptr<UiTexture> previewTexture_;
    float previewRect_[4] = {0.3f, 0.2f, 0.4f, 0.4f};
    bool* photoFlag_;
    bool reloadPreview_ = false, reloadThumbnails_ = false, allowPhoto_;
};

} // namespace vx
