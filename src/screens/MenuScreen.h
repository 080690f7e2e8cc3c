#pragma once
// The base of every front-end page: the shared pictures, title, background,
// OK and Cancel, the row of nine thumbs of the pause menu with its slide
// animations and hover captions, and the hand-over by which one page runs
// another and passes on its result.

#include "host/gfx/GfxDevice.h"
#include "shell/Screen.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vx {

class Button;
class CheckBox;
class FlightScreenBase;
class ImageSlider;
class ScreenElement;
class TextLabel;
class UiTexture;

inline constexpr int32_t RESULT_TAB_AIRCRAFT = -10;
inline constexpr int32_t RESULT_TAB_LANDSCAPE = -11;
inline constexpr int32_t RESULT_TAB_CONTROLLER = -12;
inline constexpr int32_t RESULT_TAB_WIND = -13;
inline constexpr int32_t RESULT_TAB_FAILURES = -14;
inline constexpr int32_t RESULT_TAB_GRAPHICS = -15;
inline constexpr int32_t RESULT_TAB_SOUND = -16;
inline constexpr int32_t RESULT_TAB_KEYS = -17;
inline constexpr int32_t RESULT_EXIT = -18;
inline constexpr int32_t RESULT_RETURN = -19;

inline constexpr int THUMB_COUNT = 9;
inline constexpr int COMMON_TEXTURE_COUNT = 13;
inline constexpr float THUMB_ROW_START = 0.028f;
inline constexpr float THUMB_STEP = 0.108f;
inline constexpr float THUMB_Y = 0.01f;
inline constexpr uint32_t FRAME_TIME_LIMIT_MS = 50;

enum CommonTexture {
    TEXTURE_BUTTON,
    TEXTURE_CHECKED,
    TEXTURE_UNCHECKED,
    TEXTURE_HORIZONTAL_DIVIDE,
    TEXTURE_VERTICAL_DIVIDE,
    TEXTURE_LEFT_ARROW,
    TEXTURE_RIGHT_ARROW,
    TEXTURE_BLACK,
    TEXTURE_TAB,
    TEXTURE_SLIDER_MARKER,
    TEXTURE_SLIDER_RAIL,
    TEXTURE_SLIDER_MARKER_V,
    TEXTURE_SLIDER_RAIL_V,
};

class MenuScreen : public Screen {
public:
    MenuScreen();
    ~MenuScreen() override;

    int restore() override;
    int load() override;
    void unload() override;
    int run() override;
    void prepare() override;
    void pollInput() override;
    void handleInput() override;
    void update() override;
    void render() override;
    // The dimming layer behind a page's panel.
    virtual void drawBackground();
    // The thumbs leave to the left and the pause buttons fade (800 ms).
    virtual void slideOut();
    virtual void rebuild();

    // The flight a page was opened from (not owned): it is unloaded and
    // marked for a full reload when its resources cannot survive the page.
    void setParentFlight(Screen* flight, uint8_t* reloadAll);
    Screen* parentFlight() const { return parentFlight_; }

    // Hand-over: the page runs while this one is unloaded; this page's result
    // becomes the page's. The result of reloading this page is returned.
    int openAircraftPage(int32_t& aircraft);
    int openLandscapePage(int32_t& landscape, bool& photo, bool photoAllowed);
    int openControllerWizard(int32_t& controller, bool autoStart);
    int openWindPage();
    int openFailuresPage();
    int openGraphicsPage();
    int openSoundPage();
    int openKeyAssignmentPage();
    // Opens help/<Language>_Help.html in the desktop's viewer.
    void launchHelp();
    // Opens the target in the desktop's viewer; when the viewer cannot start,
    // or its opener later ends in failure, the message page of the text runs.
    void openInViewerOrSay(const std::string& target, int failureText);
    // Unloads, shows a message page with the language text, loads again.
    void showMessagePage(int textNumber);

    static std::string controllerDisplayName(int controller);
    static void decrementWrap(int& index, int n);
    static void incrementWrap(int& index, int n);
    // On the locked back-buffer canvas, in screen fractions.
    void drawScreenLine(float x0, float y0, float x1, float y1);

