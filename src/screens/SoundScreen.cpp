/*
 * Lets the user edit the sound switch and two volumes in working values, which reach the settings
 * only through OK. The working values fill the widgets in load(), and from then on update() reads
 * them back from the widgets every frame, so prepare() has to come before load(). The radio group
 * also serves as the sign that the page is loaded: the frame methods return early without it.
 */
#include "screens/SoundScreen.h"

#include "platform/SoundBuffer.h"
#include "screens/FlightScreenBase.h"
#include "screens/OptionWidgets.h"
#include "shell/Globals.h"
#include "shell/InputDevices.h"
#include "shell/Language.h"
#include "shell/Settings.h"
#include "shell/Startup.h"
#include "widgets/Button.h"
#include "widgets/CheckBox.h"
#include "widgets/ImageSlider.h"
#include "widgets/RadioGroup.h"
#include "widgets/TextLabel.h"

#include <cstdio>

namespace vx {

SoundScreen::SoundScreen() = default;

// A virtual call in a destructor reaches this class's own unload(), and the base's part is called
// from there.
SoundScreen::~SoundScreen() { unload(); }

void SoundScreen::prepare()
{
    MenuScreen::prepare();
    workingSound_ = settings.sound.enabled ? 1 : 0;
    // Clamped to the range of the sliders, so a stored value outside 0 to 100 is never handed to
    // them.
    workingEngineVolume_ = clampPercent(settings.sound.engineFxVolume);
    workingEffectsVolume_ = clampPercent(settings.sound.soundFxVolume);
}

int SoundScreen::load()
{
    if (int r = MenuScreen::load(); r != 0)
        return r;
    title_->setCaption(text(53));

    auto rowLabel = [this](int textNumber, float y) {
        auto label = std::make_unique<TextLabel>(text(textNumber), 0.2f, y, 0.2f, 0.05f, graphicsDevice, inputDevices);
        label->setTextAlignment(ALIGN_CENTRE, ALIGN_END);
        return label;
    };
    soundLabel_ = rowLabel(50, 0.415f);
    engineVolumeLabel_ = rowLabel(51, 0.465f);
    effectsVolumeLabel_ = rowLabel(52, 0.515f);

    soundOffBox_ = makeOptionBox(text(31), 0.45f, 0.43f);
    soundOnBox_ = makeOptionBox(text(38), 0.55f, 0.43f);
    soundGroup_ = std::make_unique<RadioGroup>();
    // The order of adding gives the index: off is 0 and on is 1, which the selection below and
    // update() both rely on.
    soundGroup_->addMember(soundOffBox_.get());
    soundGroup_->addMember(soundOnBox_.get());
    soundGroup_->selectMember(workingSound_ ? 1 : 0);

    // The captions are placeholders until the first update() writes the percentages.
    valueLabels_[0] = std::make_unique<TextLabel>("-1", 0.57f, 0.465f, 0.1f, 0.05f, graphicsDevice, inputDevices);
    valueLabels_[1] = std::make_unique<TextLabel>("-1", 0.57f, 0.515f, 0.1f, 0.05f, graphicsDevice, inputDevices);

    // Starts at the working value; any other start would be read back by update() and replace what
    // prepare() took from the settings.
    engineVolumeSlider_ = makeOptionSlider(0.45f, 0.475f, 0.12f, 0.03f, 0, 100, workingEngineVolume_);
    effectsVolumeSlider_ = makeOptionSlider(0.45f, 0.525f, 0.12f, 0.03f, 0, 100, workingEffectsVolume_);
    return 0;
}

void SoundScreen::unload()
{
    // The group goes first because it was given plain pointers to the two boxes, which are owned
    // and released here.
    soundGroup_.reset();
    soundLabel_.reset();
    engineVolumeLabel_.reset();
    effectsVolumeLabel_.reset();
    soundOffBox_.reset();
    soundOnBox_.reset();
    engineVolumeSlider_.reset();
    effectsVolumeSlider_.reset();
    for (auto& label : valueLabels_)
        label.reset();
    MenuScreen::unload();
}

void SoundScreen::update()
{
    MenuScreen::update();
    if (!soundGroup_)
        return;
    soundGroup_->updateGroup(int(frameTime_));
    workingSound_ = soundGroup_->selectedIndex() == 1 ? 1 : 0;
    const bool on = workingSound_ != 0;
    // Switching sound off disables the sliders, but their values are still read below, so OK
    // stores both volumes along with the switch.
    engineVolumeSlider_->setEnabled(on);
    effectsVolumeSlider_->setEnabled(on);
    for (auto& label : valueLabels_)
        setValueLabelEnabled(*label, on);

    engineVolumeSlider_->updateElement(int(frameTime_));
    effectsVolumeSlider_->updateElement(int(frameTime_));
    workingEngineVolume_ = engineVolumeSlider_->sliderValue();
    workingEffectsVolume_ = effectsVolumeSlider_->sliderValue();
    setPercentCaption(*valueLabels_[0], workingEngineVolume_);
    setPercentCaption(*valueLabels_[1], workingEffectsVolume_);
}

void SoundScreen::handleInput()
{
    // Escape and the thumbs are the base's: they end the page with its result.
    MenuScreen::handleInput();
    // The base may have just ended the page, in which case neither OK nor Cancel is looked at any
    // more.
    if (done || !soundGroup_)
        return;
    // Passes no time, since update() already hands the group the frame time.
    soundGroup_->updateGroup(0);
    if (okButton_ && okButton_->wasClicked()) {
        settings.sound.enabled = workingSound_ != 0;
        settings.sound.engineFxVolume = workingEngineVolume_;
        settings.sound.soundFxVolume = workingEffectsVolume_;
        // Called after the settings are written, so the flight can take up the new values; without
        // a parent flight they are only stored.
        if (FlightScreenBase* flight = parentFlightScreen())
            flight->applySoundSettings();
        // The click is heard at the new volume, and not at all with sound now off.
        if (clickSound)
            clickSound->setVolume(settings.sound.soundFxVolume);
        playClickSound(clickSound);
        done = 1;
    } else {
        closeOnCancel();
    }
}

void SoundScreen::render()
{
    MenuScreen::render();
    if (!graphicsDevice || !soundGroup_)
        return;
    soundLabel_->drawElement(graphicsDevice, 0xFFFFFFFFu);
    soundGroup_->drawGroup(graphicsDevice, OPTION_WHITE, OPTION_WHITE, OPTION_GREY, OPTION_GREY);
    engineVolumeLabel_->drawElement(graphicsDevice, 0xFFFFFFFFu);
    effectsVolumeLabel_->drawElement(graphicsDevice, 0xFFFFFFFFu);
    // Follows the working switch rather than the stored one, so the sliders grey as soon as sound
    // is turned off on the page.
    const GfxColour sliderColour = workingSound_ ? 0xFFFFFFFFu : OPTION_GREY;
    engineVolumeSlider_->drawElement(graphicsDevice, sliderColour);
    effectsVolumeSlider_->drawElement(graphicsDevice, sliderColour);
    for (auto& label : valueLabels_)
        label->drawElement(graphicsDevice, 0xFFFFFFFFu);
}

} // namespace vx
