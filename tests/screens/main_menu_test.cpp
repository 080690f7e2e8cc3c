/*
 * Drives the main menu as a user would and checks what comes of it: button places, hover texts,
 * language flags, the pages it opens and the ways to leave it. The fixture lays out a temporary
 * install folder with two languages, then a test loads the page, feeds it mouse or key input and
 * looks at its state, the settings or the pixels of the back buffer. Pages opened from the menu
 * come from the factories in menuPages, which a test fills before it creates the menu. The install
 * folder, language list and settings are globals, so the tear-down has to point them back at the
 * build's content.
 */
#include "page_fixture.h"

#include "screens/GraphicsScreen.h"
#include "screens/MainMenuScreen.h"
#include "widgets/TextLabel.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace vx::test {
namespace {

namespace fs = std::filesystem;

// The build's content with a second language, "Deutsch", whose texts are marked.
class MainMenuTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // A fatal failure inside the base set-up only leaves that function, so without this check
        // the rest would run on a half-made fixture.
        if (HasFatalFailure())
            return;
        // The process id keeps test programs that run at the same time out of each other's folder;
        // leftovers under the same name are removed next.
        dir = fs::temp_directory_path() / ("vx_mainmenu_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "languages");
        const fs::path content = VOLANTRIX_CONTENT_DIR;
        // These folders are only read, so links are enough, and remove_all later deletes the links
        // and not their targets. The languages folder is a real one because tests add and delete
        // files in it.
        for (const char* folder : {"pics", "help", "sounds", "fonts"})
            fs::create_directory_symlink(content / folder, dir / folder);
        fs::copy_file(content / "languages" / "English.lng", dir / "languages" / "English.lng");
        fs::copy_file(content / "languages" / "English.tga", dir / "languages" / "English.tga");
        // The first entry is text 0, so the loop starts at 1 and text(n) reads "Deutsch n" for
        // every later number.
        std::string texts = "\"Volantrix\"";
        for (int n = 1; n < MAX_LANGUAGE_TEXTS; ++n)
            texts += " \"Deutsch " + std::to_string(n) + "\"";
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the languages are listed and loaded.
        std::ofstream(dir / "languages" / "Deutsch.lng") << texts;
        installDir = dir.string();
        ASSERT_TRUE(listLanguages());
        // The order matters: flag 0 is Deutsch and flag 1 is English in the tests below, and
        // languageIndex follows the same numbers.
        ASSERT_EQ(languageNames, (std::vector<std::string>{"Deutsch", "English"}));
        settings.general.language = "English";
        chooseLanguage(settings);
        ASSERT_TRUE(loadLanguage("English"));
        // With firstUse set, the one-pilot button would show a notice before the flight; only the
        // test of that notice turns it on again.
        settings.general.firstUse = false;
    }
    void TearDown() override
    {
        // The install folder goes back first, since listing and loading then read the build's
        // content; only after that can the temporary folder be deleted.
        installDir = VOLANTRIX_CONTENT_DIR;
        listLanguages();
        loadLanguage("English");
        fs::remove_all(dir);
        PageTest::TearDown();
    }
    fs::path dir;
};

TEST_F(MainMenuTest, ButtonsSitOnTheCircleOfTheTable)
{
    // Corners in button order, not in order round the circle. They lie about 0.25 from (0.45,
    // 0.45): for button 0 the offsets are 0.0957 and 0.2310, and the root of their squares' sum is
    // 0.25.
    const float table[MAIN_BUTTON_COUNT][2] = {
        {0.3543f, 0.2190f}, {0.5457f, 0.2190f}, {0.2190f, 0.5457f}, {0.6810f, 0.3543f},
        {0.2190f, 0.3543f}, {0.3543f, 0.6810f}, {0.6810f, 0.5457f}, {0.5457f, 0.6810f},
    };
    MainMenuScreen page;
    ASSERT_EQ(page.load(), 0);
    for (int k = 0; k < MAIN_BUTTON_COUNT; ++k) {
        float x, y;
        MainMenuScreen::buttonCorner(k, x, y);
        // The table has four decimals, so half a unit of the last one is the allowed error; the
        // loaded button must then match buttonCorner to float precision.
        EXPECT_NEAR(x, table[k][0], 5e-5f) << k;
        EXPECT_NEAR(y, table[k][1], 5e-5f) << k;
        EXPECT_FLOAT_EQ(page.button(k)->elementX(), x) << k;
        EXPECT_FLOAT_EQ(page.button(k)->elementY(), y) << k;
        EXPECT_FLOAT_EQ(page.button(k)->elementWidth(), 0.1f);
        EXPECT_FLOAT_EQ(page.button(k)->elementHeight(), 0.12f);
    }
}

