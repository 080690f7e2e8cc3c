/*
 * Picks a text and shadow colour pair from the element's state and draws with it; the disabled
 * test comes first, so a disabled button stays grey even under the mouse.
 */
#include "screens/DrawButton.h"

#include "shell/Globals.h"
#include "widgets/ScreenElement.h"

namespace vx {

void drawButton(ScreenElement* element)
{
    if (!element || !graphicsDevice)
        return;
    GfxColour textColour = BUTTON_NORMAL_TEXT, shadowColour = BUTTON_NORMAL_SHADOW;
    if (!element->isEnabled()) {
        textColour = BUTTON_DISABLED_TEXT;
        shadowColour = BUTTON_DISABLED_SHADOW;
    } else if (element->isMouseOver()) {
        textColour = BUTTON_HOVER_TEXT;
        shadowColour = BUTTON_HOVER_SHADOW;
    }
    element->setTextColours(textColour, shadowColour);
    element->drawElement(graphicsDevice, textColour);
}

} // namespace vx
