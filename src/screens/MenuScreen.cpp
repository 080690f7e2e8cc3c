/*
 * Keeps a menu page alive through repeated loading and unloading: load() fills the texture slots
 * first and then builds the elements that borrow them, and unload() drops them in the opposite
 * order. Input, update and drawing work on those elements and test them for null, since a failed
 * reload leaves gaps. Opening another page or a message unloads this one, runs the other to its
 * end and loads this one again, with the choice passed back through the result field. A page ends
 * by setting done. The flight behind a page is never loaded here, just unloaded and flagged.
 */
#include "screens/MenuScreen.h"

#include "host/files/Files.h"
#include "host/input/KeyCodes.h"
#include "host/process/Process.h"
#include "platform/Canvas.h"
#include "platform/GraphicsDevice.h"
#include "screens/DrawButton.h"
#include "screens/FlightScreenBase.h"
#include "screens/MenuPages.h"
#include "screens/MessageScreen.h"
#include "screens/PageClock.h"
#include "shell/ContentLists.h"
#include "shell/Globals.h"
#include "shell/InputDevices.h"
#include "shell/Language.h"
#include "shell/Settings.h"
#include "shell/Startup.h"
#include "widgets/Button.h"
#include "widgets/CheckBox.h"
#include "widgets/ImageSlider.h"
#include "widgets/TextLabel.h"
#include "widgets/UiTexture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace vx {

namespace {

// The failure code for a missing graphics device or pictures folder. It is non-zero, which is what
// callers of load() test for.
constexpr GfxResult INVALID_CALL = GfxResult(0x8876086Cu);

// The order must match the CommonTexture enum, because commonTexture() uses the enum value as the
// index into the slots filled from this list.
constexpr const char* COMMON_TEXTURE_FILES[COMMON_TEXTURE_COUNT] = {
    "button.tga",      "checked.tga",      "unchecked.tga",    "horizontalDivide.tga", "verticalDivide.tga",
    "leftArrow.tga",   "rightArrow.tga",   "black.tga",        "tab.tga",              "sliderMarker.tga",
    "sliderRail.tga",  "sliderMarkerV.tga", "sliderRailV.tga",
};

constexpr int THUMB_TEXT_FIRST = 88; // thumbs 1 to 8; the help thumb has text 7
constexpr int HELP_TEXT = 7;
constexpr int RETURN_TEXT = 96;
constexpr int EXIT_TEXT = 97;
constexpr int HELP_FAILED_TEXT = 222;
// How far left of the screen edge the thumbs start and end their slide. It must exceed their width
// of 0.08, or a strip would stay visible at x = -0.1.
constexpr float SLIDE_OFFSET = 0.1f;

// Packs a strength into the top byte and leaves the colour bytes zero: 0.5 of 204 gives 102, so
// 0x66000000. The fraction must lie between 0 and 1, which callers ensure with clamp01(), or the
// value would not fit the byte.
uint32_t alphaOnly(float fraction, int full) { return uint32_t(int(fraction * float(full))) << 24; }

float clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }

} // namespace

GfxResult MenuScreen::loadPageTexture(std::unique_ptr<UiTexture>& slot, const std::string& fileName)
{
    // A filled slot counts as success, so a page can put its own picture in a slot before the base
    // loads, and a second load() does not read files again.
    if (slot)
        return GFX_OK;
    if (!graphicsDevice)
        return INVALID_CALL;
    UiTexture* texture = nullptr;
    GfxResult r = createUiTexture(&texture, graphicsDevice, fileName);
    if (gfxFailed(r))
        return r;
    slot.reset(texture);
    return GFX_OK;
}

std::vector<MenuScreen::ViewerRequest> MenuScreen::viewerRequests_;

// The captions are copied here and not in load(), so a page that already exists keeps its captions
// when the language changes. Thumbs 0 to 7 take texts 88 to 95.
MenuScreen::MenuScreen()
{
    for (int i = 0; i < THUMB_COUNT - 1; ++i)
        thumbCaptions_[size_t(i)] = text(THUMB_TEXT_FIRST + i);
    thumbCaptions_[THUMB_COUNT - 1] = text(HELP_TEXT);
}

