/*
 * Checks the sound page through what it draws, what it stores and what is heard. The page edits
 * working copies of the two volumes and the on/off choice, and OK alone carries them into the
 * global settings. The tests compare a frame with a bare one, or a snapshot of the stored values
 * from before with one from after. For the click sound a second fixture puts a loopback device in
 * place of the global one and measures the level of its mix.
 */
#include "option_page_fixture.h"

#include "host/LoopbackMixer.h"
#include "platform/LoopbackSound.h"
#include "platform/SoundBuffer.h"
#include "platform/SoundDevice.h"
#include "screens/SoundScreen.h"
#include "shell/Startup.h"
#include "widgets/CheckBox.h"
#include "widgets/RadioGroup.h"
#include "widgets/TextLabel.h"

#include <gtest/gtest.h>

namespace vx::test {
namespace {

using SoundPage = OptionPageTest;

TEST_F(SoundPage, WidgetsSitAtTheirPlaces)
{
    // One volume differs from the default of 100, so the two value captions cannot be mistaken for
    // each other.
    settings.sound.engineFxVolume = 30;
    SoundScreen page;
    open(page);
    const std::vector<uint32_t> drawn = frameOf(page);
    saveScreenshot("sound_page", drawn);
    const std::vector<uint32_t> bare = bareFrame(true);
    const struct {
        const char* what;
        Fractions at;
    } widgets[] = {
        {"sound label, right aligned", {0.3f, 0.415f, 0.1f, 0.05f}},
        {"engine label", {0.3f, 0.465f, 0.1f, 0.05f}},
        {"effects label", {0.3f, 0.515f, 0.1f, 0.05f}},
        {"off box", {0.45f, 0.43f, 0.025f, 0.025f}},
        {"on box", {0.55f, 0.43f, 0.025f, 0.025f}},
        {"engine slider", {0.45f, 0.475f, 0.12f, 0.03f}},
        {"effects slider", {0.45f, 0.525f, 0.12f, 0.03f}},
        {"engine value", {0.57f, 0.465f, 0.1f, 0.05f}},
        {"effects value", {0.57f, 0.515f, 0.1f, 0.05f}},
    };
    // A widget counts as present when more than 10 pixels inside its rectangle differ from the
    // bare frame. That tolerates small changes of font or picture but not a missing or displaced
    // widget.
    for (const auto& w : widgets)
        EXPECT_GT(changedPixels(drawn, bare, w.at), 10) << w.what;
    // Left of the right-aligned labels and below the last row nothing is drawn.
    EXPECT_EQ(changedPixels(drawn, bare, {0.2f, 0.415f, 0.04f, 0.15f}), 0);
    EXPECT_EQ(changedPixels(drawn, bare, {0.2f, 0.6f, 0.6f, 0.2f}), 0);
    EXPECT_STREQ(page.valueLabel(0)->caption(), "30 %");
    EXPECT_STREQ(page.valueLabel(1)->caption(), "100 %");
}

// Only the differences between the two snapshots are compared, so an extra setting written by OK
// fails the test just as a missing one does. Dragging to a quarter of the slider gives 25.
TEST_F(SoundPage, OkWritesExactlyTheChangedSettings)
{
    const auto before = storedValues(settings);
    SoundScreen page;
    open(page);
    drag(page, *page.engineVolumeSlider(), 0.25f);
    EXPECT_EQ(page.workingEngineVolume(), 25);
    EXPECT_EQ(settings.sound.engineFxVolume, 100) << "nothing is written before OK";
    clickCentre(page, *page.okButton());
    EXPECT_TRUE(page.done);
    EXPECT_EQ(page.result, 0);
    EXPECT_EQ(changedValues(before, storedValues(settings)),
              (std::map<std::string, std::string>{{"Sound/Engine FX Volume", "25"}}));
}

TEST_F(SoundPage, CancelAndEscapeWriteNothing)
{
    for (bool escape : {false, true}) {
        settings = Settings();
        const auto before = storedValues(settings);
        SoundScreen page;
        open(page);
        // Both a slider and the off box are changed first and the working values checked, so that
        // there really is something for Cancel or Escape to discard.
        drag(page, *page.effectsVolumeSlider(), 0.0f);
        clickCentre(page, *page.soundGroup()->memberAt(0));
        EXPECT_EQ(page.workingEffectsVolume(), 0);
        EXPECT_FALSE(page.workingSound());
        if (escape) {
            escapeIn(page);
        } else {
            clickCentre(page, *page.cancelButton());
        }
        EXPECT_TRUE(page.done) << escape;
        EXPECT_EQ(changedValues(before, storedValues(settings)), (std::map<std::string, std::string>{})) << escape;
    }
}

// Here the page runs its own loop, and Escape must give RESULT_RETURN as well as leave the
// settings alone.
TEST_F(SoundPage, EscapeFromThePauseMenuReturnsToTheFlight)
{
    const auto before = storedValues(settings);
    SoundScreen page;
    EXPECT_EQ(escapeFromRun(page), RESULT_RETURN);
    EXPECT_EQ(changedValues(before, storedValues(settings)), (std::map<std::string, std::string>{}));
}

// Switching sound off only locks the sliders; it does not zero them. Both volumes are stored as
// they were, so they are still there when sound is switched on again.
TEST_F(SoundPage, SoundOffGreysAndLocksBothSlidersWhoseValuesAreStillStored)
{
    settings.sound.engineFxVolume = 40;
    settings.sound.soundFxVolume = 60;
    SoundScreen page;
    open(page);
    const std::vector<uint32_t> on = frameOf(page);
    clickCentre(page, *page.soundGroup()->memberAt(0));
    EXPECT_FALSE(page.engineVolumeSlider()->isEnabled());
    EXPECT_FALSE(page.effectsVolumeSlider()->isEnabled());
    // The drag goes to the far end, so a slider that was only drawn grey but still moved would
    // give 100 instead of 40.
    drag(page, *page.engineVolumeSlider(), 1.0f);
    EXPECT_EQ(page.workingEngineVolume(), 40) << "a locked slider does not move";
    const std::vector<uint32_t> off = frameOf(page);
    saveScreenshot("sound_page_off", off);
    for (Fractions slider : {Fractions{0.45f, 0.475f, 0.12f, 0.03f}, Fractions{0.45f, 0.525f, 0.12f, 0.03f}})
        EXPECT_LT(brightness(off, slider), brightness(on, slider)) << "drawn grey";
    EXPECT_EQ(page.valueLabel(0)->textColour(), 0xFF444444u);
    EXPECT_EQ(page.valueLabel(0)->shadowColour(), 0u);
    clickCentre(page, *page.okButton());
    EXPECT_FALSE(settings.sound.enabled);
    EXPECT_EQ(settings.sound.engineFxVolume, 40);
    EXPECT_EQ(settings.sound.soundFxVolume, 60);
}

TEST_F(SoundPage, StoredVolumesOutsideTheRangeOpenClamped)
{
    settings.sound.engineFxVolume = 250;
    settings.sound.soundFxVolume = -7;
    SoundScreen page;
    open(page);
    EXPECT_EQ(page.engineVolumeSlider()->sliderValue(), 100);
    EXPECT_EQ(page.effectsVolumeSlider()->sliderValue(), 0);
    // No slider is touched, yet OK stores what the page shows: 250 becomes 100 and -7 becomes 0.
    clickCentre(page, *page.okButton());
    EXPECT_EQ(settings.sound.engineFxVolume, 100);
    EXPECT_EQ(settings.sound.soundFxVolume, 0);
}

// The click on OK is heard at the new effects volume, and not at all with sound now off.
class SoundPageClick : public SoundPage {
protected:
    void SetUp() override
    {
        SoundPage::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // looked for here before the page's surroundings are used.
        if (HasFatalFailure())
            return;
        VX_REQUIRE_LOOPBACK_SOUND(device);
        savedDevice = soundDevice;
        soundDevice = &device;
        // The wave is named without a folder, so the sounds folder has to be current while it is
        // loaded.
        ScopedDirectory sounds(installPath("sounds"));
        ASSERT_TRUE(sounds.ok());
        click = std::make_unique<SoundBuffer>();
        ASSERT_EQ(click->loadWave("button.wav", &device), 0);
        click->setVolume(100);
        // The global pointer only borrows the buffer; the fixture's click owns it.
        clickSound = click.get();
    }
    void TearDown() override
    {
        // The global pointer is cleared before the buffer is freed, so nothing can play a sound
        // that is gone.
        clickSound = nullptr;
        click.reset();
        // SetUp may have stopped before it replaced the device. Then savedDevice is null and the
        // global is not this fixture's device, and it must be left as it is.
        if (savedDevice || soundDevice == &device)
            soundDevice = savedDevice;
        SoundPage::TearDown();
    }
    // The level of the next 50 ms of the mix.
    double heard() { return mixLevels(*device.audioDevice(), 2205).both(); }

