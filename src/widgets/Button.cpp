/*
 * Draws an image and its caption inside a single scene, using the state and drawing helpers of
 * ScreenElement, and stores the latest hit test so that it can be read again without asking the
 * mouse.
 */
#include "widgets/Button.h"

#include "platform/GraphicsDevice.h"

namespace vx {

Button::Button(float x, float y, float width, float height, GraphicsDevice* graphicsDevice, UiTexture* texture,
               InputDevices* input)
    : ScreenElement(x, y, width, height, graphicsDevice, texture, input)
{
    setTextColours(0xFFFFFFFFu, 0);
}

Button::Button(const char* caption, float x, float y, float width, float height, GraphicsDevice* graphicsDevice,
               UiTexture* texture, InputDevices* input)
    : Button(x, y, width, height, graphicsDevice, texture, input)
{
    setCaption(caption);
}

bool Button::isMouseOver()
{
    mouseOver_ = ScreenElement::isMouseOver();
    return mouseOver_;
}

GfxResult Button::drawElement(GraphicsDevice* graphicsDevice, GfxColour colour)
{
    return drawButtonFace(graphicsDevice, colour);
}

GfxResult Button::drawButtonFace(GraphicsDevice* graphicsDevice, GfxColour colour)
{
    GfxDevice* device = graphicsDevice->device();
    beginQuadStates(device, elementTexture(), false);
    setQuadColour(colour);
    device->beginScene();
    if (elementTexture())
        drawQuad(device);
    // The caption comes after the quad because drawCaption binds the glyph texture to stage 0 and
    // turns the depth test back on. It relies on the blending that beginQuadStates switched on.
    if (caption())
        drawCaption();
    device->endScene();
    endQuadStates(device, false);
    return GFX_OK;
}

} // namespace vx