// The explicit unload is needed because members are destroyed in reverse order of declaration,
// which would free several textures before the elements showing them. Inside a destructor the call
// reaches this class's unload() and no override, so a derived page must release its own elements
// itself.
MenuScreen::~MenuScreen() { unload(); }

void MenuScreen::setParentFlight(Screen* flight, uint8_t* reloadAll)
{
    // Both pointers may be null. They are kept and used later, so the flight and its flag must
    // outlive this page.
    parentFlight_ = flight;
    parentReloadAll_ = reloadAll;
}

FlightScreenBase* MenuScreen::parentFlightScreen() const { return dynamic_cast<FlightScreenBase*>(parentFlight_); }

// The box borrows two shared textures, which exist only between load() and unload(). Build it
// after the base load() and destroy it before the base unload(); the same goes for the slider
// below.
std::unique_ptr<CheckBox> MenuScreen::makeOptionBox(const char* caption, float x, float y) const
{
    return std::make_unique<CheckBox>(caption, x, y, 0.025f, 0.025f, graphicsDevice, commonTexture(TEXTURE_UNCHECKED),
                                      commonTexture(TEXTURE_CHECKED), inputDevices);
}

std::unique_ptr<ImageSlider> MenuScreen::makeOptionSlider(float x, float y, float width, float height, int minimum,
                                                          int maximum, int value) const
{
    auto slider = std::make_unique<ImageSlider>(x, y, width, height, graphicsDevice, inputDevices,
                                                commonTexture(TEXTURE_SLIDER_MARKER), commonTexture(TEXTURE_SLIDER_RAIL));
    slider->setSliderRange(minimum, maximum);
    slider->setSliderValue(value);
    return slider;
}

bool MenuScreen::closeOnCancel()
{
    // The button is null on pages without Cancel and before load(), which counts as not clicked.
    if (!cancelButton_ || !cancelButton_->wasClicked())
        return false;
    playClickSound(clickSound);
    done = 1;
    return true;
}

// The flag is only set, never cleared, and nothing here loads the flight again; that is left to
// whoever reads the flag.
void MenuScreen::reloadFlightOnReturn()
{
    if (!parentFlight_)
        return;
    parentFlight_->unload();
    if (parentReloadAll_)
        *parentReloadAll_ = 1;
}

int MenuScreen::restore()
{
    // The flight's resources belong to the device about to be replaced.
    reloadFlightOnReturn();
    return Screen::restore();
}

// Stops at the first required picture that fails and returns its code. Slots filled so far keep
// their textures until unload(), so a later call goes on from there.
int MenuScreen::loadTextures()
{
    if (!showThumbs_) {
        if (GfxResult r = loadPageTexture(backgroundTexture_, backgroundFile_); gfxFailed(r))
            return r;
        if (!background_)
            background_ = std::make_unique<ScreenElement>(0.0f, 0.0f, 1.0f, 1.0f, graphicsDevice,
                                                          backgroundTexture_.get(), inputDevices);
    } else {
        if (GfxResult r = loadPageTexture(backdropTexture_, "backgroundmenu.bmp"); gfxFailed(r))
            return r;
        if (!backdrop_)
            backdrop_ = std::make_unique<ScreenElement>(0.0f, 0.0f, 1.0f, 1.0f, graphicsDevice,
                                                        backdropTexture_.get(), inputDevices);
        // With thumbs the page's own background file is not loaded here, so this layer appears
        // only if its slot was filled before this call. Without it render() clears to black under
        // the backdrop.
        if (backgroundTexture_ && !background_)
            background_ = std::make_unique<ScreenElement>(0.0f, 0.0f, 1.0f, 1.0f, graphicsDevice,
                                                          backgroundTexture_.get(), inputDevices);
    }
    for (int i = 0; i < COMMON_TEXTURE_COUNT; ++i)
        if (GfxResult r = loadPageTexture(commonTextures_[size_t(i)], COMMON_TEXTURE_FILES[i]); gfxFailed(r))
            return r;
    if (showOk_)
        if (GfxResult r = loadPageTexture(okTexture_, "okButton.tga"); gfxFailed(r))
            return r;
    if (showCancel_)
        if (GfxResult r = loadPageTexture(cancelTexture_, "cancelButton.tga"); gfxFailed(r))
            return r;
    if (showThumbs_) {
        char name[32];
        for (int i = 0; i < THUMB_COUNT; ++i) {
            std::snprintf(name, sizeof name, "menuThumb%d.tga", i + 1);
            // A missing thumb picture only leaves that thumb blank.
            loadPageTexture(thumbTextures_[size_t(i)], name);
        }
        if (GfxResult r = loadPageTexture(returnTexture_, "button_return.tga"); gfxFailed(r))
            return r;
        if (GfxResult r = loadPageTexture(exitTexture_, "button_exit.tga"); gfxFailed(r))
            return r;
    }
    return 0;
}

