#pragma once
// The fuel and failures page: unlimited fuel, the tank filling, five failure
// levels in percent, indestructibility and automatic restarts, edited in a
// working copy that OK writes into the settings and hands to the flight the
// page was opened from.

#include "screens/MenuScreen.h"
#include "shell/Settings.h"

namespace vx {

class CheckBox;
class ImageSlider;
class RadioGroup;

inline constexpr int FAILURE_ROW_COUNT = 9;
inline constexpr int FAILURE_SLIDER_COUNT = 6;

class FailuresScreen : public MenuScreen {
public:
    FailuresScreen();
    ~FailuresScreen() override;

    int load() override;
    void unload() override;
    void prepare() override;
    void handleInput() override;
    void update() override;
    void render() override;

    RadioGroup* unlimitedFuelGroup() const { return unlimitedFuelGroup_.get(); }
    RadioGroup* indestructibleGroup() const { return indestructibleGroup_.get(); }
    RadioGroup* autoRestartGroup() const { return autoRestartGroup_.get(); }
    // 0 fuel tank, then engine, airframe, servo, gear, transmitter.
    ImageSlider* failureSlider(int i) const { return failureSliders_[size_t(i)].get(); }
    TextLabel* valueLabel(int i) const { return valueLabels_[size_t(i)].get(); }
    const FailureSettings& working() const { return working_; }

private:
    std::array<std::unique_ptr<TextLabel>, FAILURE_ROW_COUNT> rowLabels_;
    std::unique_ptr<CheckBox> unlimitedFuelOff_, unlimitedFuelOn_;
    std::unique_ptr<RadioGroup> unlimitedFuelGroup_;
    std::array<std::unique_ptr<TextLabel>, FAILURE_SLIDER_COUNT> valueLabels_;
    std::array<std::unique_ptr<ImageSlider>, FAILURE_SLIDER_COUNT> failureSliders_;
    std::unique_ptr<CheckBox> indestructibleOff_, indestructibleOn_;
    std::unique_ptr<RadioGroup> indestructibleGroup_;
    std::unique_ptr<CheckBox> autoRestartOff_, autoRestartOn_;
    std::unique_ptr<RadioGroup> autoRestartGroup_;
    FailureSettings working_;
    float labelX_ = 0.22f;
    float layoutTop_ = 0.2f;

    // An off/on pair in a group, member 1 selected when the flag is set.
    void makeSwitch(std::unique_ptr<CheckBox>& off, std::unique_ptr<CheckBox>& on, std::unique_ptr<RadioGroup>& group,
                    float y, bool flag);
    int32_t* percentField(int slider);
};

} // namespace vx
