/*
 * Checks the graphics page in two surroundings. The GraphicsPage tests run on the shared device
 * and cover layout, the detail rows, the limits and the arrow choices by clicking on the page and
 * comparing stored settings before and after. The DisplayModePage tests give the page its own
 * window and device, because OK on the display tab can replace the global device and load the page
 * again. A frame script then answers the page that runs inside that click, either the confirmation
 * or the failure message, so it has to be installed before the click and cleared after it.
 */
#include "option_page_fixture.h"

#include "host/window/Window.h"
#include "platform/GraphicsDevice.h"
#include "platform/Renderer.h"
#include "screens/GraphicsScreen.h"
#include "screens/MessageScreen.h"
#include "shell/Startup.h"
#include "widgets/CheckBox.h"
#include "widgets/RadioGroup.h"
#include "widgets/TextLabel.h"

#include <gtest/gtest.h>

namespace vx::test {
namespace {

// The stored name of each detail row, in the page's order.
const char* const ROW_SETTING[DETAIL_ROW_COUNT] = {
    "Env Mapping", "Reflections",    "Wavy Reflections", "Terrain Detail",    "Terrain Bumpmapping", "Terrain Objects",
    "Shadow Detail", "Particle FX", "Terrain Extent",   "Object Visibility", "Photo Res",
};
// Left edges of the choice columns, 0.13 apart; a row with three choices uses the first three.
const float CHOICE_X[5] = {0.35f, 0.48f, 0.61f, 0.74f, 0.87f};

float rowY(int row) { return 0.28f + 0.05f * float(row); }

// Detail clicks go to the places where the layout should be, not to widget pointers, so a row
// drawn elsewhere makes choose() miss. choose() needs the detail tab in front, hence showDetail()
// first.
class GraphicsPage : public OptionPageTest {
protected:
    void showDetail(GraphicsScreen& page)
    {
        clickCentre(page, *page.detailTabButton());
        ASSERT_EQ(page.tab(), TAB_DETAIL);
    }
    // A click on a detail row's choice, at the place the layout gives it.
    void choose(GraphicsScreen& page, int row, int choice) { clickAt(page, CHOICE_X[choice] + 0.0125f, rowY(row) + 0.0125f); }
};

TEST_F(GraphicsPage, BothTabsDrawTheirWidgetsAtTheirPlaces)
{
    GraphicsScreen page;
    open(page);
    const std::vector<uint32_t> bare = bareFrame(false, "backgroundmenu.bmp");
    const std::vector<uint32_t> display = frameOf(page);
    saveScreenshot("graphics_page_display", display);
    const Fractions displayWidgets[] = {
        {0.3f, 0.18f, 0.2f, 0.05f},     {0.5f, 0.18f, 0.2f, 0.05f},     {0.15f, 0.3f, 0.1f, 0.03f},
        {0.15f, 0.35f, 0.1f, 0.03f},    {0.15f, 0.41f, 0.08f, 0.03f},   {0.15f, 0.46f, 0.08f, 0.03f},
        {0.15f, 0.51f, 0.08f, 0.03f},   {0.35f, 0.3f, 0.025f, 0.025f},  {0.48f, 0.3f, 0.025f, 0.025f},
        {0.35f, 0.35f, 0.025f, 0.025f}, {0.48f, 0.35f, 0.025f, 0.025f}, {0.35f, 0.405f, 0.04f, 0.04f},
        {0.52f, 0.405f, 0.04f, 0.04f},  {0.35f, 0.455f, 0.04f, 0.04f},  {0.52f, 0.505f, 0.04f, 0.04f},
        {0.4f, 0.4f, 0.12f, 0.05f},     {0.4f, 0.45f, 0.12f, 0.05f},    {0.4f, 0.5f, 0.12f, 0.05f},
    };
    for (const Fractions& f : displayWidgets)
        EXPECT_GT(changedPixels(display, bare, f), 10) << f.x << "," << f.y;
    // This area spans 0.56 to 0.81, where detail rows 6 to 10 would lie.
    EXPECT_EQ(changedPixels(display, bare, {0.15f, 0.56f, 0.7f, 0.25f}), 0) << "no detail rows on the display tab";

    showDetail(page);
    const std::vector<uint32_t> detail = frameOf(page);
    saveScreenshot("graphics_page_detail", detail);
    for (int r = 0; r < DETAIL_ROW_COUNT; ++r) {
        EXPECT_GT(changedPixels(detail, bare, {0.15f, rowY(r), 0.1f, 0.03f}), 10) << "label " << r;
        for (int c = 0; c < DETAIL_ROWS[r].choiceCount; ++c)
            EXPECT_GT(changedPixels(detail, bare, {CHOICE_X[c], rowY(r), 0.025f, 0.025f}), 10) << r << "," << c;
    }
    EXPECT_EQ(changedPixels(detail, bare, {0.87f, rowY(0), 0.1f, 0.025f}), 0) << "a row of three has no fifth box";
    // The current tab is drawn red.
    const Fractions detailTab{0.5f, 0.18f, 0.2f, 0.05f};
    // Sums the red and green bytes of the tab's pixels, which are packed as ARGB; red must be more
    // than twice green, so a grey or white tab would fail.
    long red = 0, green = 0;
    for (int y = int(0.18f * SHARED_HEIGHT); y < int(0.23f * SHARED_HEIGHT); ++y)
        for (int x = int(0.5f * SHARED_WIDTH); x < int(0.7f * SHARED_WIDTH); ++x) {
            red += (detail[size_t(y) * SHARED_WIDTH + size_t(x)] >> 16) & 0xFF;
            green += (detail[size_t(y) * SHARED_WIDTH + size_t(x)] >> 8) & 0xFF;
        }
    EXPECT_GT(red, 2 * green) << brightness(detail, detailTab);
}

TEST_F(GraphicsPage, EachRowWritesItsOwnSetting)
{
    for (int r = 0; r < DETAIL_ROW_COUNT; ++r) {
        settings = Settings();
        const int32_t stored = settings.graphics.*DETAIL_ROWS[r].level;
        // Takes a choice that differs from the stored one, so the click is sure to be a change:
        // stored 2 gives 0, stored 0 gives 1.
        const int choice = stored == 0 ? 1 : 0;
        const auto before = storedValues(settings);
        GraphicsScreen page;
        open(page);
        showDetail(page);
        choose(page, r, choice);
        clickCentre(page, *page.okButton());
        EXPECT_TRUE(page.done);
        // Exactly one key may differ, and it must be the row's own. A row wired to its neighbour's
        // setting would show another name here: row 6 must give Graphics/Shadow Detail.
        EXPECT_EQ(changedValues(before, storedValues(settings)),
                  (std::map<std::string, std::string>{{std::string("Graphics/") + ROW_SETTING[r], std::to_string(choice)}}))
            << "row " << r << " (text " << DETAIL_ROWS[r].labelText << ")";
    }
}

TEST_F(GraphicsPage, CancelAndEscapeWriteNothing)
{
    for (bool escape : {false, true}) {
        settings = Settings();
        const auto before = storedValues(settings);
        GraphicsScreen page;
        open(page);
        clickCentre(page, *page.windowedGroup()->memberAt(0));
        // Both tabs are edited first, and working values are checked, so that the unchanged
        // settings below come from leaving the page and not from clicks that missed.
        EXPECT_FALSE(page.workingWindowed());
        showDetail(page);
        choose(page, 1, 0);
        choose(page, 9, 2);
        EXPECT_EQ(page.workingDetail().objectVisibility, 2);
        if (escape) {
            escapeIn(page);
        } else {
            clickCentre(page, *page.cancelButton());
        }
        EXPECT_TRUE(page.done);
        EXPECT_EQ(page.result, 0);
        EXPECT_EQ(changedValues(before, storedValues(settings)), (std::map<std::string, std::string>{})) << escape;
    }
    GraphicsScreen withThumbs(true);
    EXPECT_EQ(escapeFromRun(withThumbs), RESULT_RETURN);
}

TEST_F(GraphicsPage, ALimitOfZeroLeavesOneChoiceThatIsTheOnlyOneTaken)
{
    // Limit 0 leaves choice 0 alone on offer; the clicks on 1 to 4 below must leave the selection
    // where it is.
    settings.graphics.reflectionsLimit = 0;
    settings.graphics.reflections = 0;
    GraphicsScreen page;
    open(page);
    showDetail(page);
    RadioGroup& reflections = *page.detailGroup(1);
    EXPECT_TRUE(reflections.memberAt(0)->isEnabled());
    for (int c = 1; c < 5; ++c) {
        EXPECT_FALSE(reflections.memberAt(c)->isEnabled()) << c;
        choose(page, 1, c);
        EXPECT_EQ(reflections.selectedIndex(), 0) << c;
    }
    const std::vector<uint32_t> drawn = frameOf(page);
    saveScreenshot("graphics_page_no_reflections", drawn);
    // An unchecked choice of the row below (enabled) against the greyed ones.
    const long enabled = brightness(drawn, {CHOICE_X[1], rowY(2), 0.025f, 0.025f});
    for (int c = 1; c < 5; ++c)
        EXPECT_LT(brightness(drawn, {CHOICE_X[c], rowY(1), 0.025f, 0.025f}), enabled) << c;
    clickCentre(page, *page.okButton());
    EXPECT_EQ(settings.graphics.reflections, 0);
}

TEST_F(GraphicsPage, StoredLevelsOutsideTheirChoicesOpenAtTheNearestOffered)
{
    // Levels out of range move to the nearest end: 9 becomes 4 in a row of five, -3 becomes 0 and
    // 7 becomes 2 in a row of three. Photo resolution 1 comes down to its limit of 0.
    settings.graphics.reflections = 9;
    settings.graphics.envMapping = -3;
    settings.graphics.objectVisibility = 7;
    settings.graphics.photoRes = 1;
    settings.graphics.photoResLimit = 0;
    GraphicsScreen page;
    open(page);
    showDetail(page);
    EXPECT_EQ(page.detailGroup(1)->selectedIndex(), 4);
    EXPECT_EQ(page.detailGroup(0)->selectedIndex(), 0);
    EXPECT_EQ(page.detailGroup(9)->selectedIndex(), 2);
    EXPECT_EQ(page.detailGroup(10)->selectedIndex(), 0);
    // OK writes the corrected levels although no choice was clicked.
    clickCentre(page, *page.okButton());
    EXPECT_EQ(settings.graphics.reflections, 4);
    EXPECT_EQ(settings.graphics.envMapping, 0);
    EXPECT_EQ(settings.graphics.objectVisibility, 2);
    EXPECT_EQ(settings.graphics.photoRes, 0);
}

TEST_F(GraphicsPage, ADetailChangeFromAFlightUnloadsItForAFullReload)
{
    for (bool change : {false, true}) {
        settings = Settings();
        std::vector<std::string> log;
        RecordingFlight flight(log);
        GraphicsScreen page(true);
        // The page gets the address of the flight's reload flag and sets it itself, so the flag
        // and the log together show what it asked of the flight.
        page.setParentFlight(&flight, &flight.reloadAll);
        open(page);
        showDetail(page);
        // The round without a change proves that OK by itself neither unloads the flight nor sets
        // the flag.
        if (change)
            choose(page, 6, 1);
        clickCentre(page, *page.okButton());
        EXPECT_TRUE(page.done);
        EXPECT_EQ(log, change ? std::vector<std::string>{"flight unload"} : std::vector<std::string>{}) << change;
        EXPECT_EQ(flight.reloadAll, change ? 1 : 0);
    }
}

TEST_F(GraphicsPage, TheResolutionChoiceStartsAtTheDesktopMode)
{
    const struct {
        int32_t width, height;
        int index;
    } sizes[] = {{1024, 768, 2}, {1280, 1024, 5}, {1280, 960, 4}, {2048, 1536, 9}, {1366, 768, 0}, {640, 480, 0}};
    // Index 0 is both the entry for 640 x 480 and the answer for a size outside the table, such as
    // 1366 x 768.
    for (const auto& s : sizes)
        EXPECT_EQ(GraphicsScreen::resolutionIndexOf(s.width, s.height), s.index) << s.width << "x" << s.height;
    EXPECT_EQ(GraphicsScreen::refreshIndexOf(75), 4);
    EXPECT_EQ(GraphicsScreen::refreshIndexOf(59), 0);

    uint32_t w = 0, h = 0, rate = 0;
    GfxFormat format = FMT_UNKNOWN;
    graphics->adapterDisplayMode(0, w, h, format, rate);
    GraphicsScreen page;
    open(page);
    clickCentre(page, *page.windowedGroup()->memberAt(0));
    // Choosing full screen starts from the desktop's size, or from index 0 when the table has no
    // such size, so the expectation does not depend on the display that runs the test.
    EXPECT_EQ(page.resolutionIndex(), GraphicsScreen::resolutionIndexOf(int32_t(w), int32_t(h)));
    EXPECT_EQ(page.colour32(), format == FMT_X8R8G8B8 || format == FMT_A8R8G8B8);
    const int i = page.resolutionIndex();
    char expected[32];
    std::snprintf(expected, sizeof expected, "%d x %d", GraphicsScreen::resolutionWidth(i), GraphicsScreen::resolutionHeight(i));
    EXPECT_STREQ(page.resolutionValue()->caption(), expected);
}

TEST_F(GraphicsPage, ArrowsWrapAndAModeTheAdapterLacksDisablesOk)
{
    GraphicsScreen page;
    open(page);
    // Windowed: the arrows do nothing.
    EXPECT_FALSE(page.resolutionLeft()->isEnabled());
    clickCentre(page, *page.windowedGroup()->memberAt(0));
    ASSERT_TRUE(page.resolutionLeft()->isEnabled());
    const int start = page.resolutionIndex();
    // One click more than the starting index: from 2 the steps go 1, 0 and then round to 9, the
    // last of ten sizes.
    for (int n = 0; n <= start; ++n)
        clickCentre(page, *page.resolutionLeft());
    EXPECT_EQ(page.resolutionIndex(), 9);
    EXPECT_STREQ(page.resolutionValue()->caption(), "2048 x 1536");
    clickCentre(page, *page.resolutionRight());
    EXPECT_EQ(page.resolutionIndex(), 0);
    const int refresh = page.refreshIndex();
    for (int n = 0; n <= refresh; ++n)
        clickCentre(page, *page.refreshLeft());
    EXPECT_EQ(page.refreshIndex(), 7);
    EXPECT_STREQ(page.refreshValue()->caption(), "120Hz");
    const bool bits = page.colour32();
    // With two depths, one click flips the value whichever way it stood.
    clickCentre(page, *page.bitsRight());
    EXPECT_NE(page.colour32(), bits);
    EXPECT_STREQ(page.bitsValue()->caption(), bits ? "16bit" : "32bit");
    // 640 x 480 at 120 Hz is not a mode of the headless display.
    EXPECT_EQ(page.modeIndex(), -1);
    EXPECT_FALSE(page.okButton()->isEnabled());
    EXPECT_STREQ(page.okButton()->caption(), text(45));
    EXPECT_STREQ(page.cancelButton()->caption(), text(43));
}

TEST_F(GraphicsPage, APageWithoutItsPicturesEndsBeforeAnyFrame)
{
    installDir = "/nonexistent-volantrix";
    GraphicsScreen page;
    // Loading fails before the widgets exist, so run() returns without a frame and okButton()
    // stays null.
    EXPECT_EQ(page.run(), RESULT_CANCEL);
    EXPECT_EQ(frames.presents, 0);
    EXPECT_EQ(page.okButton(), nullptr);
    installDir = VOLANTRIX_CONTENT_DIR;
}

// The page on a window and devices of its own, which the display tab replaces.
class DisplayModePage : public GraphicsPage {
protected:
    void SetUp() override
    {
        GraphicsPage::SetUp();
        if (HasFatalFailure())
            return;
        // The new device takes over the current GL context, so the shared pair is noted here for
        // TearDown to make current again.
        sharedContext = SDL_GL_GetCurrentContext();
        sharedWindow = SDL_GL_GetCurrentWindow();
        WindowConfig config;
        config.title = "display modes";
        config.width = SHARED_WIDTH;
        config.height = SHARED_HEIGHT;
        config.visible = false;
        window = makeWindow(config);
        ASSERT_NE(window, nullptr);
        mainWindow = window.get();
        // The page may replace the objects behind these globals. A test should read them again
        // after a mode change instead of keeping the old pointer.
        graphicsDevice = new GraphicsDevice(mainWindow);
        ASSERT_EQ(graphicsDevice->initDirect3D(), GFX_OK);
        ASSERT_EQ(graphicsDevice->createDevice(false, 0, 0, true, false), GFX_OK);
        vx::renderer = new Renderer(graphicsDevice);
        mainWindow->clientSize(clientWidth, clientHeight);
        useHardwareCursor = 1;
        // Read before a test switches modes, while the adapter still reports the desktop's own.
        graphicsDevice->adapterDisplayMode(0, desktopWidth, desktopHeight, desktopFormat, desktopRate);
    }
    void TearDown() override
    {
        // Deletes whatever renderer and device the globals hold now, which need not be the ones
        // made in SetUp. The order is the reverse of creation: the renderer was built on the
        // device and the device on the window.
        delete vx::renderer;
        vx::renderer = nullptr;
        delete graphicsDevice;
        graphicsDevice = nullptr;
        window.reset();
        mainWindow = nullptr;
        // The shared context must be current again before the base class tears down the shared
        // fixture.
        SDL_GL_MakeCurrent(sharedWindow, sharedContext);
        GraphicsPage::TearDown();
    }
    // Called from SetUp, after construction, so a derived fixture's override takes effect.
    virtual std::unique_ptr<Window> makeWindow(const WindowConfig& config) { return Window::create(config); }
    // The first frame shown, and the message page of text 221 drawn on the same
    // device to compare it with; then Return closes the page.
    void compareFirstFrameWithFailedModeMessage(std::vector<uint32_t>& shown, std::vector<uint32_t>& expected)
    {
        // The script keeps references to both vectors, so they must outlive it; callers clear
        // frames.script before the vectors go out of scope.
        frames.script = [this, &shown, &expected](int n) {
            if (n != 1)
                return;
            // Read first, because drawing the comparison page overwrites the back buffer.
            shown = readBackBuffer(*graphicsDevice);
            MessageScreen message(text(221));
            message.prepare();
            ASSERT_EQ(message.load(), 0);
            message.update();
            message.render();
            expected = readBackBuffer(*graphicsDevice);
            // The mouse button may still be held from the click that started the change; Return
            // then closes the message in the second frame.
            releaseLeft();
            press(SDL_SCANCODE_RETURN);
        };
    }
    // A page opened on no stored mode, on the full-screen choice of the desktop's.
    void openOnDesktopMode(GraphicsScreen& page)
    {
        settings.general.resolution = -1;
        // What the window's new size asked for was done by the restore that followed it.
        restoreRequested = 0;
        open(page);
        chooseDesktopMode(page);
    }
    // The page on the full-screen choice of the desktop's own mode.
    void chooseDesktopMode(GraphicsScreen& page)
    {
        clickCentre(page, *page.windowedGroup()->memberAt(0));
        // Without the desktop's size in the table, the page would fall back to another mode, and
        // the tests that compare with the desktop's size would mean nothing.
        ASSERT_EQ(GraphicsScreen::resolutionWidth(page.resolutionIndex()), int(desktopWidth)) << "desktop not in the table";
        ASSERT_NE(page.modeIndex(), -1);
        ASSERT_TRUE(page.okButton()->isEnabled());
    }
    // Frames of the confirmation on the new device: each moves the clock on by `step`.
    void answerWith(uint32_t step, bool keep)
    {
        // step and keep are copied because the script outlives this call.
        frames.script = [this, step, keep](int n) {
            // With a step of 500 the Keep click ends in frame 3, at 1500 ms, well inside the time
            // allowed.
            scriptedNow += step;
            // The button that pressed OK is still down: up first, so that Keep sees a new press.
            if (n == 1)
                releaseLeft();
            if (keep && n == 2) {
                // The size is read now, from the new device: at 1280 x 1024 the pointer goes to
                // 896, 550.
                const int w = graphicsDevice->screenWidth(), h = graphicsDevice->screenHeight();
                input->setMousePosition(int(0.7f * float(w)), int(0.5375f * float(h)));
                pressLeft();
            }
            if (keep && n == 3)
                releaseLeft();
        };
    }

