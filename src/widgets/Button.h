#pragma once
// An image with an optional caption that remembers whether the mouse was over it.

#include "widgets/ScreenElement.h"

namespace vx {

class Button : public ScreenElement {
public:
    Button(float x, float y, float width, float height, GraphicsDevice* graphicsDevice, UiTexture* texture,
           InputDevices* input);
    Button(const char* caption, float x, float y, float width, float height, GraphicsDevice* graphicsDevice,
           UiTexture* texture, InputDevices* input);

    bool isMouseOver() override;
    GfxResult drawElement(GraphicsDevice* graphicsDevice, GfxColour colour) override;
    // The textured quad (with a texture) and the caption (with one) in one scene; culling is left as it is.
    GfxResult drawButtonFace(GraphicsDevice* graphicsDevice, GfxColour colour);

    bool mouseWasOver() const { return mouseOver_; }

private:
    bool mouseOver_ = false;
};

} // namespace vx
