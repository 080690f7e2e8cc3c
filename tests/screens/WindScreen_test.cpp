/*
 * Checks the wind page: its eight sliders and captions, the preview with arrow and ground, and
 * what reaches the stored settings. The page works on a clamped copy of the wind settings, which
 * drives captions and preview at once and is written back by OK alone. Most checks compare a drawn
 * frame with another frame, or the stored values before and after. One test runs the page inside
 * the pause menu with scripted mouse input, and another runs it from an installation without the
 * meshes.
 */
#include "option_page_fixture.h"

#include "host/math/Matrix.h"
#include "screens/PauseMenuScreen.h"
#include "screens/WindScreen.h"
#include "widgets/TextLabel.h"

#include <gtest/gtest.h>

namespace vx::test {
namespace {

using WindPage = OptionPageTest;

// Drops the top byte, so a pixel can be compared with a plain colour.
uint32_t rgb(const std::vector<uint32_t>& pixels, int x, int y) { return pixels[size_t(y) * SHARED_WIDTH + size_t(x)] & 0xFFFFFF; }

TEST_F(WindPage, WidgetsAndThePreviewSitAtTheirPlaces)
{
    WindScreen page;
    open(page);
    ASSERT_NE(page.arrowMesh(), nullptr) << "the shipped arrow";
    ASSERT_NE(page.terrainMesh(), nullptr) << "the shipped ground";
    const std::vector<uint32_t> drawn = frameOf(page);
    saveScreenshot("wind_page", drawn);
    const std::vector<uint32_t> bare = bareFrame(true);
    EXPECT_GT(changedPixels(drawn, bare, {0.05f, 0.2f, 0.1f, 0.05f}), 10) << "heading";
    // Rows are 0.06 apart from 0.25 down, the last at 0.67. The sliders are lower than the labels
    // and start 0.01 below the top of their row.
    for (int i = 0; i < 8; ++i) {
        const float y = 0.25f + 0.06f * float(i);
        EXPECT_GT(changedPixels(drawn, bare, {0.075f, y, 0.1f, 0.05f}), 10) << "label " << i;
        EXPECT_GT(changedPixels(drawn, bare, {0.28f, y + 0.01f, 0.15f, 0.03f}), 10) << "slider " << i;
        EXPECT_GT(changedPixels(drawn, bare, {0.45f, y, 0.2f, 0.05f}), 10) << "value " << i;
    }
    // The preview's three outlines around (496, 150) 280 x 210, and something drawn inside. The
    // scene's viewport starts a pixel in from the left and ends a pixel short on the right, but
    // takes the inner outline's bottom row, where the ground covers it.
    const struct {
        int x, y, w, h;
        uint32_t colour;
        bool bottomShows;
    } outlines[] = {{494, 148, 284, 214, 0xBEBEBE, true}, {495, 149, 282, 212, 0xDCDCDC, true},
                    {496, 150, 280, 210, 0xFFFFFF, false}};
    // The outlines are nested one pixel apart. The right and bottom edges are the last pixels
    // inside, so the inner one ends at x 496 + 280 - 1 = 775 and y 150 + 210 - 1 = 359.
    for (const auto& o : outlines) {
        const int right = o.x + o.w - 1, bottom = o.y + o.h - 1;
        for (auto [x, y] : {std::pair{o.x + o.w / 2, o.y}, {o.x, o.y + o.h / 2}, {right, o.y + o.h / 3}})
            EXPECT_EQ(rgb(drawn, x, y), o.colour) << x << "," << y;
        // Compares two truths: the two outer outlines must show at the bottom, and the inner one
        // must be covered there.
        EXPECT_EQ(rgb(drawn, o.x + o.w / 2, bottom) == o.colour, o.bottomShows) << o.colour;
    }
    EXPECT_GT(changedPixels(drawn, bare, {0.63f, 0.26f, 0.33f, 0.33f}), 5000) << "arrow and ground";
    EXPECT_EQ(changedPixels(drawn, bare, {0.7f, 0.62f, 0.25f, 0.2f}), 0) << "below the preview";
}

TEST_F(WindPage, CaptionsGiveTheValuesInWordsAndUnits)
{
    WindSettings& w = settings.wind;
    w.strength = 12;
    w.direction = 270;
    w.variability = 40;
    w.falloff = 150;
    w.pressure = 1013;
    w.thermalStrength = 1.0f;
    WindScreen page;
    open(page);
    // The captions at index 3 and 4 come from settings this test leaves at their defaults, 50 and
    // 20. The unit words come from the language texts, so they are looked up rather than spelled
    // out.
    const std::string expected[8] = {"12 mph", std::string("270 ") + text(74), "40 %", "50 %", "20 %",
                                     std::string("150 ") + text(75), std::string("1013 ") + text(76), "1.0"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(std::string(page.valueLabel(i)->caption()), expected[i]) << i;
    // The thermal slider counts in tenths, so a strength of 1.0 is position 10.
    EXPECT_EQ(page.windSlider(WIND_THERMAL_SLIDER)->sliderValue(), 10);
}

// The far end of the slider is position 15, shown as "1.5" and stored as 1.5.
TEST_F(WindPage, ThermalStrengthMovesInTenths)
{
    settings.wind.thermalStrength = 1.0f;
    WindScreen page;
    open(page);
    drag(page, *page.windSlider(WIND_THERMAL_SLIDER), 1.0f);
    EXPECT_EQ(page.windSlider(WIND_THERMAL_SLIDER)->sliderValue(), 15);
    EXPECT_STREQ(page.valueLabel(WIND_THERMAL_SLIDER)->caption(), "1.5");
    clickCentre(page, *page.okButton());
    EXPECT_FLOAT_EQ(settings.wind.thermalStrength, 1.5f);
}

// Tenths are not exact in a float: 0.7f is a little below 0.7, and ten times it is about
// 6.9999999. Cutting that off would open the slider at 6 and store 0.6, although the user changed
// nothing. The value written back must also match the stored one exactly.
TEST_F(WindPage, OpeningAndOkLeaveStoredTenthsUnchanged)
{
    const struct {
        float stored;
        int slider;
    } cases[] = {{0.7f, 7}, {1.4f, 14}, {0.5f, 5}, {1.5f, 15}, {1.0f, 10}};
    for (const auto& c : cases) {
        settings = Settings();
        settings.wind.thermalStrength = c.stored;
        const auto before = storedValues(settings);
        WindScreen page;
        open(page);
        EXPECT_EQ(page.windSlider(WIND_THERMAL_SLIDER)->sliderValue(), c.slider) << c.stored;
        clickCentre(page, *page.okButton());
        EXPECT_EQ(changedValues(before, storedValues(settings)), (std::map<std::string, std::string>{})) << c.stored;
    }
}

TEST_F(WindPage, StoredValuesOutsideTheRangesOpenAndStoreClamped)
{
    // The member pointer lets one loop check several fields, with the value stored, the value the
    // page should show and the key it is stored under.
    const struct {
        int32_t WindSettings::*field;
        int32_t stored, shown;
        const char* name;
    } cases[] = {
        {&WindSettings::pressure, 650, 800, "Wind/Pressure"},   {&WindSettings::pressure, 1500, 1200, "Wind/Pressure"},
        {&WindSettings::strength, -4, 0, "Wind/Strength"},      {&WindSettings::direction, 400, 359, "Wind/Direction"},
        {&WindSettings::falloff, 5, 20, "Wind/Falloff"},        {&WindSettings::variability, 120, 99, "Wind/Variability"},
    };
    for (const auto& c : cases) {
        for (bool ok : {true, false}) {
            settings = Settings();
            settings.wind.*c.field = c.stored;
            const auto before = storedValues(settings);
            WindScreen page;
            open(page);
            EXPECT_EQ(page.working().*c.field, c.shown) << c.name;
            clickCentre(page, ok ? *page.okButton() : *page.cancelButton());
            // Opening the page clamps only its working copy. Cancel therefore leaves even an
            // out-of-range value such as 650 as it was, while OK replaces it by 800.
            EXPECT_EQ(settings.wind.*c.field, ok ? c.shown : c.stored) << c.name << " ok " << ok;
            const auto changed = changedValues(before, storedValues(settings));
            if (ok)
                EXPECT_EQ(changed, (std::map<std::string, std::string>{{c.name, std::to_string(c.shown)}}));
            else
                EXPECT_TRUE(changed.empty());
        }
    }
    settings = Settings();
    settings.wind.thermalStrength = 7.0f;
    WindScreen page;
    open(page);
    // A strength of 7.0 would be position 70, so it opens at the end of the slider, 15.
    EXPECT_EQ(page.windSlider(WIND_THERMAL_SLIDER)->sliderValue(), 15);
}

TEST_F(WindPage, OkWritesExactlyTheChangedSettingsAndCancelOrEscapeNothing)
{
    auto before = storedValues(settings);
    {
        WindScreen page;
        open(page);
        // The middle of the strength slider is 15 on a range of 0 to 30. Slider 4 is the gradient.
        drag(page, *page.windSlider(0), 0.5f);
        drag(page, *page.windSlider(4), 0.0f);
        clickCentre(page, *page.okButton());
        EXPECT_TRUE(page.done);
    }
    EXPECT_EQ(changedValues(before, storedValues(settings)),
              (std::map<std::string, std::string>{{"Wind/Strength", "15"}, {"Wind/Gradient", "0"}}));

    // The first OK changed the settings, so a new snapshot is needed. The three pages that follow
    // leave by Cancel, by Escape and by Escape from the page's own loop, and one comparison at the
    // end covers them all.
    before = storedValues(settings);
    {
        WindScreen page;
        open(page);
        drag(page, *page.windSlider(1), 1.0f);
        clickCentre(page, *page.cancelButton());
    }
    {
        WindScreen page;
        open(page);
        drag(page, *page.windSlider(2), 1.0f);
        escapeIn(page);
        EXPECT_TRUE(page.done);
    }
    WindScreen page;
    EXPECT_EQ(escapeFromRun(page), RESULT_RETURN);
    EXPECT_EQ(changedValues(before, storedValues(settings)), (std::map<std::string, std::string>{}));
}

// The scales grow in a straight line over strengths 0 to 30: across from 0.5 to 1.1 and along from
// 0.5 to 1.5. At 15 that gives 0.5 + 0.3 = 0.8 and 0.5 + 0.5 = 1.0.
TEST_F(WindPage, TheArrowGrowsWithTheStrengthAndTurnsWithTheDirection)
{
    const struct {
        int32_t strength;
        float across, along;
    } sizes[] = {{0, 0.5f, 0.5f}, {30, 1.1f, 1.5f}, {15, 0.8f, 1.0f}};
    for (const auto& s : sizes) {
        const Matrix m = WindScreen::arrowTransform(s.strength, 0);
        EXPECT_FLOAT_EQ(m.m[0][0], s.across) << s.strength;
        EXPECT_FLOAT_EQ(m.m[1][1], s.across) << s.strength;
        EXPECT_FLOAT_EQ(m.m[2][2], s.along) << s.strength;
        // The position is in the fourth row of the matrix and does not depend on the strength.
        EXPECT_FLOAT_EQ(m.m[3][0], 0.35f);
        EXPECT_FLOAT_EQ(m.m[3][1], 1.0f);
        EXPECT_FLOAT_EQ(m.m[3][2], -0.25f);
    }
    // A quarter turn: the arrow's length (z) now lies along x.
    const Matrix turned = WindScreen::arrowTransform(30, 90);
    EXPECT_NEAR(turned.m[2][0], 1.5f, 1e-5f);
    // The sine and cosine of a quarter turn are not exact in floating point, so these two checks
    // allow a small error.
    EXPECT_NEAR(turned.m[2][2], 0.0f, 1e-5f);

    // The preview follows the slider in the same frame, before OK.
    settings.wind.strength = 0;
    WindScreen page;
    open(page);
    const std::vector<uint32_t> calm = frameOf(page);
    drag(page, *page.windSlider(0), 1.0f);
    const std::vector<uint32_t> gale = frameOf(page);
    saveScreenshot("wind_page_gale", gale);
    EXPECT_GT(changedPixels(calm, gale, {0.63f, 0.26f, 0.33f, 0.33f}), 200);
    EXPECT_EQ(settings.wind.strength, 0);
}

// The wind thumb of the pause menu opens the page in its own frame loop; OK on it and Return
// on the pause menu leave the new wind in the settings.
TEST_F(WindPage, OpenedFromThePauseMenuItsOkHolds)
{
    menuPages.wind = [] { return std::make_unique<WindScreen>(); };
    PauseMenuScreen pause;
    settings.wind.strength = 3;
    // Turns fractions of the screen into the pixel position the mouse input expects.
    auto at = [&](float fx, float fy) { input->setMousePosition(int(fx * SHARED_WIDTH), int(fy * SHARED_HEIGHT)); };
    // The wind thumb has index 3 in the row; the 0.04 moves the pointer from its corner to a point
    // inside it.
    const float thumbX = THUMB_ROW_START + 3 * THUMB_STEP + 0.04f;
    const float sliderY = 0.26f + 0.015f;
    // The frame number runs on through both pages, because the wind page's loop, nested in the
    // pause menu's, draws through the same frames object. Press, move and release fall in
    // different frames so that each is seen by itself. The drag starts at the middle of the
    // strength slider, 0.355, and ends at its right end, 0.43, which is 30.
    frames.script = [&](int n) {
        scriptedNow += 50;
        switch (n) {
        case 30: at(thumbX, THUMB_Y + 0.04f); pressLeft(); break;        // the pause menu has slid in
        case 31: releaseLeft(); break;                                   // the wind page's first frame
        case 35: at(0.28f + 0.075f, sliderY); pressLeft(); break;
        case 36: at(0.28f + 0.15f, sliderY); break;
        case 37: releaseLeft(); break;
        case 40: at(0.62f, 0.8875f); pressLeft(); break;                 // OK
        case 41: releaseLeft(); break;
        case 45: at(0.4f, 0.3625f); pressLeft(); break;                  // Return on the pause menu
        case 46: releaseLeft(); break;
        // A click that misses would leave the loops running for ever, so after frame 200 the
        // script asks to quit. The check on the number of presents then tells that ending from the
        // intended one.
        default: if (n > 200) quitRequested = 1;
        }
    };
    EXPECT_EQ(pause.run(), RESULT_RETURN);
    // The script refers to locals of this test, so it is removed before they go out of scope.
    frames.script = nullptr;
    EXPECT_LT(frames.presents, 200);
    EXPECT_EQ(settings.wind.strength, 30);
}

// An installation whose pictures lack the preview's meshes.
TEST_F(WindPage, WithoutItsMeshesThePageHasNoPreview)
{
    namespace fs = std::filesystem;
    // The process number keeps test runs at the same time apart; what an earlier run with the same
    // number left is removed first.
    const fs::path dir = fs::temp_directory_path() / ("vx_wind_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "pics");
    const fs::path content = VOLANTRIX_CONTENT_DIR;
    for (const char* folder : {"languages", "fonts", "sounds"})
        fs::create_directory_symlink(content / folder, dir / folder);
    // The pictures are linked one by one rather than as a folder, so that the .x mesh files can be
    // left out.
    for (const auto& entry : fs::directory_iterator(content / "pics"))
        if (entry.path().extension() != ".x")
            fs::create_symlink(entry.path(), dir / "pics" / entry.path().filename());
    installDir = dir.string();
    {
        WindScreen page;
        open(page);
        EXPECT_EQ(page.arrowMesh(), nullptr);
        EXPECT_EQ(page.terrainMesh(), nullptr);
        const std::vector<uint32_t> drawn = frameOf(page);
        const std::vector<uint32_t> bare = bareFrame(true);
        // The rectangle is a little larger than the preview, so its outlines would be noticed too.
        EXPECT_EQ(changedPixels(drawn, bare, {0.61f, 0.24f, 0.37f, 0.37f}), 0) << "no frame and no scene";
        EXPECT_GT(changedPixels(drawn, bare, {0.28f, 0.26f, 0.15f, 0.03f}), 10) << "the sliders are there";
    }
    installDir = VOLANTRIX_CONTENT_DIR;
    // The current directory may lie inside the temporary tree, so it is moved back before the tree
    // is removed. Removing the tree deletes the links, not the shipped files they point to.
    changeDirectory(installDir);
    fs::remove_all(dir);
}

} // namespace
} // namespace vx::test