    std::unique_ptr<Window> window;
    SDL_GLContext sharedContext = nullptr;
    SDL_Window* sharedWindow = nullptr;
    uint32_t desktopWidth = 0, desktopHeight = 0, desktopRate = 0;
    GfxFormat desktopFormat = FMT_UNKNOWN;
};

TEST_F(DisplayModePage, OkOnWindowedWhileWindowedOnlyClicks)
{
    GraphicsScreen page;
    open(page);
    GraphicsDevice* const before = graphicsDevice;
    const auto stored = storedValues(settings);
    // OK on the display tab applies a mode and leaves the page open; here, from window to window,
    // there is nothing to apply.
    clickCentre(page, *page.okButton());
    EXPECT_FALSE(page.done);
    EXPECT_EQ(graphicsDevice, before) << "no device was made";
    EXPECT_EQ(frames.presents, 0);
    EXPECT_EQ(changedValues(stored, storedValues(settings)), (std::map<std::string, std::string>{}));
}

TEST_F(DisplayModePage, AConfirmedFullScreenModeIsKept)
{
    settings.general.resolution = -1;
    // A card this machine does not have: the modes are listed, and the device made, on the first adapter.
    settings.general.graphicsCard = 7;
    GraphicsScreen page;
    open(page);
    chooseDesktopMode(page);
    // Noted before OK, since the page is loaded again during the click.
    const int32_t mode = page.modeIndex();
    const auto stored = storedValues(settings);
    answerWith(500, true);
    clickCentre(page, *page.okButton());
    frames.script = nullptr;
    EXPECT_FALSE(page.done) << "the page stays open";
    EXPECT_FALSE(settings.general.windowed);
    EXPECT_EQ(settings.general.resolution, mode);
    // The card number 7 must stay stored as it was; just the two keys of the mode may change.
    EXPECT_EQ(changedValues(stored, storedValues(settings)),
              (std::map<std::string, std::string>{{"General/Windowed", "0"}, {"General/Resolution", std::to_string(mode)}}));
    ASSERT_TRUE(graphicsReady());
    EXPECT_EQ(graphicsDevice->screenWidth(), int(desktopWidth));
    EXPECT_EQ(graphicsDevice->screenHeight(), int(desktopHeight));
    uint32_t cursorW = 0, cursorH = 0;
    graphicsDevice->device()->cursorSize(cursorW, cursorH);
    EXPECT_GT(cursorW, 0u) << "the window's cursor became the device cursor";
    ASSERT_NE(page.okButton(), nullptr) << "loaded again on the new device";
    EXPECT_EQ(page.okButton()->graphicsDevice(), graphicsDevice);
    // A device restore in full screen shows the window's cursor on the new device too.
    ASSERT_EQ(page.restore(), 0);
    // Cleared so that the second reading can't pass on the first one's value.
    cursorW = 0;
    graphicsDevice->device()->cursorSize(cursorW, cursorH);
    EXPECT_GT(cursorW, 0u);
    EXPECT_EQ(graphicsDevice->screenWidth(), int(desktopWidth));

    // Back to a window: at one twelfth of the screen with ten twelfths of its size.
    clickCentre(page, *page.windowedGroup()->memberAt(1));
    frames.presents = 0;
    clickCentre(page, *page.okButton());
    EXPECT_EQ(frames.presents, 0) << "no question for a window";
    EXPECT_TRUE(settings.general.windowed);
    int sw = 0, sh = 0;
    ASSERT_TRUE(Window::desktopSize(sw, sh));
    int x, y, w, h;
    mainWindow->geometry(x, y, w, h);
    EXPECT_EQ(x, sw / 12);
    EXPECT_EQ(y, sh / 12);
    // Multiplied before dividing, as whole numbers: a width of 1280 gives 12800 / 12 = 1066, with
    // the left edge at 106.
    EXPECT_EQ(w, sw * 10 / 12);
    EXPECT_EQ(h, sh * 10 / 12);
    ASSERT_TRUE(graphicsReady());
    EXPECT_EQ(graphicsDevice->screenWidth(), sw * 10 / 12) << "the device has the window's new size";
}

TEST_F(DisplayModePage, AModeLeftUnansweredForSevenSecondsIsUndone)
{
    // The time must be past 7000, not equal to it. Steps of 1000 first exceed it in frame 8 and
    // steps of 3500 in frame 3 at 10500, since frame 2 stands at exactly 7000; one closing frame
    // makes 9 and 4.
    const struct {
        uint32_t step;
        int presents;
    } clocks[] = {{1000, 9}, {3500, 4}};
    for (const auto& c : clocks) {
        GraphicsScreen page;
        openOnDesktopMode(page);
        const auto stored = storedValues(settings);
        // The script moves scriptedNow, so the difference is the time the question was left open.
        const uint32_t start = scriptedNow;
        frames.presents = 0;
        answerWith(c.step, false);
        clickCentre(page, *page.okButton());
        frames.script = nullptr;
        EXPECT_EQ(frames.presents, c.presents) << "frames until past 7000 ms, and the one that ended it, step " << c.step;
        EXPECT_GT(scriptedNow - start, DISPLAY_CONFIRM_MS);
        EXPECT_FALSE(page.done);
        EXPECT_EQ(changedValues(stored, storedValues(settings)), (std::map<std::string, std::string>{}));
        ASSERT_TRUE(graphicsReady());
        EXPECT_NE(graphicsDevice->screenWidth(), int(desktopWidth)) << "a window's device again";
        // At the window's size, or the frame loop makes it again at the window's new place and size.
        int w = 0, h = 0;
        mainWindow->clientSize(w, h);
        EXPECT_TRUE(graphicsDevice->screenWidth() == w || restoreRequested) << graphicsDevice->screenWidth() << " " << w;
        ASSERT_NE(page.okButton(), nullptr);
    }
}

// From full screen, a new full-screen mode left unanswered goes back to the
// full screen it came from: the device at the desktop's size again.
TEST_F(DisplayModePage, AModeLeftUnansweredInFullScreenGoesBackToFullScreen)
{
    settings.general.resolution = -1;
    GraphicsScreen page;
    open(page);
    chooseDesktopMode(page);
    // First a confirmed switch, so that the later one starts from full screen.
    answerWith(500, true);
    clickCentre(page, *page.okButton());
    ASSERT_FALSE(settings.general.windowed);
    // Taken after the confirmed change; otherwise its two keys would count as differences below.
    const auto stored = storedValues(settings);

    chooseDesktopMode(page);
    frames.presents = 0;
    answerWith(3500, false);
    clickCentre(page, *page.okButton());
    frames.script = nullptr;
    EXPECT_EQ(frames.presents, 4) << "the question ran out";
    EXPECT_FALSE(page.done);
    EXPECT_EQ(changedValues(stored, storedValues(settings)), (std::map<std::string, std::string>{}));
    EXPECT_FALSE(settings.general.windowed);
    ASSERT_TRUE(graphicsReady());
    EXPECT_EQ(graphicsDevice->screenWidth(), int(desktopWidth)) << "full screen again";
    EXPECT_EQ(graphicsDevice->screenHeight(), int(desktopHeight));
    ASSERT_NE(page.okButton(), nullptr) << "loaded again on the restored device";
    EXPECT_EQ(page.okButton()->graphicsDevice(), graphicsDevice);
}

TEST_F(DisplayModePage, AFailedCreationRestoresTheWindowAndSaysSo)
{
    // A stored full-screen mode the adapter does not have.
    settings.general.windowed = false;
    settings.general.resolution = 999;
    GraphicsScreen page;
    // The page takes over the full-screen choice here. The setting goes back to windowed before
    // load(), so the page holds an impossible mode while the program still counts as windowed.
    page.prepare();
    settings.general.windowed = true;
    ASSERT_EQ(page.load(), 0);
    const auto stored = storedValues(settings);
    std::vector<uint32_t> shown, expected;
    compareFirstFrameWithFailedModeMessage(shown, expected);
    // Called directly, because the OK button is disabled for a mode the adapter lacks.
    page.applyDisplayMode();
    frames.script = nullptr;
    // Return went down inside the script; letting it go and settling keeps the press from reaching
    // whatever runs next.
    release(SDL_SCANCODE_RETURN);
    settle();
    EXPECT_EQ(frames.presents, 2) << "the message until Return";
    EXPECT_FALSE(page.done);
    EXPECT_EQ(changedValues(stored, storedValues(settings)), (std::map<std::string, std::string>{}));
    ASSERT_TRUE(graphicsReady());
    ASSERT_NE(page.okButton(), nullptr);
    // Two empty pictures would compare equal, so a script that never ran must fail here.
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(shown == expected) << "the message of text 221";
}

} // namespace
} // namespace vx::test

