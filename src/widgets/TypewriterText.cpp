/*
 * Adds up elapsed time in updateElement, derives from it how many characters are visible, and
 * hands that prefix to the inherited label as its caption at each draw.
 */
#include "widgets/TypewriterText.h"

#include <algorithm>

namespace vx {

TypewriterText::TypewriterText(const char* text, float x, float y, float width, float height,
                               GraphicsDevice* graphicsDevice, InputDevices* input)
    : TextLabel(nullptr, x, y, width, height, graphicsDevice, input)
{
    if (text)
        text_ = std::string(text);
}

bool TypewriterText::updateElement(int elapsedMs)
{
    if (!text_)
        return false;
    elapsedMs_ += elapsedMs;
    // Computed from the total time, so uneven steps lose nothing: 260 ms with delay 100 and
    // interval 50 gives 160 / 50 = 3 characters.
    if (elapsedMs_ > delayMs_)
        visible_ = std::min(int(text_->size()), (elapsedMs_ - delayMs_) / intervalMs_);
    return false;
}

std::string TypewriterText::visibleText() const { return text_ ? text_->substr(0, size_t(visible_)) : std::string(); }

GfxResult TypewriterText::drawElement(GraphicsDevice* graphicsDevice, GfxColour colour)
{
    if (visible_ < 1)
        return GFX_OK;
    setCaption(visibleText().c_str());
    return TextLabel::drawElement(graphicsDevice, colour);
}

void TypewriterText::setTypingTiming(int delayMs, int intervalMs)
{
    delayMs_ = delayMs;
    // An interval of 0 would make updateElement divide by zero.
    intervalMs_ = std::max(intervalMs, 1);
    elapsedMs_ = 0;
}

} // namespace vx
