#pragma once
// A label whose text appears character by character: nothing until the start
// delay has passed, then one more character every interval.

#include "widgets/TextLabel.h"

#include <optional>
#include <string>

namespace vx {

class TypewriterText : public TextLabel {
public:
    TypewriterText(const char* text, float x, float y, float width, float height, GraphicsDevice* graphicsDevice,
                   InputDevices* input);

    bool updateElement(int elapsedMs) override;
    GfxResult drawElement(GraphicsDevice* graphicsDevice, GfxColour colour) override;
    // Restarts the clock; the characters shown stay until the new delay has passed.
    void setTypingTiming(int delayMs, int intervalMs);

    int visibleCount() const { return visible_; }
    // The characters shown now.
    std::string visibleText() const;

private:
    std::optional<std::string> text_;
    int visible_ = 0;
    int delayMs_ = 100;
    int intervalMs_ = 50;
    int elapsedMs_ = 0;
};

} // namespace vx