namespace vx::test {
namespace {

// A window system that declines full screen: it answers the request without
// carrying it out (a compositor that declines), or refuses it outright.
class DecliningWindow : public Window {
public:
    explicit DecliningWindow(SDL_Window* window) : Window(window) {}
    // 0 stands for a request accepted but not carried out, -1 for one refused.
    int answer = 0;
    int requests = 0;

protected:
    int requestFullScreen(bool on) override
    {
        // Leaving full screen goes through as usual, so the way back to a window still works.
        if (!on)
            return Window::requestFullScreen(false);
        ++requests;
        return answer;
    }
};

// Runs the display tab on a DecliningWindow, which the base SetUp gets through makeWindow().
class DecliningWindowSystem : public DisplayModePage {
protected:
    std::unique_ptr<Window> makeWindow(const WindowConfig& config) override
    {
        // Shown, as the program's window is: a hidden one shows its full-screen size only later.
        SDL_Window* w = SDL_CreateWindow(config.title.c_str(), 0, 0, config.width, config.height,
                                         SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
        if (!w)
            return nullptr;
        // The plain pointer is taken before ownership passes to the base fixture; it stays good
        // until TearDown resets window.
        auto made = std::make_unique<DecliningWindow>(w);
        declining = made.get();
        return made;
    }
    DecliningWindow* declining = nullptr;
};

TEST_F(DecliningWindowSystem, AFullScreenSwitchThatDidNotHappenIsAFailedModeChange)
{
    for (int answer : {0, -1}) {
        SCOPED_TRACE(answer);
        declining->answer = answer;
        // Both rounds share one window, so its count starts again.
        declining->requests = 0;
        GraphicsScreen page;
        openOnDesktopMode(page);
        const auto stored = storedValues(settings);
        // The page that runs is the message of text 221 on the window's device; never the question.
        std::vector<uint32_t> shown, expected;
        frames.presents = 0;
        compareFirstFrameWithFailedModeMessage(shown, expected);
        clickCentre(page, *page.okButton());
        frames.script = nullptr;
        release(SDL_SCANCODE_RETURN);
        settle();
        // At least one request rules out a failure that came earlier, before full screen was
        // tried. The exact number is left open, so a second try would pass too.
        EXPECT_GE(declining->requests, 1) << "the switch was asked for";
        EXPECT_EQ(frames.presents, 2) << "the message until Return";
        ASSERT_FALSE(shown.empty());
        EXPECT_TRUE(shown == expected) << "the message of text 221";
        EXPECT_FALSE(page.done);
        EXPECT_EQ(changedValues(stored, storedValues(settings)), (std::map<std::string, std::string>{}));
        EXPECT_TRUE(settings.general.windowed);
        // The message alone doesn't prove that the window stayed a window, so SDL's own flags are
        // asked as well.
        EXPECT_EQ(SDL_GetWindowFlags(mainWindow->sdlWindow()) & SDL_WINDOW_FULLSCREEN, 0u);
        ASSERT_TRUE(graphicsReady());
        int nowW = 0, nowH = 0;
        mainWindow->clientSize(nowW, nowH);
        EXPECT_TRUE(graphicsDevice->screenWidth() == nowW || restoreRequested) << "a window's device again";
        ASSERT_NE(page.okButton(), nullptr) << "loaded again";
    }
}

} // namespace
} // namespace vx::test