    Button* thumb(int i) const { return thumbs_[size_t(i)].get(); }
    Button* returnButton() const { return returnButton_.get(); }
    Button* exitButton() const { return exitButton_.get(); }
    Button* okButton() const { return okButton_.get(); }
    Button* cancelButton() const { return cancelButton_.get(); }
    TextLabel* titleLabel() const { return title_.get(); }
    TextLabel* helpLabel() const { return helpCaption_.get(); }
    uint32_t animationClock() const { return animationClock_; }
    uint32_t dimColour() const { return dimColour_; }
    bool isSlidingIn() const { return slidingIn_; }
    int mouseX() const { return mouseX_; }
    int mouseY() const { return mouseY_; }

protected:
    UiTexture* commonTexture(CommonTexture which) const { return commonTextures_[size_t(which)].get(); }
    // The flight this page was opened from when it is one; null otherwise.
    FlightScreenBase* parentFlightScreen() const;
    // The parent flight (if any) unloads and is marked for a full reload.
    void reloadFlightOnReturn();
    // Cancel clicked: the click sound, and the page ends with the result it has.
    bool closeOnCancel();
    // The option pages' check box (0.025 x 0.025, unchecked and checked
    // pictures) and horizontal slider (knob and rail pictures), the slider
    // given its range and then its value, which it clamps.
    std::unique_ptr<CheckBox> makeOptionBox(const char* caption, float x, float y) const;
    std::unique_ptr<ImageSlider> makeOptionSlider(float x, float y, float width, float height, int minimum,
                                                  int maximum, int value) const;
    // The help caption shown from this frame on (null: none).
    void setHelpText(const char* text);
    // The pictures of a page's folder: loaded into an empty slot only; the
    // loader's code on failure, the slot left empty.
    static GfxResult loadPageTexture(std::unique_ptr<UiTexture>& slot, const std::string& fileName);
    // The message pages' black panel at (0.1, 0.1), 0.8 x 0.6, and their text centred over it.
    void createMessagePanel(const std::string& message, std::unique_ptr<TextLabel>& label,
                            std::unique_ptr<ScreenElement>& panel);
    // The panel dimmed, with three grey and white outlines around it.
    static void drawMessagePanel(ScreenElement* panel);
    // Escape, Return or keypad Enter pressed: the keys that close a notice.
    static bool closeKeyPressed();

    int mouseX_ = 0, mouseY_ = 0;
    std::unique_ptr<TextLabel> title_;
    std::unique_ptr<ScreenElement> background_;
    std::unique_ptr<ScreenElement> dim_;
    std::unique_ptr<UiTexture> backgroundTexture_;
    const char* backgroundFile_ = "background.bmp";
    std::unique_ptr<UiTexture> backdropTexture_;
    std::unique_ptr<ScreenElement> backdrop_;
    uint32_t frameTime_ = 0;
    uint32_t lastReading_ = 0;
    uint32_t animationClock_ = 0;
    std::array<std::string, THUMB_COUNT> thumbCaptions_;
    std::array<std::unique_ptr<Button>, THUMB_COUNT> thumbs_;
    std::array<std::unique_ptr<UiTexture>, THUMB_COUNT> thumbTextures_;
    std::unique_ptr<TextLabel> helpCaption_;
    std::unique_ptr<UiTexture> okTexture_, cancelTexture_;
    std::unique_ptr<Button> okButton_, cancelButton_;
    std::unique_ptr<UiTexture> returnTexture_, exitTexture_;
    std::unique_ptr<Button> returnButton_, exitButton_;
    bool showCancel_ = true, showOk_ = true, showThumbs_ = true;
    float thumbRowStart_ = THUMB_ROW_START, thumbStep_ = THUMB_STEP;
    bool slidingIn_ = false, slidingOut_ = false;
    uint32_t dimColour_ = 0xCC000000u;
    uint32_t slideDuration_ = 0, slideEnd_ = 0;
    Screen* parentFlight_ = nullptr;
    uint8_t* parentReloadAll_ = nullptr;
    bool pauseMenuMode_ = false;
    int32_t currentTab_ = 0;
    // Notices and questions leave a failed viewer to the page they cover.
    bool saysViewerFailures_ = true;

private:
    std::array<std::unique_ptr<UiTexture>, COMMON_TEXTURE_COUNT> commonTextures_;
    // Viewer openers still running, with the text said if they fail. Shared by
    // every page: the page running when an opener ends is the one that says so.
    struct ViewerRequest {
        int opener;
        int failureText;
    };
    static std::vector<ViewerRequest> viewerRequests_;
    bool helpPending_ = false;
    std::string helpText_;

    int loadTextures();
    // Asks the openers without waiting; the first that failed is said.
    void sayFailedViewers();
    void placeThumbs(float slide, bool in);
    int handOver(const std::function<std::unique_ptr<MenuScreen>()>& create,
                 const std::function<void()>& storeChoice = {});
    // The hand-over of a page that needs no arguments; nothing when it does not exist.
    int openPage(const std::function<std::unique_ptr<MenuScreen>()>& create);
};

} // namespace vx