TEST_F(MainMenuTest, HoverTextsNameButtonsAndLanguages)
{
    MainMenuScreen page;
    ASSERT_EQ(page.load(), 0);
    for (int k = 0; k < MAIN_BUTTON_COUNT; ++k) {
        // A disabled button shows no hover text, so only the buttons that can act are compared.
        if (!page.button(k)->isEnabled())
            continue;
        mouseOver(*page.button(k));
        tick(page, 16);
        page.render();
        ASSERT_NE(page.helpLabel()->caption(), nullptr) << k;
        // Button numbers start at 0 but their texts at 1, so button 0 shows text 1.
        EXPECT_STREQ(page.helpLabel()->caption(), text(k + 1)) << k;
    }
    mouseOver(*page.flag(0));
    tick(page, 16);
    page.render();
    EXPECT_STREQ(page.helpLabel()->caption(), "Deutsch");
}

// The sum of the colour channels over an element's place in the back buffer.
uint64_t brightnessOver(const std::vector<uint32_t>& pixels, const ScreenElement& e)
{
    // Fractions are cut to whole pixels and the far edges are exclusive: a button at x 0.3543 and
    // 0.1 wide covers columns 283 to 362 of 800. Nothing is clipped, so the element must lie
    // wholly on screen.
    const int x0 = int(e.elementX() * SHARED_WIDTH), y0 = int(e.elementY() * SHARED_HEIGHT);
    const int x1 = int((e.elementX() + e.elementWidth()) * SHARED_WIDTH);
    const int y1 = int((e.elementY() + e.elementHeight()) * SHARED_HEIGHT);
    uint64_t sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint32_t p = pixels[size_t(y) * SHARED_WIDTH + size_t(x)];
            // The shift binds tighter than the mask, so each term is one channel from 0 to 255;
            // the top byte is left out.
            sum += (p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF);
        }
    return sum;
}

TEST_F(MainMenuTest, ButtonsOfFeaturesThatAreNotThereAreGreyedAndInert)
{
    std::vector<std::string> log;
    // The flight exists here, so a click that wrongly started it would leave an entry in the log.
    menuPages.singlePilotFlight = [&] { return std::make_unique<RecordingFlight>(log); };
    MainMenuScreen page;
    ASSERT_EQ(page.load(), 0);
    for (int k : {BUTTON_TWO_PILOTS, BUTTON_WHITE_KNIGHT, BUTTON_TUTORIAL}) {
        SCOPED_TRACE(k);
        Button& b = *page.button(k);
        EXPECT_FALSE(b.isEnabled());
        auto drawn = [&] {
            tick(page, 16);
            page.render();
            return brightnessOver(readBackBuffer(*graphics), b);
        };
        // A point outside the window, so that no button is under the mouse and the first picture
        // is free of any highlight.
        input->setMousePosition(-100, -100);
        const uint64_t away = drawn();
        mouseOver(b);
        const uint64_t over = drawn();
        EXPECT_EQ(over, away) << "no highlight under the mouse";
        EXPECT_EQ(page.helpLabel()->caption(), nullptr) << "no hover text";
        clickOn(page, b);
        EXPECT_FALSE(page.done);
        // The same button able to act is drawn brighter: this one is greyed.
        input->setMousePosition(-100, -100);
        b.setEnabled(true);
        const uint64_t acting = drawn();
        b.setEnabled(false);
        // The acting button must be more than a fifth brighter: a greyed sum of 1000 needs over
        // 1200. The mouse is away in both pictures, so only the enabled state differs.
        EXPECT_LT(away * 6 / 5, acting);
    }
    EXPECT_TRUE(log.empty()) << "nothing was started";
}