int MenuScreen::load()
{
    int r;
    {
        // The picture names carry no folder, so they are loaded within this scope. The block ends
        // it before the elements are built, also when a texture fails.
        ScopedDirectory pics(installPath("pics"));
        if (!pics.ok())
            return INVALID_CALL;
        r = loadTextures();
    }
    if (r != 0)
        return r;

    // No caption until the page sets its own: a placeholder would show on pages without a title.
    title_ = std::make_unique<TextLabel>(nullptr, 0.2f, 0.1f, 0.6f, 0.05f, graphicsDevice, inputDevices);
    title_->setTextColours(0xFF00FF00u, 0xFF003300u);
    dim_ = std::make_unique<ScreenElement>(0.0f, 0.0f, 1.0f, 1.0f, graphicsDevice, commonTexture(TEXTURE_BLACK),
                                           inputDevices);
    helpCaption_ =
        std::make_unique<TextLabel>(nullptr, 0.14f, 0.905f, 0.75f, 0.035f, graphicsDevice, inputDevices);
    helpCaption_->setTextAlignment(ALIGN_CENTRE, ALIGN_START);
    helpCaption_->setTextColours(0xFF00FF00u, 0xFF003300u);
    helpPending_ = false;

    // Restarting the clock here keeps the time spent on loading, or in another page, out of the
    // first frame's step.
    lastReading_ = pageMillis();
    frameTime_ = 0;

    if (showThumbs_) {
        for (int i = 0; i < THUMB_COUNT; ++i) {
            auto& thumb = thumbs_[size_t(i)];
            // With the default start and step the ninth thumb begins at 0.028 + 8 * 0.108 = 0.892
            // and ends at 0.972, just inside the screen. A wider step or thumb would push it off.
            thumb = std::make_unique<Button>(thumbRowStart_ + float(i) * thumbStep_, THUMB_Y, 0.08f, 0.08f,
                                             graphicsDevice, thumbTextures_[size_t(i)].get(), inputDevices);
            // Only the help thumb starts enabled. This runs on every load, so a page must enable
            // its other thumbs again after each hand-over.
            thumb->setEnabled(i == THUMB_COUNT - 1);
        }
        if (pauseMenuMode_) {
            returnButton_ = std::make_unique<Button>(0.35f, 0.3f, 0.1f, 0.125f, graphicsDevice, returnTexture_.get(),
                                                     inputDevices);
            exitButton_ = std::make_unique<Button>(0.55f, 0.3f, 0.1f, 0.125f, graphicsDevice, exitTexture_.get(),
                                                   inputDevices);
        }
    }
    if (showOk_)
        okButton_ = std::make_unique<Button>(text(44), 0.52f, 0.85f, 0.2f, 0.075f, graphicsDevice, okTexture_.get(),
                                             inputDevices);
    if (showCancel_)
        cancelButton_ = std::make_unique<Button>(text(43), 0.28f, 0.85f, 0.2f, 0.075f, graphicsDevice,
                                                 cancelTexture_.get(), inputDevices);
    return 0;
}

// Resetting an empty pointer does nothing, so this may run again after a failed load or from the
// destructor. Captions, flags and layout values stay, which lets load() build the same page again.
void MenuScreen::unload()
{
    // Elements before the textures they show.
    title_.reset();
    background_.reset();
    dim_.reset();
    backdrop_.reset();
    helpCaption_.reset();
    okButton_.reset();
    cancelButton_.reset();
    returnButton_.reset();
    exitButton_.reset();
    for (auto& thumb : thumbs_)
        thumb.reset();
    backgroundTexture_.reset();
    backdropTexture_.reset();
    okTexture_.reset();
    cancelTexture_.reset();
    returnTexture_.reset();
    exitTexture_.reset();
    for (auto& t : thumbTextures_)
        t.reset();
    for (auto& t : commonTextures_)
        t.reset();
}

