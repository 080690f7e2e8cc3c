#pragma once
// Which interfaces the simulator can read: eleven lines under two headings,
// those that work marked with a tick and those that do not with a cross.

#include "screens/MenuScreen.h"

#include <array>
#include <memory>

namespace vx {

inline constexpr int LEGEND_LINE_COUNT = 11;
inline constexpr int LEGEND_ICON_COUNT = 10;

class InterfaceLegendScreen : public MenuScreen {
public:
    InterfaceLegendScreen();
    ~InterfaceLegendScreen() override;

    int load() override;
    void unload() override;
    void handleInput() override;
    void render() override;

    TextLabel* legendLabel(int line) const { return legendLabels_[size_t(line)].get(); }
    ScreenElement* legendIcon(int icon) const { return legendIcons_[size_t(icon)].get(); }

private:
    std::array<std::unique_ptr<ScreenElement>, LEGEND_ICON_COUNT> legendIcons_;
    std::array<std::unique_ptr<TextLabel>, LEGEND_LINE_COUNT> legendLabels_;
    std::unique_ptr<TextLabel> leftHeading_, rightHeading_;
    std::unique_ptr<UiTexture> tickTexture_, crossTexture_;
};

} // namespace vx
