#pragma once
// The wind page: eight sliders for the wind settings with their values in
// words and units, and a small preview in which an arrow over a piece of
// ground shows the wind's direction and strength. OK writes the working copy
// into the settings and hands it to the flight the page was opened from.

#include "screens/MenuScreen.h"
#include "shell/Settings.h"

namespace vx {

class ImageSlider;
class Mesh;
struct Matrix;

inline constexpr int WIND_SLIDER_COUNT = 8;
inline constexpr int WIND_THERMAL_SLIDER = 7;

class WindScreen : public MenuScreen {
public:
    WindScreen();
    ~WindScreen() override;

    int load() override;
    void unload() override;
    void prepare() override;
    void handleInput() override;
    void update() override;
    void render() override;
    void renderWindPreview();

    // The slider position of a stored thermal strength: tenths, rounded, 5 to 15.
    static int thermalSliderValue(float thermalStrength);
    // The arrow's world matrix for a strength in mph and a direction in degrees.
    static Matrix arrowTransform(int32_t strength, int32_t direction);

    ImageSlider* windSlider(int i) const { return windSliders_[size_t(i)].get(); }
    TextLabel* valueLabel(int i) const { return valueLabels_[size_t(i)].get(); }
    const WindSettings& working() const { return working_; }
    Mesh* arrowMesh() const { return arrowMesh_.get(); }
    Mesh* terrainMesh() const { return terrainMesh_.get(); }

private:
    std::array<std::unique_ptr<TextLabel>, WIND_SLIDER_COUNT + 1> rowLabels_;
    std::array<std::unique_ptr<TextLabel>, WIND_SLIDER_COUNT> valueLabels_;
    std::array<std::unique_ptr<ImageSlider>, WIND_SLIDER_COUNT> windSliders_;
    float layoutTop_ = 0.2f;
    std::array<float, 4> previewRect_{0.62f, 0.25f, 0.35f, 0.35f};
    // "Show Icon" rides along unchanged: this page does not show it.
    WindSettings working_;
    std::unique_ptr<Mesh> arrowMesh_, terrainMesh_;

    void captionValues();
};

} // namespace vx