TEST_F(MainMenuTest, AFlagClickLoadsThatLanguageAndStoresIt)
{
    MainMenuScreen page;
    ASSERT_EQ(page.load(), 0);
    ASSERT_EQ(page.flagCount(), 2);
    // Kept as a string of its own, because text(1) answers with other words once the click has
    // loaded Deutsch.
    const std::string englishOne = text(1);
    clickOn(page, *page.flag(0));
    EXPECT_EQ(settings.general.language, "Deutsch");
    EXPECT_EQ(settings.general.languageIndex, 0);
    EXPECT_STREQ(text(1), "Deutsch 1");
    mouseOver(*page.button(BUTTON_ONE_PILOT));
    tick(page, 16);
    page.render();
    EXPECT_STREQ(page.helpLabel()->caption(), "Deutsch 1") << "hover texts follow from the next frame";

    clickOn(page, *page.flag(1));
    EXPECT_EQ(settings.general.language, "English");
    EXPECT_EQ(text(1), englishOne);
    EXPECT_FALSE(page.done);
}

TEST_F(MainMenuTest, ALanguageThatCannotBeReadKeepsTextsAndSetting)
{
    MainMenuScreen page;
    ASSERT_EQ(page.load(), 0);
    // Deleted after the page has loaded, so the flag is still there to click and only the reading
    // of the file fails.
    fs::remove(dir / "languages" / "Deutsch.lng");
    const std::string englishOne = text(1);
    clickOn(page, *page.flag(0));
    EXPECT_EQ(settings.general.language, "English");
    EXPECT_EQ(settings.general.languageIndex, 1);
    EXPECT_EQ(text(1), englishOne);
}

TEST_F(MainMenuTest, FlagsWrapIntoRowsThatStayOnScreen)
{
    // The list is filled by hand with names that have no files in the folder; the page must still
    // make one flag for each.
    languageNames.clear();
    for (int i = 0; i < 16; ++i)
        languageNames.push_back("Language" + std::to_string(i));
    MainMenuScreen page;
    ASSERT_EQ(page.load(), 0);
    ASSERT_EQ(page.flagCount(), 16);
    for (int i = 0; i < 16; ++i) {
        const Button& f = *page.flag(i);
        EXPECT_LE(f.elementX() + f.elementWidth(), 1.0f) << i;
        EXPECT_GE(f.elementY(), 0.0f) << i;
        // Columns start at 0.75 and step by 0.035. With flags 0.03 wide a row can hold seven at
        // most: the seventh ends at 0.99, an eighth would end at 1.025.
        EXPECT_FLOAT_EQ(f.elementX(), 0.75f + float(i % FLAGS_PER_ROW) * 0.035f) << i;
        for (int j = 0; j < i; ++j) {
            const Button& g = *page.flag(j);
            // Two rectangles are apart when one lies fully to one side of the other; edges that
            // just touch count as apart. Each pair is tested once, as j stays below i.
            const bool apart = f.elementX() >= g.elementX() + g.elementWidth() ||
                               g.elementX() >= f.elementX() + f.elementWidth() ||
                               f.elementY() >= g.elementY() + g.elementHeight() ||
                               g.elementY() >= f.elementY() + f.elementHeight();
            EXPECT_TRUE(apart) << i << " overlaps " << j;
        }
    }
    EXPECT_FLOAT_EQ(page.flag(0)->elementY(), 0.93f);
}

