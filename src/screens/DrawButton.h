#pragma once
// The pages' one look for buttons: greyed when disabled, light when enabled,
// green under the mouse; the quad takes the caption's colour.

namespace vx {

class ScreenElement;

inline constexpr unsigned BUTTON_DISABLED_TEXT = 0xEE555555u, BUTTON_DISABLED_SHADOW = 0xEE222222u;
inline constexpr unsigned BUTTON_NORMAL_TEXT = 0xEEDDDDDDu, BUTTON_NORMAL_SHADOW = 0xEE333333u;
inline constexpr unsigned BUTTON_HOVER_TEXT = 0xFF00FF00u, BUTTON_HOVER_SHADOW = 0xFF003300u;

void drawButton(ScreenElement* element);

} // namespace vx
