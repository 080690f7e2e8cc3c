/*
 * Sets the colours and captions of value labels and limits percentages to 0..100.
 */
#include "screens/OptionWidgets.h"

#include "widgets/TextLabel.h"

#include <algorithm>
#include <cstdio>

namespace vx {

void setValueLabelEnabled(TextLabel& label, bool enabled)
{
    if (enabled)
        label.setTextColours(OPTION_WHITE, OPTION_GREY);
    else
        label.setTextColours(OPTION_GREY, 0);
}

void setPercentCaption(TextLabel& label, int32_t percent)
{
    char caption[32];
    // The doubled sign prints one, so 75 gives "75 %"; the value is not clamped here.
    std::snprintf(caption, sizeof caption, "%d %%", int(percent));
    label.setCaption(caption);
}

int32_t clampPercent(int32_t value) { return std::clamp(value, int32_t(0), int32_t(100)); }

} // namespace vx