int MenuScreen::run()
{
    // The key and mouse edges of the frame that opened the page count as old.
    pollInput();
    // An edge is the difference between two readings, so it takes a second poll to make the old
    // and the new reading agree.
    pollInput();
    Screen::run();
    // The same for the page that gets control back: the click or key that closed this page must
    // not act there too.
    pollInput();
    pollInput();
    return result;
}

// A slide-in counts from this zero; load() leaves the clock alone, so a reload does not restart
// the animation.
void MenuScreen::prepare() { animationClock_ = 0; }

void MenuScreen::pollInput()
{
    if (!inputDevices)
        return;
    inputDevices->pollKeyboard();
    inputDevices->pollMouse();
}

void MenuScreen::handleInput()
{
    // Must come before the test of done: the message page it may run reloads this page, and a
    // failed reload sets done and leaves the elements null.
    sayFailedViewers();
    if (!inputDevices || done)
        return;
    const bool escape = inputDevices->keyPressed(KEYCODE_ESCAPE);
    if (escape) {
        playClickSound(clickSound);
        done = 1;
    }
    // Thumbs and pause buttons take no clicks while they slide in. Escape has already ended the
    // page by then, but with the result it had instead of RESULT_RETURN.
    if (!showThumbs_ || slidingIn_)
        return;
    if (escape) {
        playClickSound(clickSound);
        done = 1;
        result = RESULT_RETURN;
    }
    if (pauseMenuMode_) {
        if (returnButton_ && returnButton_->wasClicked()) {
            playClickSound(clickSound);
            done = 1;
            result = RESULT_RETURN;
        }
        if (exitButton_ && exitButton_->wasClicked()) {
            playClickSound(clickSound);
            done = 1;
            result = RESULT_EXIT;
        }
    } else {
        // The pause menu opens its pages itself and stays open behind them.
        for (int i = 0; i < THUMB_COUNT - 1; ++i)
            if (thumbs_[size_t(i)] && thumbs_[size_t(i)]->wasClicked())
                result = RESULT_TAB_AIRCRAFT - i;
        // The tab codes run downwards from -10, so thumb 3 gives -13, RESULT_TAB_WIND. The test
        // looks at the result and not at the click, so a tab code handed back by a page opened
        // from here closes this page as well.
        if (result >= RESULT_TAB_KEYS && result <= RESULT_TAB_AIRCRAFT)
            done = 1;
    }
    // Comes last because launchHelp() may show a message page, which destroys and rebuilds all the
    // thumbs.
    if (thumbs_[THUMB_COUNT - 1] && thumbs_[THUMB_COUNT - 1]->wasClicked())
        launchHelp();
}

void MenuScreen::placeThumbs(float t, bool in)
{
    for (int i = 0; i < THUMB_COUNT; ++i) {
        if (!thumbs_[size_t(i)])
            continue;
        // Sliding in is fast at first and then slows; sliding out starts slowly and speeds up. For
        // the thumb ending at 0.892, half-way in gives 0.992 * 0.871 - 0.1 = 0.764, and half-way
        // out gives 0.892 - 0.992 * 0.125 = 0.768. Both curves meet -0.1 and the final place
        // exactly at their ends.
        const float finalX = thumbRowStart_ + float(i) * thumbStep_;
        const float x = in ? (finalX + SLIDE_OFFSET) * std::pow(t, 0.2f) - SLIDE_OFFSET
                           : finalX - (finalX + SLIDE_OFFSET) * t * t * t;
        thumbs_[size_t(i)]->setPosition(x, THUMB_Y);
    }
}

