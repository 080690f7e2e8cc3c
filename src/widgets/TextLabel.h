#pragma once
// A caption without an image. Its colours come from setTextColours; the
// colour given to drawElement does not tint it.

#include "widgets/ScreenElement.h"

namespace vx {

class TextLabel : public ScreenElement {
public:
    TextLabel(const char* text, float x, float y, float width, float height, GraphicsDevice* graphicsDevice,
              InputDevices* input);

    GfxResult drawElement(GraphicsDevice* graphicsDevice, GfxColour colour) override;
    // Draws the element's caption geometry in a scene of its own; nothing when text is null.
    virtual GfxResult drawText(const char* text, GraphicsDevice* graphicsDevice, GfxColour colour);
};

} // namespace vx
