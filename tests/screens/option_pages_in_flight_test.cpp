// The wind, sound and failures pages opened from a flight: OK hands the new
// settings to the flight's wind field, sound sources and aircraft, and the
// next flight frame runs with them.

#include "FlightFixture.h"
#include "option_page_fixture.h"
#include "ToneWave.h"

#include "aircraft/FlyingModel.h"
#include "host/LoopbackMixer.h"
#include "platform/LoopbackSound.h"
#include "platform/Sound3D.h"
#include "platform/SoundDevice.h"
#include "screens/FailuresScreen.h"
#include "screens/FlightKeys.h"
#include "screens/SoundScreen.h"
#include "screens/WindScreen.h"
#include "widgets/CheckBox.h"
#include "widgets/RadioGroup.h"
#include "world/SoundSource.h"
#include "world/WindField.h"

namespace vx::test {
namespace {

// The flight reads the shared keyboard devices and an opened page reads the mouse devices, so
// okOnPage swaps inputDevices for the time the page lives. The clock is scripted: while a page is
// open, its time moves by 20 ms per frame and never by real time.
class OptionPagesInFlight : public FlightTest {
protected:
    void SetUp() override
    {
        FlightTest::SetUp();
        // An ASSERT that fails in the base SetUp returns from that function alone, so the failure
        // has to be tested for here before going on.
        if (HasFatalFailure())
            return;
        mouse = pageInput();
        ASSERT_NE(mouse, nullptr);
        settleMouse(*mouse, sharedDevice().window->sdlWindow());
        scriptedNow = 5000;
        pageMillis = scriptedMillis;
        pagePause = scriptedPause;
    }
    void TearDown() override
    {
        // A page that failed to load leaves okOnPage early with the mouse devices still selected,
        // so they are put back here before the flight is torn down.
        inputDevices = sharedKeyboard();
        FlightTest::TearDown();
    }
    void startFlight()
    {
        flight = std::make_unique<SinglePilotFlightScreen>();
        driver = std::make_unique<FlightDriver>(*flight, 20);
        ASSERT_EQ(driver->load(), 0);
        driver->frames(3);
    }
    // The page opened from the flight; `change` acts on it with the mouse, then OK is clicked.
    template <class Page>
    void okOnPage(const std::function<void(Page&)>& change)
    {
        // Set before the page is built and loaded, so that its polls read the mouse that
        // pageActions moves.
        inputDevices = mouse;
        SDL_Window* window = sharedDevice().window->sdlWindow();
        Page page;
        // The page gets the address of the flight's own reload flag, so a request to reload is
        // visible in flight->reloadAll afterwards.
        page.setParentFlight(flight.get(), &flight->reloadAll);
        page.prepare();
        ASSERT_EQ(page.load(), 0);
        auto frame = [&] {
            page.pollInput();
            page.handleInput();
            scriptedNow += 20;
            page.update();
        };
        frame();
        // Takes fractions of the screen, as the elements report them, and turns them into pixels.
        // One button event goes with one frame, so a press and its release are seen by separate
        // polls. The function refers to locals of okOnPage and may be called only while okOnPage
        // is running, that is from `change`.
        pageActions = [&](float fx, float fy, bool down) {
            mouse->setMousePosition(int(fx * SHARED_WIDTH), int(fy * SHARED_HEIGHT));
            pushLeftTo(window, down);
            frame();
        };
        change(page);
        const Button& ok = *page.okButton();
        // The offsets move the pointer from the button's top left corner to a point inside it.
        pageActions(ok.elementX() + 0.05f, ok.elementY() + 0.03f, true);
        pageActions(ok.elementX() + 0.05f, ok.elementY() + 0.03f, false);
        EXPECT_TRUE(page.done);
        page.unload();
        inputDevices = sharedKeyboard();
    }
    // A drag along a slider from its middle to a fraction of its width.
    void dragSlider(const ScreenElement& slider, float along)
    {
        const float y = slider.elementY() + slider.elementHeight() / 2;
        pageActions(slider.elementX() + slider.elementWidth() / 2, y, true);
        // The button is still down at the second position, which makes the move a drag; the
        // release follows at the same place. An `along` of 0 ends at the left edge and 1 at the
        // right edge, while 0.5 lets go where the press began.
        pageActions(slider.elementX() + along * slider.elementWidth(), y, true);
        pageActions(slider.elementX() + along * slider.elementWidth(), y, false);
    }