void MenuScreen::update()
{
    const uint32_t now = pageMillis();
    // The unsigned difference stays right when the millisecond counter wraps. The limit keeps a
    // stall from skipping an animation: a frame of 400 ms counts as 50.
    frameTime_ = std::min(now - lastReading_, FRAME_TIME_LIMIT_MS);
    lastReading_ = now;
    animationClock_ += frameTime_;

    // Full dimming, alpha 204, is set anew each frame, so a fade has to overwrite it after this
    // point. slideOut() relies on that order.
    dimColour_ = 0xCC000000u;
    if (slidingIn_) {
        slideDuration_ = 1000;
        slideEnd_ = 1100;
        if (showThumbs_ && !done) {
            // Nothing moves for the first 100 ms, then t rises over 1000 ms. At clock 600 it is
            // 0.5, which gives a dimming alpha of 102.
            const float t = clamp01((float(animationClock_) - 100.0f) / 1000.0f);
            dimColour_ = alphaOnly(t, 204);
            // The last step lands on the slide end itself, so the thumbs settle exactly.
            if (animationClock_ <= slideEnd_)
                placeThumbs(t, true);
        }
        if (animationClock_ > slideEnd_)
            slidingIn_ = false;
    }

    // Cleared each frame so that a caption lasts only while the mouse is over something. A page
    // that sets its own caption must do so after this update(), and the last call wins.
    setHelpText(nullptr);
    if (showThumbs_) {
        for (int i = 0; i < THUMB_COUNT - 1; ++i)
            if (thumbs_[size_t(i)] && thumbs_[size_t(i)]->isMouseOver())
                setHelpText(thumbCaptions_[size_t(i)].c_str());
        if (pauseMenuMode_) {
            if (thumbs_[THUMB_COUNT - 1] && thumbs_[THUMB_COUNT - 1]->isMouseOver())
                setHelpText(thumbCaptions_[THUMB_COUNT - 1].c_str());
            if (returnButton_ && returnButton_->isMouseOver())
                setHelpText(text(RETURN_TEXT));
            if (exitButton_ && exitButton_->isMouseOver())
                setHelpText(text(EXIT_TEXT));
        }
    }
    if (inputDevices) {
        mouseX_ = inputDevices->mouseX();
        mouseY_ = inputDevices->mouseY();
    }
}

void MenuScreen::setHelpText(const char* caption)
{
    // Null and an empty string differ: null hides the caption, an empty string is still set as
    // one. The text is copied, so the caller's buffer may go away.
    helpPending_ = caption != nullptr;
    helpText_ = caption ? caption : "";
}

void MenuScreen::render()
{
    if (!graphicsDevice)
        return;
    if (background_) {
        background_->drawElement(graphicsDevice, 0xFFFFFFFFu);
        // dimColour_ holds alpha only. Filling the colour bytes turns 0xCC000000 into 0xCCFFFFFF,
        // so only the strength of the black picture varies.
        if (showThumbs_ && dim_)
            dim_->drawElement(graphicsDevice, dimColour_ | 0x00FFFFFFu);
    } else {
        graphicsDevice->clearTargetAndDepth(0xFF000000u, 1.0f);
    }
    if (showThumbs_ && backdrop_)
        backdrop_->drawElement(graphicsDevice, 0xFFFFFFFFu);

    if (title_)
        title_->drawElement(graphicsDevice, 0xFFFFFFFFu);
    if (showThumbs_)
        for (auto& thumb : thumbs_)
            if (thumb)
                drawButton(thumb.get());
    if (helpCaption_) {
        // The pointer goes into helpText_, a member, so it stays valid until the next
        // setHelpText().
        helpCaption_->setCaption(helpPending_ ? helpText_.c_str() : nullptr);
        helpCaption_->drawElement(graphicsDevice, 0xFFFFFFFFu);
    }
    if (showOk_ && okButton_)
        drawButton(okButton_.get());
    if (showCancel_ && cancelButton_)
        drawButton(cancelButton_.get());

    if (pauseMenuMode_ && showThumbs_ && returnButton_ && exitButton_) {
        if (!slidingIn_ && !slidingOut_) {
            drawButton(returnButton_.get());
            drawButton(exitButton_.get());
        } else {
            // A duration of zero, before any slide has begun, counts as fully visible and avoids
            // the division. Half-way through, a is 0.5, so alpha is 119 and grey 93, which makes
            // 0x775D5D5D.
            float a = slideDuration_ ? clamp01(float(animationClock_) / float(slideDuration_)) : 1.0f;
            if (slidingOut_)
                a = 1.0f - a;
            const uint32_t grey = uint32_t(int(a * 187.0f));
            const uint32_t colour = alphaOnly(a, 238) | grey << 16 | grey << 8 | grey;
            returnButton_->drawElement(graphicsDevice, colour);
            exitButton_->drawElement(graphicsDevice, colour);
        }
    }
}