    SoundDevice device{nullptr};
    SoundDevice* savedDevice = nullptr;
    std::unique_ptr<SoundBuffer> click;
};

// Separates a click that is started but silent from one that is not started at all: with volume 0
// the buffer plays and nothing is heard, with sound off it does not play. The click on OK must
// already use the new values, not those from before the page opened.
TEST_F(SoundPageClick, OkPlaysTheClickAtTheNewVolume)
{
    const struct {
        bool soundOn;
        float effects; // where the effects slider is dragged to
        bool playing;
        bool audible;
    } cases[] = {{true, 1.0f, true, true}, {true, 0.0f, true, false}, {false, 1.0f, false, false}};
    for (const auto& c : cases) {
        settings = Settings();
        SoundScreen page;
        open(page);
        if (!c.soundOn)
            clickCentre(page, *page.soundGroup()->memberAt(0));
        drag(page, *page.effectsVolumeSlider(), c.effects);
        // Silence before OK: the clicks of the page's own controls have died away.
        click->stopPlaying();
        // The result is not needed; the call only runs the mix on by 100 ms so that the tail of an
        // earlier sound does not count in the measurement.
        mixLevels(*device.audioDevice(), 4410);
        clickCentre(page, *page.okButton());
        EXPECT_EQ(click->isPlaying(), c.playing) << c.soundOn << " " << c.effects;
        const double level = heard();
        if (c.audible)
            EXPECT_GT(level, 0.01) << c.effects;
        else
            EXPECT_LT(level, 1e-4) << c.soundOn << " " << c.effects;
    }
}

TEST_F(SoundPageClick, CancelKeepsTheClickVolume)
{
    settings.sound.soundFxVolume = 100;
    SoundScreen page;
    open(page);
    drag(page, *page.effectsVolumeSlider(), 0.0f);
    clickCentre(page, *page.cancelButton());
    EXPECT_EQ(settings.sound.soundFxVolume, 100);
    // Cancel itself may have started the click, so it is stopped and mixed away first. The level
    // measured below then comes only from the explicit playback.
    click->stopPlaying();
    mixLevels(*device.audioDevice(), 4410);
    playClickSound(clickSound);
    EXPECT_GT(heard(), 0.01) << "the click is still at full volume";
}

} // namespace
} // namespace vx::test
