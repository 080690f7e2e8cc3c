/*
 * Gives a screen element its caption at construction and draws it through the virtual drawText,
 * where a derived label can replace the drawing.
 */
#include "widgets/TextLabel.h"

#include "platform/GraphicsDevice.h"

namespace vx {

TextLabel::TextLabel(const char* text, float x, float y, float width, float height, GraphicsDevice* graphicsDevice,
                     InputDevices* input)
    : ScreenElement(x, y, width, height, graphicsDevice, nullptr, input)
{
    setCaption(text);
    setTextColours(0xFFFFFFFFu, 0);
}

GfxResult TextLabel::drawElement(GraphicsDevice* graphicsDevice, GfxColour colour)
{
    return drawText(caption(), graphicsDevice, colour);
}

// The text only decides whether to draw; the characters come from the caption set earlier by
// setCaption.
GfxResult TextLabel::drawText(const char* text, GraphicsDevice* graphicsDevice, GfxColour)
{
    if (!text)
        return GFX_OK;
    GfxDevice* device = graphicsDevice->device();
    device->beginScene();
    drawCaption();
    device->endScene();
    return GFX_OK;
}

} // namespace vx