void MenuScreen::drawBackground()
{
    if (dim_ && graphicsDevice)
        dim_->drawElement(graphicsDevice, 0x77FFFFFFu);
}

// Blocks until the thumbs are gone, drawing its own frames without polling input. The clock moves
// at most 50 ms per turn, so it takes at least 16 turns to reach 800.
void MenuScreen::slideOut()
{
    if (!showThumbs_)
        return;
    animationClock_ = 0;
    slideDuration_ = 700;
    slideEnd_ = 800;
    slidingOut_ = true;
    while (animationClock_ < slideEnd_) {
        update();
        const float t = clamp01(float(animationClock_) / 700.0f);
        // Has to follow update(), which has just put the dimming back to full.
        dimColour_ = alphaOnly(1.0f - t, 204);
        if (animationClock_ < slideEnd_) {
            // From 700 to 800 ms t stays at 1, so the last frames show the thumbs fully off
            // screen.
            placeThumbs(t, false);
            render();
            if (frameTarget)
                frameTarget->present();
            else
                presentGraphics();
        }
    }
}

void MenuScreen::rebuild() {}

// ---- Hand-over -------------------------------------------------------------

int MenuScreen::handOver(const std::function<std::unique_ptr<MenuScreen>()>& create,
                         const std::function<void()>& storeChoice)
{
    // Freed before the new page is created, so the two pages do not hold their pictures at the
    // same time.
    unload();
    if (std::unique_ptr<MenuScreen> page = create()) {
        // Passed on before run(), so the opened page, and pages opened from it in turn, can also
        // have the flight reloaded.
        page->setParentFlight(parentFlight_, parentReloadAll_);
        result = page->run();
    }
    // Runs once the page is destroyed and before this one loads, so load() already sees the new
    // choice.
    if (storeChoice)
        storeChoice();
    int loaded = load();
    // Frames of a page whose pictures are gone would draw nothing and crash on clicks.
    if (loaded != 0) {
        result = RESULT_CANCEL;
        done = 1;
    }
    return loaded;
}

int MenuScreen::openPage(const std::function<std::unique_ptr<MenuScreen>()>& create)
{
    // An absent page returns 0, the same as a successful reload, and leaves the result untouched.
    if (!create)
        return 0;
    playClickSound(clickSound);
    return handOver(create);
}

int MenuScreen::openAircraftPage(int32_t& aircraft)
{
    if (!menuPages.aircraft)
        return 0;
    playClickSound(clickSound);
    // The flight is unloaded before the choice is known, so it has to reload even when the
    // aircraft stays the same.
    reloadFlightOnReturn();
    const int32_t chosen = aircraft;
    return handOver([&] { return menuPages.aircraft(chosen); },
                    [&] {
                        // Tab codes and other negative results are no aircraft index, so the
                        // caller's value is kept.
                        if (result >= 0)
                            aircraft = result;
                    });
}

int MenuScreen::openLandscapePage(int32_t& landscape, bool& photo, bool photoAllowed)
{
    if (!menuPages.landscape)
        return 0;
    playClickSound(clickSound);
    const int32_t chosen = landscape;
    // The page writes to photo directly while it runs, so the old value is needed both to undo a
    // cancelled change and to detect a real one.
    const bool photoBefore = photo;
    return handOver([&] { return menuPages.landscape(chosen, photo, photoAllowed); },
                    [&] {
                        // Only OK may change the kind of landscape.
                        if (result < 0) {
                            photo = photoBefore;
                            return;
                        }
                        // Must compare before landscape is overwritten below. Choosing landscape 3
                        // again with the same photo flag keeps the flight loaded; switching only
                        // the flag unloads it.
                        if (result != landscape || photo != photoBefore)
                            reloadFlightOnReturn();
                        landscape = result;
                    });
}

