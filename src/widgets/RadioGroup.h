#pragma once
// Check boxes of which exactly one is selected. The members belong to the
// page that made them; the group only points at them.

#include "host/gfx/GfxTypes.h"

#include <array>

namespace vx {

class CheckBox;
class GraphicsDevice;

constexpr int RADIO_GROUP_CELLS = 10;
constexpr int RADIO_GROUP_MAX_MEMBERS = 9;
// Box colour of an enabled member under the mouse.
constexpr GfxColour HIGHLIGHT_COLOUR = 0xFF00FF00u;

class RadioGroup {
public:
    RadioGroup() = default;
    virtual ~RadioGroup();
    RadioGroup(const RadioGroup&) = delete;
    RadioGroup& operator=(const RadioGroup&) = delete;

    // Ignored once the group is full.
    void addMember(CheckBox* member);
    // Null outside 0 to count - 1.
    CheckBox* memberAt(int index) const;
    int memberCount() const { return count_; }
    int selectedIndex() const { return selected_; }
    // Only an enabled member in range: it alone is checked.
    void selectMember(int index);
    // Members update (toggling on clicks), then every clicked member is
    // selected in order, so the clicked one ends checked and the rest not.
    void updateGroup(int elapsedMs);
    void drawGroup(GraphicsDevice* graphicsDevice, GfxColour colour, GfxColour labelColour, GfxColour disabledColour,
                   GfxColour disabledLabelColour);

private:
    std::array<CheckBox*, RADIO_GROUP_CELLS> members_{};
    int selected_ = 0;
    int count_ = 0;
};

} // namespace vx
