#pragma once
// What the option pages share: the grey of disabled rows, value labels that
// grey out with their control, and percentage captions.

#include "host/gfx/GfxTypes.h"

#include <cstdint>

namespace vx {

class TextLabel;

inline constexpr GfxColour OPTION_WHITE = 0xFFFFFFFFu;
inline constexpr GfxColour OPTION_GREY = 0xFF444444u;

// White with a grey shadow while its control is usable, grey without one otherwise.
void setValueLabelEnabled(TextLabel& label, bool enabled);
// "%d %%".
void setPercentCaption(TextLabel& label, int32_t percent);
int32_t clampPercent(int32_t value);

} // namespace vx