int MenuScreen::openControllerWizard(int32_t& controller, bool autoStart)
{
    if (!menuPages.controllerWizard)
        return 0;
    playClickSound(clickSound);
    const int32_t chosen = controller;
    return handOver([&] { return menuPages.controllerWizard(chosen, autoStart); },
                    [&] {
                        // A new controller is just stored; unlike the aircraft, it does not unload
                        // the flight here.
                        if (result >= 0)
                            controller = result;
                    });
}

int MenuScreen::openWindPage() { return openPage(menuPages.wind); }

int MenuScreen::openFailuresPage() { return openPage(menuPages.failures); }

int MenuScreen::openGraphicsPage()
{
    // Needed although openPage() tests its argument: the lambda below is never empty, so that test
    // would pass and an empty creator would be called.
    if (!menuPages.graphics)
        return 0;
    return openPage([] { return menuPages.graphics(true); });
}

int MenuScreen::openSoundPage() { return openPage(menuPages.sound); }

int MenuScreen::openKeyAssignmentPage() { return openPage(menuPages.keyAssignment); }

// ---- Help and shared helpers -------------------------------------------------

void MenuScreen::showMessagePage(int textNumber)
{
    // Unlike handOver() this leaves the result alone unless the reload fails. The message page is
    // destroyed at the end of its block, before this page loads again.
    unload();
    {
        MessageScreen message(text(textNumber));
        message.run();
    }
    if (load() != 0) {
        result = RESULT_CANCEL;
        done = 1;
    }
}

void MenuScreen::launchHelp()
{
    // The setting names a file: only a listed language with an installed page is opened.
    bool started = false;
    // A negative index means the stored language is not in the list. No path is then built from it
    // and the failure message appears.
    const int listed = findString(languageNames, settings.general.language);
    if (listed >= 0) {
        const std::string helpDir = installPath("help");
        std::optional<std::string> page;
        if (ScopedDirectory help(helpDir); help.ok())
            page = findPlainName(languageNames[size_t(listed)] + "_Help.html");
        std::error_code error;
        // The error_code form returns false for an unreadable path instead of throwing.
        if (page && std::filesystem::is_regular_file(helpDir + "/" + *page, error)) {
            openInViewerOrSay(helpDir + "/" + *page, HELP_FAILED_TEXT);
            started = true;
        }
    }
    if (!started)
        showMessagePage(HELP_FAILED_TEXT);
}

void MenuScreen::openInViewerOrSay(const std::string& target, int failureText)
{
    // The viewer takes the focus by itself; the page stays active until a real focus loss.
    const int opener = openInViewer(target);
    // A negative value means that the viewer could not even be started, which is said at once.
    // Otherwise the opener is remembered, and sayFailedViewers() asks for its outcome on later
    // frames.
    if (opener < 0)
        showMessagePage(failureText);
    else
        viewerRequests_.push_back({opener, failureText});
}

void MenuScreen::sayFailedViewers()
{
    if (!saysViewerFailures_)
        return;
    for (size_t i = 0; i < viewerRequests_.size();) {
        // A copy, because the entry is erased before its text is used.
        const ViewerRequest request = viewerRequests_[i];
        const ViewerOutcome outcome = viewerOutcome(request.opener);
        if (outcome == VIEWER_PENDING) {
            ++i;
            continue;
        }
        // The index is not advanced after this, since the next request moves into the freed place.
        viewerRequests_.erase(viewerRequests_.begin() + std::ptrdiff_t(i));
        if (outcome == VIEWER_FAILED) {
            showMessagePage(request.failureText);
            // The message page has run its own loop and may have changed the shared list, so the
            // walk stops here. The remaining requests are asked on the next frame.
            return;
        }
    }
}

