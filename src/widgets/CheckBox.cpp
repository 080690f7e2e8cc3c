/*
 * Keeps a checked flag that clicks flip, and draws one of two images by it, followed by an
 * optional text label that shares the box's enabled state.
 */
#include "widgets/CheckBox.h"

#include "platform/GraphicsDevice.h"
#include "widgets/TextLabel.h"
#include "widgets/UiTexture.h"

namespace vx {

namespace {

constexpr float LABEL_GAP = 0.01f;
constexpr float LABEL_WIDTH = 0.25f;

} // namespace

CheckBox::CheckBox(const char* caption, float x, float y, float width, float height, GraphicsDevice* graphicsDevice,
                   UiTexture* unchecked, UiTexture* checked, InputDevices* input)
    : ScreenElement(x, y, width, height, graphicsDevice, unchecked, input), checkedTexture_(checked)
{
    if (caption) {
        // The label starts just past the box: a box at x 0.1 and 0.05 wide puts it at 0.16.
        label_ = std::make_unique<TextLabel>(caption, x + width + LABEL_GAP, y, LABEL_WIDTH, height, graphicsDevice,
                                             input);
        label_->setTextAlignment(ALIGN_CENTRE, ALIGN_START);
    }
}

// Defined here because destroying the unique_ptr needs the complete TextLabel, which the header
// only declares.
CheckBox::~CheckBox() = default;

bool CheckBox::updateElement(int)
{
    // A disabled box reports no click and so keeps its state. The result is true only for a click
    // that checks the box; a click that unchecks it returns false, like no click at all.
    if (!wasClicked())
        return false;
    checked_ = !checked_;
    return checked_;
}

void CheckBox::setEnabled(bool enabled)
{
    ScreenElement::setEnabled(enabled);
    if (label_)
        label_->setEnabled(enabled);
}

GfxResult CheckBox::drawElement(GraphicsDevice* graphicsDevice, GfxColour colour)
{
    return drawCheckBox(graphicsDevice, colour, colour);
}

GfxResult CheckBox::drawCheckBox(GraphicsDevice* graphicsDevice, GfxColour boxColour, GfxColour labelColour)
{
    GfxDevice* device = graphicsDevice->device();
    UiTexture* image = checked_ ? checkedTexture_ : elementTexture();
    // Without an image for the current state the stage is cleared, so the quad doesn't pick up the
    // texture of an earlier draw.
    device->setTexture(0, image ? image->texture() : nullptr);
    device->setRenderState(RS_ZENABLE, ZB_FALSE);
    device->setRenderState(RS_ALPHABLENDENABLE, 1);
    device->setRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    device->setRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    setQuadColour(boxColour);
    device->beginScene();
    drawQuad(device);
    device->endScene();
    if (label_)
        label_->drawElement(graphicsDevice, labelColour);
    device->setRenderState(RS_ALPHABLENDENABLE, 0);
    device->setRenderState(RS_ALPHATESTENABLE, 0);
    device->setRenderState(RS_ZENABLE, ZB_TRUE);
    return GFX_OK;
}

} // namespace vx
