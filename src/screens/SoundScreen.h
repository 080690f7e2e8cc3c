#pragma once
// The sound page: sound on or off and the engine and effects volumes, edited
// in a working copy that OK writes into the settings and hands to the flight
// the page was opened from.

#include "screens/MenuScreen.h"

namespace vx {

class CheckBox;
class ImageSlider;
class RadioGroup;

class SoundScreen : public MenuScreen {
public:
    SoundScreen();
    ~SoundScreen() override;

    int load() override;
    void unload() override;
    void prepare() override;
    void handleInput() override;
    void update() override;
    void render() override;

    RadioGroup* soundGroup() const { return soundGroup_.get(); }
    ImageSlider* engineVolumeSlider() const { return engineVolumeSlider_.get(); }
    ImageSlider* effectsVolumeSlider() const { return effectsVolumeSlider_.get(); }
    TextLabel* valueLabel(int i) const { return valueLabels_[size_t(i)].get(); }
    bool workingSound() const { return workingSound_ != 0; }
    int32_t workingEngineVolume() const { return workingEngineVolume_; }
    int32_t workingEffectsVolume() const { return workingEffectsVolume_; }

private:
    std::unique_ptr<TextLabel> soundLabel_, engineVolumeLabel_, effectsVolumeLabel_;
    std::unique_ptr<CheckBox> soundOffBox_, soundOnBox_;
    std::unique_ptr<RadioGroup> soundGroup_;
    std::unique_ptr<ImageSlider> engineVolumeSlider_, effectsVolumeSlider_;
    std::array<std::unique_ptr<TextLabel>, 2> valueLabels_;
    uint8_t workingSound_ = 0;
    int32_t workingEngineVolume_ = 0, workingEffectsVolume_ = 0;
};

} // namespace vx
