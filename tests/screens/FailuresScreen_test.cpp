/*
 * Opens the failures page on the shared device, works it with simulated clicks, drags and keys,
 * and compares pixels, captions and stored settings with what should follow. Values flow from the
 * global settings into the page when it opens, then into its working copy as widgets move, and
 * back to the settings through OK. So a test sets its starting settings before open() and takes
 * its snapshot of stored values before the clicks.
 */
#include "option_page_fixture.h"

#include "screens/FailuresScreen.h"
#include "widgets/CheckBox.h"
#include "widgets/RadioGroup.h"
#include "widgets/TextLabel.h"

#include <gtest/gtest.h>

namespace vx::test {
namespace {

using FailuresPage = OptionPageTest;

TEST_F(FailuresPage, WidgetsSitAtTheirPlaces)
{
    settings.failures.engine = 35;
    FailuresScreen page;
    open(page);
    const std::vector<uint32_t> drawn = frameOf(page);
    saveScreenshot("failures_page", drawn);
    const std::vector<uint32_t> bare = bareFrame(true);
    // Heights as fractions of the screen. Rows 1 to 6 hold sliders; rows 0, 7 and 8 hold pairs of
    // check boxes, whose tops lie 0.0125 lower, such as 0.68 + 0.0125 = 0.6925.
    const float labelY[9] = {0.2f, 0.26f, 0.35f, 0.41f, 0.47f, 0.53f, 0.59f, 0.68f, 0.74f};
    for (int i = 0; i < 9; ++i)
        EXPECT_GT(changedPixels(drawn, bare, {0.22f, labelY[i], 0.1f, 0.05f}), 10) << "label " << i;
    for (int i = 1; i <= 6; ++i) {
        EXPECT_GT(changedPixels(drawn, bare, {0.47f, labelY[i] + 0.01f, 0.15f, 0.03f}), 10) << "slider " << i;
        EXPECT_GT(changedPixels(drawn, bare, {0.62f, labelY[i], 0.1f, 0.05f}), 10) << "value " << i;
    }
    for (float y : {0.2125f, 0.6925f, 0.7525f})
        for (float x : {0.47f, 0.57f})
            EXPECT_GT(changedPixels(drawn, bare, {x, y, 0.025f, 0.025f}), 10) << x << "," << y;
    // The strip ends at x = 0.2, just short of the labels at 0.22, so the page must match the bare
    // background exactly here.
    EXPECT_EQ(changedPixels(drawn, bare, {0.05f, 0.2f, 0.15f, 0.6f}), 0) << "left of the labels";
    // Value labels count from the first slider, so index 1 is the row at labelY[2].
    EXPECT_STREQ(page.valueLabel(1)->caption(), "35 %");
    EXPECT_STREQ(page.cancelButton()->caption(), text(42));
}

TEST_F(FailuresPage, OkWritesExactlyTheChangedSettings)
{
    const auto before = storedValues(settings);
    FailuresScreen page;
    open(page);
    drag(page, *page.failureSlider(3), 0.5f);
    clickCentre(page, *page.autoRestartGroup()->memberAt(0));
    clickCentre(page, *page.okButton());
    EXPECT_TRUE(page.done);
    EXPECT_EQ(page.result, 0);
    EXPECT_EQ(changedValues(before, storedValues(settings)),
              (std::map<std::string, std::string>{{"Failures/Servo", "50"}, {"Failures/Auto Restarts", "0"}}));
}

TEST_F(FailuresPage, CancelAndEscapeWriteNothing)
{
    for (bool escape : {false, true}) {
        settings = Settings();
        const auto before = storedValues(settings);
        FailuresScreen page;
        open(page);
        for (int i = 0; i < FAILURE_SLIDER_COUNT; ++i)
            drag(page, *page.failureSlider(i), 0.8f);
        clickCentre(page, *page.indestructibleGroup()->memberAt(1));
        // Shows that the edits reached the working copy; without this, unchanged settings at the
        // end would prove nothing.
        EXPECT_EQ(page.working().gear, 80);
        EXPECT_TRUE(page.working().indestructable);
        if (escape) {
            escapeIn(page);
        } else {
            clickCentre(page, *page.cancelButton());
        }
        EXPECT_TRUE(page.done);
        EXPECT_EQ(changedValues(before, storedValues(settings)), (std::map<std::string, std::string>{})) << escape;
    }
    FailuresScreen page;
    EXPECT_EQ(escapeFromRun(page), RESULT_RETURN);
}

TEST_F(FailuresPage, AnEmptyTankOpensAtOnePercentAndIsStoredSo)
{
    // Both values lie outside the slider's range: 0 opens as 1 and 140 is stored as 100, though no
    // widget is touched before OK.
    settings.failures.fuelTank = 0;
    settings.failures.airframe = 140;
    FailuresScreen page;
    open(page);
    EXPECT_EQ(page.failureSlider(0)->sliderValue(), 1);
    EXPECT_STREQ(page.valueLabel(0)->caption(), "1 %");
    clickCentre(page, *page.okButton());
    EXPECT_EQ(settings.failures.fuelTank, 1);
    EXPECT_EQ(settings.failures.airframe, 100);
}

TEST_F(FailuresPage, UnlimitedFuelLocksAndGreysTheTankSliderWhoseValueIsStillStored)
{
    settings.failures.fuelTank = 70;
    FailuresScreen page;
    open(page);
    const Fractions tank{0.47f, 0.27f, 0.15f, 0.03f};
    const std::vector<uint32_t> limited = frameOf(page);
    clickCentre(page, *page.unlimitedFuelGroup()->memberAt(1));
    EXPECT_FALSE(page.failureSlider(0)->isEnabled());
    // A live slider would take 10 from this drag; the locked one keeps 70.
    drag(page, *page.failureSlider(0), 0.1f);
    EXPECT_EQ(page.working().fuelTank, 70);
    const std::vector<uint32_t> unlimited = frameOf(page);
    saveScreenshot("failures_page_unlimited", unlimited);
    EXPECT_LT(brightness(unlimited, tank), brightness(limited, tank));
    EXPECT_EQ(page.valueLabel(0)->textColour(), 0xFF444444u);
    EXPECT_TRUE(page.failureSlider(1)->isEnabled());
    clickCentre(page, *page.okButton());
    EXPECT_TRUE(settings.failures.unlimitedFuel);
    EXPECT_EQ(settings.failures.fuelTank, 70);
}

} // namespace
} // namespace vx::test
