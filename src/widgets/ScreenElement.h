#pragma once
// The building block of menu pages, instruments and full-screen pictures: a
// rectangle placed in fractions of the back buffer, drawn as one
// pre-transformed textured quad with alpha blending, with an optional caption
// (and drop shadow) from one of the graphics device's fonts, an enabled flag
// and a mouse hit test. Elements are made in a page's load and deleted in its
// unload, so they never outlive the graphics device they were made for.

#include "host/gfx/GfxDevice.h"

#include <array>
#include <optional>
#include <string>

namespace vx {

class GraphicsDevice;
class InputDevices;
class UiTexture;

using ScreenVertex = GfxScreenVertex;

enum TextAlignment { ALIGN_START = 0, ALIGN_CENTRE = 1, ALIGN_END = 2 };

enum QuadCorner { CORNER_TOP_LEFT = 0, CORNER_TOP_RIGHT = 1, CORNER_BOTTOM_RIGHT = 2, CORNER_BOTTOM_LEFT = 3 };

// Pixels a caption's shadow is offset to the right and down.
constexpr float CAPTION_SHADOW_OFFSET = 2.0f;

class ScreenElement {
public:
    ScreenElement(float x, float y, float width, float height, GraphicsDevice* graphicsDevice, UiTexture* texture,
                  InputDevices* input);
    virtual ~ScreenElement();
    ScreenElement(const ScreenElement&) = delete;
    ScreenElement& operator=(const ScreenElement&) = delete;

    virtual GfxResult drawElement(GraphicsDevice* graphicsDevice, GfxColour colour);
    virtual bool isMouseOver();
    virtual void setEnabled(bool enabled);
    // Advances time-driven state by the frame's milliseconds; true reports a
    // state the widget changed on a click.
    virtual bool updateElement(int elapsedMs);
    // Null means no caption.
    virtual void setCaption(const char* text);
    // The longest start of `text` that fits `width` (a fraction of the back
    // buffer's width) in the element's font becomes the caption; all of it
    // without a font.
    void setFittedCaption(const std::string& text, float width);
    virtual void setTextAlignment(TextAlignment vertical, TextAlignment horizontal);
    virtual void setFontIndex(int index);

    void setPosition(float x, float y);
    void setSize(float width, float height);
    void setQuadColour(GfxColour colour);
    bool wasClicked();
    bool isEnabled() const { return enabled_; }
    void setElementTexture(UiTexture* texture);
    void setRotation(float radians);
    void setTextColours(GfxColour text, GfxColour shadow);
    // Draws the caption geometry; the caller has begun the scene.
    void drawCaption();

    ScreenVertex* quadVertices() { return quad_.data(); }
    const ScreenVertex* quadVertices() const { return quad_.data(); }
    static float scaleToPixels(float fraction, int pixels) { return fraction * float(pixels); }

    float elementX() const { return x_; }
    float elementY() const { return y_; }
    float elementWidth() const { return width_; }
    float elementHeight() const { return height_; }
    UiTexture* elementTexture() const { return texture_; }
    InputDevices* input() const { return input_; }
    GraphicsDevice* graphicsDevice() const { return graphicsDevice_; }
    const char* caption() const { return caption_ ? caption_->c_str() : nullptr; }
    int fontIndex() const { return fontIndex_; }
    TextAlignment verticalAlignment() const { return verticalAlignment_; }
    TextAlignment horizontalAlignment() const { return horizontalAlignment_; }
    GfxColour textColour() const { return textColour_; }
    GfxColour shadowColour() const { return shadowColour_; }
    int captionTriangleCount() const { return captionTriangles_; }
    int captionVertexCapacity() const { return captionVertexCapacity_; }
    int captionIndexCapacity() const { return captionIndexCapacity_; }
    int shadowVertexCapacity() const { return shadowVertexCapacity_; }
    int shadowIndexCapacity() const { return shadowIndexCapacity_; }
    float rotation() const { return rotation_; }
    // Where the caption starts, in pixels (valid once built).
    float captionX() const { return captionX_; }
    float captionY() const { return captionY_; }

protected:
    // Stage, blend and addressing states of a textured screen quad, and their restoration.
    static void beginQuadStates(GfxDevice* device, UiTexture* texture, bool setCull);
    static void endQuadStates(GfxDevice* device, bool restoreCull);
    void drawQuad(GfxDevice* device);
    void setTextureWindow(float u0, float v0, float u1, float v1);
    // The window moved in by half a texel of the element's texture, so that
    // filtering never reaches past its edges.
    void setInsetTextureWindow(float u0, float v0, float u1, float v1);

private:
    void computeCorners();
    void rebuildCaption();
    void ensureTextBuffers();
    void releaseTextBuffers();

    GraphicsDevice* graphicsDevice_;
    float x_, y_, width_, height_;
    int screenWidth_ = 0, screenHeight_ = 0;
    bool enabled_ = true;
    UiTexture* texture_;
    InputDevices* input_;
    std::array<ScreenVertex, 4> quad_{};
    int fontIndex_ = 0;
    std::optional<std::string> caption_;
    TextAlignment verticalAlignment_ = ALIGN_CENTRE, horizontalAlignment_ = ALIGN_CENTRE;
    int captionTriangles_ = 0;
    GfxColour textColour_ = 0xFFFFFFFFu;
    GfxColour shadowColour_ = 0;
    GfxVertexBuffer* captionVertices_ = nullptr;
    GfxIndexBuffer* captionIndices_ = nullptr;
    GfxVertexBuffer* shadowVertices_ = nullptr;
    GfxIndexBuffer* shadowIndices_ = nullptr;
    int captionVertexCapacity_ = 0, captionIndexCapacity_ = 0;
    int shadowVertexCapacity_ = 0, shadowIndexCapacity_ = 0;
    float rotation_ = 0;
    float captionX_ = 0, captionY_ = 0;
};

} // namespace vx