TEST_F(MainMenuTest, TheCurrentFlagIsFramedInGreen)
{
    MainMenuScreen page;
    ASSERT_EQ(page.load(), 0);
    page.render();
    // English is flag 1: x = 0.785 * 800 + 0.5, y = 0.93 * 600 + 0.5, 0.03 * 800 + 1.5 wide, 0.025 * 600 + 1.5 high.
    const int x = int(0.785f * 800 + 0.5f), y = int(0.93f * 600 + 0.5f), w = int(0.03f * 800 + 1.5f),
              h = int(0.025f * 600 + 1.5f);
    // Fixes the worked-out numbers, so that a change of rounding shows up here and not as a
    // puzzling colour failure below.
    ASSERT_EQ(x, 628);
    ASSERT_EQ(y, 558);
    ASSERT_EQ(w, 25);
    ASSERT_EQ(h, 16);
    const std::vector<uint32_t> pixels = readBackBuffer(*graphics);
    auto at = [&](int px, int py) { return pixels[size_t(py) * SHARED_WIDTH + size_t(px)] & 0xFFFFFF; };
    // The four corners and a point on the top edge. The frame includes its last column and row,
    // 628 + 25 - 1 = 652 and 558 + 16 - 1 = 573.
    for (auto [px, py] : {std::pair{x, y}, {x + w - 1, y}, {x, y + h - 1}, {x + w - 1, y + h - 1}, {x + 12, y}})
        EXPECT_EQ(at(px, py), 0x00FF00u) << px << "," << py;
    EXPECT_NE(at(x - 1, y - 1), 0x00FF00u);
    // The other flag has no frame.
    const int other = int(0.75f * 800 + 0.5f);
    EXPECT_NE(at(other, y), 0x00FF00u);
}

TEST_F(MainMenuTest, WithoutLanguagesThereAreNoFlagsAndNoFrame)
{
    languageNames.clear();
    // No current language goes with the empty list, so drawing the frame must not look up a flag;
    // the render at the end only has to get through.
    settings.general.languageIndex = -1;
    MainMenuScreen page;
    ASSERT_EQ(page.load(), 0);
    EXPECT_EQ(page.flagCount(), 0);
    page.render();
}

TEST_F(MainMenuTest, OnePilotStartsTheFlightWithTheMenuUnloaded)
{
    std::vector<std::string> log;
    MainMenuScreen* menu = nullptr;
    // The factory runs during the click, and button(0) is null only while the menu is unloaded, so
    // the logged word tells the state at that moment.
    menuPages.singlePilotFlight = [&] {
        log.push_back(menu->button(0) ? "flight with menu loaded" : "flight");
        return std::make_unique<RecordingFlight>(log);
    };
    MainMenuScreen page;
    // Must be set before the click, because the factory reads the pointer when it is called.
    menu = &page;
    ASSERT_EQ(page.load(), 0);
    clickOn(page, *page.button(BUTTON_ONE_PILOT));
    EXPECT_EQ(log, (std::vector<std::string>{"flight", "flight frame"}));
    EXPECT_NE(page.button(0), nullptr) << "loaded again";
    EXPECT_FALSE(page.done);
}

TEST_F(MainMenuTest, FirstUseShowsTheNoticeOnceBeforeTheFlight)
{
    settings.general.firstUse = true;
    int flights = 0;
    std::vector<std::string> log;
    menuPages.singlePilotFlight = [&] {
        ++flights;
        return std::make_unique<RecordingFlight>(log);
    };
    // The notice ends on Return in its second frame.
    frames.script = [this](int frame) {
        // Return is down for this one frame only, so it is not still held when the flight takes
        // over.
        if (frame == 1)
            press(SDL_SCANCODE_RETURN);
        else
            release(SDL_SCANCODE_RETURN);
    };
    MainMenuScreen page;
    ASSERT_EQ(page.load(), 0);
    clickOn(page, *page.button(BUTTON_ONE_PILOT));
    // Two frames of notice and one of flight make 3; the second click adds just the flight's
    // frame, which makes 4.
    EXPECT_EQ(frames.presents, 3) << "the notice ran two frames, then the flight one";
    EXPECT_FALSE(settings.general.firstUse);
    EXPECT_EQ(flights, 1);
    settle();
    clickOn(page, *page.button(BUTTON_ONE_PILOT));
    EXPECT_EQ(frames.presents, 4) << "no second notice";
    EXPECT_EQ(flights, 2);
}

TEST_F(MainMenuTest, WithoutAFlightScreenOnePilotOnlyClicks)
{
    // No factory is set in this test, so the click has no flight to open and must neither end the
    // menu nor present a frame.
    MainMenuScreen page;
    ASSERT_EQ(page.load(), 0);
    clickOn(page, *page.button(BUTTON_ONE_PILOT));
    EXPECT_FALSE(page.done);
    EXPECT_EQ(frames.presents, 0);
    EXPECT_FALSE(page.button(BUTTON_SPANNER)->isEnabled()) << "no graphics page yet";
}

