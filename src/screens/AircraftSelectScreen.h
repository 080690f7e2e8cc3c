#pragma once
// The page on which the aircraft is chosen: the model folders sorted into
// three tabs (aeroplanes, gliders, helicopters) by the start category in the
// head of each model file, the current tab as pages of six thumbnails, and
// the selected model turning as a three-dimensional preview in a small scene
// of the page's own. OK returns the model's index in the model list.

#include "host/math/Matrix.h"
#include "host/math/Vector.h"
#include "screens/MenuScreen.h"
#include "screens/SelectionWidgets.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace vx {

class FlyingModel;
class ReflectiveWater;
class Scene;

inline constexpr int AIRCRAFT_TAB_COUNT = 3;

class AircraftSelectScreen : public MenuScreen {
public:
    static constexpr int PER_PAGE = ThumbnailRow::SLOTS;
    // Radians per millisecond: one turn in 50 s.
    static constexpr float TURN_RATE = 0.0001256637f;

    explicit AircraftSelectScreen(int32_t aircraft);
    ~AircraftSelectScreen() override;

    int load() override;
    void unload() override;
    void prepare() override;
    void handleInput() override;
    void update() override;
    void render() override;

    // The tab a model file's start category puts it in, or -1 for none.
    static int tabOfCategory(int startCategory);

    int32_t selectedModel() const { return selectedModel_; }
    int currentTab() const { return currentTab_; }
    int tabPosition(int tab) const { return tabPosition_[size_t(tab)]; }
    const std::vector<std::string>& tabNames(int tab) const { return tabNames_[size_t(tab)]; }
    int page() const { return page_; }
    int pageCount() const { return pageCount_; }
    float turnAngle() const { return turnAngle_; }
    float previewScale() const { return previewScale_; }
    FlyingModel* previewModel() const { return previewModel_.get(); }
    Scene* previewScene() const { return previewScene_.get(); }
    ReflectiveWater* previewWater() const { return previewWater_; }
    Button* tabButton(int t) const { return tabButtons_[size_t(t)].get(); }
    Button* previousButton() const { return arrows_.previous.get(); }
    Button* nextButton() const { return arrows_.next.get(); }
    Button* pageLeftButton() const { return arrows_.pageLeft.get(); }
    Button* pageRightButton() const { return arrows_.pageRight.get(); }
    Button* featureButton() const { return featureButton_.get(); }
    Button* thumbButton(int i) const { return thumbs_.button(i); }
    UiTexture* thumbTexture(int i) const { return thumbs_.texture(i); }
    TextLabel* nameLabel() const { return nameLabel_.get(); }
    // The preview's rectangle in fractions of the back buffer.
    static constexpr float PREVIEW_VIEWPORT[4] = {0.3f, 0.17f, 0.4f, 0.4f};

private:
    void scanModelTypes();
    void countAircraftPages();
    void turnToSelectionPage();
    void loadAircraftThumbnails();
    void loadPreviewModel();
    void freePreviewModel();
    void setupPreviewEnvironment();
    // The model at the current tab's position, as an index of the model list.
    void selectFromTab(int tab);
    void drawPreview();

    int32_t selectedModel_, shownModel_;
    std::array<int, AIRCRAFT_TAB_COUNT> tabPosition_{};
    int pageCount_ = 1, perPage_ = PER_PAGE, page_ = 0, shownPage_ = -1;
    ThumbnailRow thumbs_;
    std::unique_ptr<TextLabel> nameLabel_;
    SelectionArrows arrows_;
    std::unique_ptr<Button> featureButton_;
    std::array<std::unique_ptr<Button>, AIRCRAFT_TAB_COUNT> tabButtons_;

    std::unique_ptr<FlyingModel> previewModel_;
    float previewScale_ = 0, previewBase_ = 0;
    bool previewFailureShown_ = false;
    // A preview that failed to load: its message is shown once, from update.
    bool previewFailurePending_ = false;
    float turnAngle_ = 0;
    Vector3 previewEye_{0, 1, 2.5f}, previewCentre_;
    // Each part's pose at the origin, which the turning matrix is applied to.
    std::vector<Matrix> restPoses_;
    std::unique_ptr<Scene> previewScene_;
    // In the preview scene's list, which owns it.
    ReflectiveWater* previewWater_ = nullptr;
    std::unique_ptr<UiTexture> environmentTexture_;

    std::array<std::vector<std::string>, AIRCRAFT_TAB_COUNT> tabNames_;
    int currentTabCount_ = 0;
};

} // namespace vx
