#pragma once
// Two images toggled by clicks, with an optional label to the right. The
// base's texture is the unchecked image.

#include "widgets/ScreenElement.h"

#include <memory>

namespace vx {

class TextLabel;

class CheckBox : public ScreenElement {
public:
    CheckBox(const char* caption, float x, float y, float width, float height, GraphicsDevice* graphicsDevice,
             UiTexture* unchecked, UiTexture* checked, InputDevices* input);
    ~CheckBox() override;

    bool isChecked() const { return checked_; }
    void setChecked(bool checked) { checked_ = checked; }
    // Flips on a click; the result is the new state, false without a click.
    bool updateElement(int elapsedMs) override;
    void setEnabled(bool enabled) override;
    GfxResult drawElement(GraphicsDevice* graphicsDevice, GfxColour colour) override;
    GfxResult drawCheckBox(GraphicsDevice* graphicsDevice, GfxColour boxColour, GfxColour labelColour);

    TextLabel* label() const { return label_.get(); }
    UiTexture* checkedTexture() const { return checkedTexture_; }

private:
    UiTexture* checkedTexture_;
    bool checked_ = false;
    std::unique_ptr<TextLabel> label_;
};

} // namespace vx