// Pixels in which two pictures of the whole back buffer differ clearly.
int differingPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        int gap = 0;
        // Takes the largest gap of the three low bytes. A pixel counts from a gap of 25 on:
        // 0x404040 against 0x405840 differs by 24 and does not count.
        for (int shift = 0; shift < 24; shift += 8)
            gap = std::max(gap, std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)));
        n += gap > 24 ? 1 : 0;
    }
    return n;
}

// The spanner and credits buttons show their pages until Escape or Return
// ends them, then the menu is back as it was.
TEST_F(MainMenuTest, SpannerAndCreditsShowTheirPagesAndComeBack)
{
    menuPages.graphics = [](bool withThumbs) { return std::make_unique<GraphicsScreen>(withThumbs); };
    struct Case {
        int button;
        SDL_Scancode close;
    };
    for (const Case c : {Case{BUTTON_SPANNER, SDL_SCANCODE_ESCAPE}, Case{BUTTON_CREDITS, SDL_SCANCODE_RETURN}}) {
        MainMenuScreen page;
        ASSERT_EQ(page.load(), 0);
        ASSERT_TRUE(page.button(c.button)->isEnabled()) << c.button;
        page.render();
        const std::vector<uint32_t> menu = readBackBuffer(*graphics);
        std::vector<uint32_t> shown;
        frames.presents = 0;
        frames.script = [&](int frame) {
            // The opened page runs its own frame loop inside the click, so the script has to move
            // the time forward.
            scriptedNow += 50;
            // The picture is taken before the closing key goes down in the next frame, while the
            // page is certainly still open.
            if (frame == 2)
                shown = readBackBuffer(*graphics);
            if (frame == 3)
                press(c.close);
            if (frame == 4)
                release(c.close);
        };
        clickOn(page, *page.button(c.button));
        // The script refers to variables of this loop pass, so it must be gone before they are.
        frames.script = nullptr;
        EXPECT_GE(frames.presents, 3) << c.button;
        ASSERT_FALSE(shown.empty()) << c.button;
        // At 800 by 600 this asks for more than 48000 changed pixels, while the check after the
        // return allows fewer than 12000.
        EXPECT_GT(differingPixels(shown, menu), SHARED_WIDTH * SHARED_HEIGHT / 10) << "another page was shown " << c.button;
        EXPECT_FALSE(page.done) << c.button;
        ASSERT_NE(page.button(c.button), nullptr) << "the menu loaded again";
        settle();
        page.render();
        // Back as before but for the hover text of the button under the mouse.
        EXPECT_LT(differingPixels(readBackBuffer(*graphics), menu), SHARED_WIDTH * SHARED_HEIGHT / 40)
            << "the menu is back " << c.button;
    }
}

// The help button opens the installed help page of the menu's language.
TEST_F(MainMenuTest, HelpOpensTheLanguagesHelpPage)
{
    FakeViewer viewer;
    MainMenuScreen page;
    ASSERT_EQ(page.load(), 0);
    clickOn(page, *page.button(BUTTON_HELP));
    // The path holds the English name because the set-up loaded that language, and the linked help
    // folder makes the page reachable.
    EXPECT_EQ(viewer.opened(), installPath("help") + "/English_Help.html");
    EXPECT_FALSE(page.done);
    EXPECT_EQ(frames.presents, 0) << "no failure page";
}

TEST_F(MainMenuTest, ExitAndEscapeEndTheMenuWithResultZero)
{
    {
        // The block ends this page before the second one is made, so the Escape check starts from
        // a menu with done unset.
        MainMenuScreen page;
        ASSERT_EQ(page.load(), 0);
        clickOn(page, *page.button(BUTTON_EXIT));
        EXPECT_TRUE(page.done);
        EXPECT_EQ(page.result, 0);
    }
    MainMenuScreen page;
    ASSERT_EQ(page.load(), 0);
    press(SDL_SCANCODE_ESCAPE);
    frameInput(page);
    EXPECT_TRUE(page.done);
    EXPECT_EQ(page.result, 0);
}

} // namespace
} // namespace vx::test
