/*
 * Loads the legend page on the fixture's device, checks its labels and icons against a table of
 * positions and the pixels of one rendered frame, and then runs whole pages to see how they end.
 * During a run, the frame script injects input and the count of presented frames shows when the
 * page stopped.
 */
#include "controller_page_fixture.h"

#include "screens/InterfaceLegendScreen.h"
#include "widgets/TextLabel.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vx::test {
namespace {

namespace fs = std::filesystem;

using InterfaceLegend = PageTest;

// Pixels of an element's rectangle whose colour leans clearly to green or to red.
int leaningPixels(const std::vector<uint32_t>& pixels, const ScreenElement& e, bool green)
{
    // The leading channel must beat both others by more than 80, so greys and weak tints count for
    // neither colour. For example, (200, 150, 100) leads green by only 50 and is not counted as
    // red.
    return pixelsIn(pixels, e, [green](uint32_t p) {
        const int r = redOf(p), g = greenOf(p), b = blueOf(p);
        return green ? (g > r + 80 && g > b + 80) : (r > g + 80 && r > b + 80);
    });
}

TEST_F(InterfaceLegend, ElevenLinesUnderTwoHeadingsWithTicksAndCrosses)
{
    InterfaceLegendScreen page;
    page.prepare();
    ASSERT_EQ(page.load(), 0);
    EXPECT_STREQ(page.titleLabel()->caption(), text(127));
    EXPECT_EQ(page.cancelButton(), nullptr);
    EXPECT_FLOAT_EQ(page.okButton()->elementX(), 0.4f);
    // Labels are looked up by caption, so the table does not depend on their order; the icon
    // number indexes legendIcon directly.
    const struct {
        int text;
        float x, y;
        int icon; // -1 none
        bool tick;
    } table[] = {
        {124, 0.1f, 0.3f, 0, true},    {128, 0.1f, 0.35f, 1, true},  {129, 0.1f, 0.4f, -1, false},
        {130, 0.13f, 0.45f, 2, true},  {133, 0.13f, 0.6f, 5, true},  {134, 0.55f, 0.3f, 6, false},
        {137, 0.55f, 0.45f, 9, false},
    };
    page.render();
    const std::vector<uint32_t> pixels = readBackBuffer(*graphics);
    for (const auto& row : table) {
        int line = -1;
        for (int i = 0; i < LEGEND_LINE_COUNT; ++i)
            if (std::string(page.legendLabel(i)->caption()) == text(row.text))
                line = i;
        ASSERT_GE(line, 0) << row.text;
        EXPECT_FLOAT_EQ(page.legendLabel(line)->elementX(), row.x) << row.text;
        EXPECT_NEAR(page.legendLabel(line)->elementY(), row.y, 1e-6f) << row.text;
        if (row.icon < 0)
            continue;
        const ScreenElement* icon = page.legendIcon(row.icon);
        // An icon's column depends only on the half of the page, not on the indent of its text.
        // Text 130 at (0.13, 0.45) has its icon at (0.065, 0.455), the same column as the text at
        // 0.1.
        EXPECT_FLOAT_EQ(icon->elementX(), row.x < 0.5f ? 0.065f : 0.515f) << row.text;
        EXPECT_NEAR(icon->elementY(), row.y + 0.005f, 1e-6f) << row.text;
        EXPECT_GT(leaningPixels(pixels, *icon, row.tick), 40) << row.text;
        // Together with the count above, this fails when a cross is drawn for a tick or the other
        // way round.
        EXPECT_EQ(leaningPixels(pixels, *icon, !row.tick), 0) << row.text;
    }
}

TEST_F(InterfaceLegend, EndsOnOkEscapeReturnOrEnter)
{
    // SDL_SCANCODE_UNKNOWN stands for the mouse click on OK here; the other values are pressed as
    // keys.
    for (SDL_Scancode key : {SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER}) {
        InterfaceLegendScreen page;
        frames.presents = 0;
        frames.script = [&](int frame) {
            if (frame != 1)
                return;
            if (key == SDL_SCANCODE_UNKNOWN) {
                mouseOver(*page.okButton());
                pressLeft();
            } else {
                press(key);
            }
        };
        page.run();
        // Input injected in frame 1 ends the page with the frame after it, hence two.
        EXPECT_EQ(frames.presents, 2) << key;
        if (key != SDL_SCANCODE_UNKNOWN)
            release(key);
        releaseLeft();
        settle();
    }
}

TEST_F(InterfaceLegend, AMissingPictureEndsThePageAtOnce)
{
    // An installation whose pictures lack the cross.
    const fs::path install = fs::temp_directory_path() / ("vx_legend_" + std::to_string(::getpid()));
    // A directory left under the same name would make create_symlink throw on the first picture
    // that is already there.
    fs::remove_all(install);
    fs::create_directories(install / "pics");
    for (const auto& entry : fs::directory_iterator(fs::path(VOLANTRIX_CONTENT_DIR) / "pics"))
        if (entry.path().filename() != "cross.tga")
            fs::create_symlink(entry.path(), install / "pics" / entry.path().filename());
    installDir = install.string();
    {
        // The inner block destroys the page while installDir still names the incomplete
        // installation; the global is put back afterwards for the tests that follow.
        InterfaceLegendScreen page;
        EXPECT_EQ(page.run(), RESULT_CANCEL);
    }
    EXPECT_EQ(frames.presents, 0);
    installDir = VOLANTRIX_CONTENT_DIR;
    fs::remove_all(install);
}

} // namespace
} // namespace vx::test