std::string MenuScreen::controllerDisplayName(int controller)
{
    char name[TEXT_BUFFER_SIZE];
    // Without input devices the count is 0, so the range 6 to 5 is empty and the game controller
    // branch, which uses inputDevices, is not entered.
    const int gameControllers = inputDevices ? inputDevices->joystickCount() : 0;
    if (controller == 0) {
        std::snprintf(name, sizeof name, "%s", text(124));
    } else if (controller >= 1 && controller <= 4) {
        std::snprintf(name, sizeof name, "%s - COM %d", text(125), controller);
    } else if (controller == 5) {
        // Game controllers follow the five fixed ports. With two connected, 6 and 7 are valid: 7
        // asks for device 1 and, if that has no name, reads "Controller 2". Negative and higher
        // numbers give "No controller".
        std::snprintf(name, sizeof name, "%s - LPT1", text(126));
    } else if (controller >= 6 && controller <= 5 + gameControllers) {
        ControllerInstance instance;
        if (inputDevices->joystickDeviceInfo(controller - 6, instance) == 0 && !instance.productName.empty())
            std::snprintf(name, sizeof name, "%s", instance.productName.c_str());
        else
            std::snprintf(name, sizeof name, "Controller %d   (No name)", controller - 5);
    } else {
        std::snprintf(name, sizeof name, "No controller");
    }
    return name;
}

// With n = 4, 0 becomes 3. n must be at least 1, or the index ends up negative.
void MenuScreen::decrementWrap(int& index, int n)
{
    --index;
    if (index < 0)
        index = n - 1;
}

void MenuScreen::incrementWrap(int& index, int n)
{
    // With n = 4, 3 becomes 0. Lists of one or no entries leave the index as it is, which also
    // avoids a modulo by zero.
    if (n > 1)
        index = (index + 1) % n;
}

void MenuScreen::drawScreenLine(float x0, float y0, float x1, float y1)
{
    // Neither locks nor unlocks the canvas, so a caller can draw several lines under one lock.
    Canvas* canvas = graphicsDevice ? graphicsDevice->backBufferCanvas() : nullptr;
    if (!canvas)
        return;
    const float w = float(graphicsDevice->screenWidth()), h = float(graphicsDevice->screenHeight());
    canvas->drawLine(int(x0 * w), int(y0 * h), int(x1 * w), int(y1 * h));
}

// The panel borrows the shared black texture, so call this after load() and release the panel
// before unload().
void MenuScreen::createMessagePanel(const std::string& message, std::unique_ptr<TextLabel>& label,
                                    std::unique_ptr<ScreenElement>& panel)
{
    label = std::make_unique<TextLabel>(message.c_str(), 0.2f, 0.1f, 0.6f, 0.5f, graphicsDevice, inputDevices);
    label->setTextAlignment(ALIGN_CENTRE, ALIGN_CENTRE);
    panel = std::make_unique<ScreenElement>(0.1f, 0.1f, 0.8f, 0.6f, graphicsDevice, commonTexture(TEXTURE_BLACK),
                                            inputDevices);
}

void MenuScreen::drawMessagePanel(ScreenElement* panel)
{
    if (!graphicsDevice)
        return;
    // Drawn before the canvas is locked, so that the outlines end up on top of it.
    if (panel)
        panel->drawElement(graphicsDevice, 0x99FFFFFFu);
    Canvas* canvas = graphicsDevice->backBufferCanvas();
    // A failed lock leaves out the outlines and must not reach the unlock below.
    if (!canvas || gfxFailed(canvas->lockCanvas()))
        return;
    const int w = graphicsDevice->screenWidth(), h = graphicsDevice->screenHeight();
    canvas->setColourArgb(255, 155, 155, 155);
    // Each outline is one pixel further in than the last, so the width shrinks by two. At 800 x
    // 600 the outer one starts at (78, 58) and is 644 x 364, and the white one matches the panel
    // at (80, 60) with 640 x 360.
    canvas->drawRect(w / 10 - 2, h / 10 - 2, 8 * w / 10 + 4, 6 * h / 10 + 4);
    canvas->setColourArgb(255, 205, 205, 205);
    canvas->drawRect(w / 10 - 1, h / 10 - 1, 8 * w / 10 + 2, 6 * h / 10 + 2);
    canvas->setColourArgb(255, 255, 255, 255);
    canvas->drawRect(w / 10, h / 10, 8 * w / 10, 6 * h / 10);
    canvas->unlockCanvas();
}

bool MenuScreen::closeKeyPressed()
{
    return inputDevices && (inputDevices->keyPressed(KEYCODE_ESCAPE) || inputDevices->keyPressed(KEYCODE_RETURN) ||
                            inputDevices->keyPressed(KEYCODE_KEYPAD_ENTER));
}

} // namespace vx