    // Borrowed from pageInput, which keeps one instance for the whole test program; not deleted
    // here.
    InputDevices* mouse = nullptr;
    std::function<void(float, float, bool)> pageActions;
};

TEST_F(OptionPagesInFlight, AStrongerWindReachesTheWindFieldOfTheNextFrame)
{
    // Starting from a still field means that the strength found later can only have come from the
    // page.
    settings.wind.strength = 0;
    settings.wind.variability = settings.wind.turbulence = 0;
    startFlight();
    // Held by reference across the page and the next frame, so the test relies on the flight
    // keeping the same scene.
    WindField& field = flight->scene->windField;
    EXPECT_FLOAT_EQ(field.strength, 0.0f);
    okOnPage<WindScreen>([&](WindScreen& page) { dragSlider(*page.windSlider(0), 1.0f); });
    EXPECT_EQ(settings.wind.strength, 30);
    driver->frame();
    // A second field converts the setting of 30 in the same way, so the test need not know how a
    // setting maps to the stored strength.
    WindField expected;
    expected.setWindStrength(30.0f);
    EXPECT_FLOAT_EQ(field.strength, expected.strength);
    const Vector3 wind = field.baseWindAt(0, 20, 0);
    EXPECT_GT(std::sqrt(wind.x * wind.x + wind.y * wind.y + wind.z * wind.z), 1.0f) << "the wind blows";
}

TEST_F(OptionPagesInFlight, AFailureChangeReachesTheAircraft)
{
    startFlight();
    ASSERT_NE(flight->aircraft, nullptr);
    EXPECT_FALSE(flight->aircraft->indestructible);
    okOnPage<FailuresScreen>([&](FailuresScreen& page) {
        const CheckBox& on = *page.indestructibleGroup()->memberAt(1);
        pageActions(on.elementX() + 0.01f, on.elementY() + 0.01f, true);
        pageActions(on.elementX() + 0.01f, on.elementY() + 0.01f, false);
    });
    EXPECT_TRUE(settings.failures.indestructable);
    // Checked before a flight frame has run, so it is OK itself that changes the aircraft; the
    // check after driver->frame() shows that the frame does not undo it.
    EXPECT_TRUE(flight->aircraft->indestructible);
    EXPECT_FALSE(flight->reloadAll) << "the flight stays loaded";
    driver->frame();
    EXPECT_TRUE(flight->aircraft->indestructible);
}

TEST_F(OptionPagesInFlight, TheEffectsVolumeReachesTheScenesSoundSources)
{
    SoundDevice device(nullptr);
    VX_REQUIRE_LOOPBACK_SOUND(device);
    SoundDevice* const savedDevice = soundDevice;
    soundDevice = &device;
    settings.sound.enabled = true;
    settings.sound.soundFxVolume = 100;
    startFlight();
    Scene* scene = flight->scene;
    scene->soundDevice = &device;
    int index = -1;
    {
        // The wave is written and then added under its bare name, so both steps belong inside this
        // directory's scope.
        ScopedDirectory field(install.sub("tonefield"));
        ASSERT_TRUE(field.ok());
        writeToneWave("tone.wav", 22050);
        index = scene->addSound("tone.wav");
    }
    ASSERT_GE(index, 0);
    SoundSource& source = *scene->soundSources[size_t(index)];
    ASSERT_NE(source.sound, nullptr);
    // The tone was added after the flight had loaded, so the settings are applied once more before
    // its reference level is measured.
    flight->applySoundSettings();
    const PilotView& view = scene->views[0];
    // Placed at the eye of the current camera, so that distance does not weaken the tone.
    source.sound->setPosition(view.cameraEye[cameraModeOf(view.cameraMode)]);
    source.sound->playLooping();
    const double loud = settledLevels(*device.audioDevice()).both();
    ASSERT_GT(loud, 0.01);

    // Neighbouring steps differ in volume, starting from 100, so each page has something to
    // change. The last step returns from silence to full and shows that the sound is still
    // playing.
    const struct {
        float along;
        int32_t volume;
    } steps[] = {{0.5f, 50}, {0.0f, 0}, {1.0f, 100}};
    double previous = loud;
    for (const auto& s : steps) {
        okOnPage<SoundScreen>([&](SoundScreen& page) { dragSlider(*page.effectsVolumeSlider(), s.along); });
        EXPECT_EQ(settings.sound.soundFxVolume, s.volume);
        driver->frame();
        const double level = settledLevels(*device.audioDevice()).both();
        // Loudness does not follow the setting in a straight line: at 50 the level must already be
        // below a tenth of the reference, and at 0 below a thousandth.
        if (s.volume == 0)
            EXPECT_LT(level, loud * 1e-3) << "silent";
        else if (s.volume == 50)
            EXPECT_LT(level, loud * 0.1) << "-50 dB";
        else
            EXPECT_NEAR(level, loud, loud * 0.1) << "full again";
        EXPECT_NE(level, previous);
        previous = level;
    }
    // The scene holds a pointer to the local device, so the flight has to go before the device
    // leaves scope and the global pointer is restored.
    flight.reset();
    soundDevice = savedDevice;
}

} // namespace
} // namespace vx::test
