/*
 * Turns a rectangle given in fractions of the back buffer into a textured quad in pixels, with an
 * optional caption kept in vertex and index buffers of its own. Setters that change the placement,
 * text, font, alignment or text colours end in rebuildCaption, which measures the text, aligns it
 * in the quad and refills the buffers; drawCaption then only submits them. The corners must
 * therefore be computed before the caption is rebuilt. Derived widgets combine the same parts:
 * begin the states, begin the scene, draw the quad and caption, end the scene, restore the states.
 */
#include "widgets/ScreenElement.h"

#include "platform/BitmapFont.h"
#include "platform/GraphicsDevice.h"
#include "shell/InputDevices.h"
#include "widgets/UiTexture.h"

#include <cmath>

namespace vx {

namespace {

// 16-bit indices address at most this many caption vertices.
constexpr int MAX_CAPTION_VERTICES = 65536;

// Buffers of 4 vertices and 6 indices a character; false leaves none.
bool createTextBuffers(GfxDevice* device, int characters, GfxVertexBuffer** vertices, GfxIndexBuffer** indices)
{
    const uint32_t usage = USAGE_DYNAMIC | USAGE_WRITEONLY;
    if (gfxFailed(device->createVertexBuffer(uint32_t(characters) * 4 * sizeof(ScreenVertex), usage,
                                             FVF_SCREENVERTEX, POOL_DEFAULT, vertices))) {
        *vertices = nullptr;
        return false;
    }
    if (gfxFailed(device->createIndexBuffer(uint32_t(characters) * 6 * sizeof(uint16_t), usage, FMT_INDEX16,
                                            POOL_DEFAULT, indices))) {
        (*vertices)->release();
        *vertices = nullptr;
        *indices = nullptr;
        return false;
    }
    return true;
}

// Takes the pointer by reference to null it, so a second release does nothing and the null checks
// before building and drawing hold.
template <typename T>
void releaseBuffer(T*& buffer)
{
    if (buffer)
        buffer->release();
    buffer = nullptr;
}

// Grows one pair of text buffers to hold `characters`; never shrinks them.
void growTextBuffers(GfxDevice* device, int characters, GfxVertexBuffer*& vertices, GfxIndexBuffer*& indices,
                     int& vertexCapacity, int& indexCapacity)
{
    // Ten characters need 40 vertices, and the pair is then kept until a text of 11 arrives. An
    // empty text needs none and creates no buffers. The largest text to grow for is 16384
    // characters, exactly 65536 vertices.
    if (4 * characters <= vertexCapacity || 4 * characters > MAX_CAPTION_VERTICES)
        return;
    releaseBuffer(vertices);
    releaseBuffer(indices);
    // The capacities are cleared before the new pair is created, so after a failure they match the
    // missing buffers and the next rebuild tries again.
    vertexCapacity = indexCapacity = 0;
    if (createTextBuffers(device, characters, &vertices, &indices)) {
        vertexCapacity = 4 * characters;
        indexCapacity = 6 * characters;
    }
}

int alignedStart(TextAlignment alignment, int start, int box, int text)
{
    switch (alignment) {
    case ALIGN_START: return start;
    // A start of 100, a box of 200 and a text of 50 give 175. A text wider than its box makes the
    // difference negative and sticks out on both sides.
    case ALIGN_CENTRE: return start + (box - text) / 2;
    case ALIGN_END: return start + box - text;
    }
    return start;
}

} // namespace

ScreenElement::ScreenElement(float x, float y, float width, float height, GraphicsDevice* graphicsDevice,
                             UiTexture* texture, InputDevices* input)
    : graphicsDevice_(graphicsDevice), x_(x), y_(y), width_(width), height_(height), texture_(texture), input_(input)
{
    // Read once here; later placements convert with these stored sizes.
    screenWidth_ = graphicsDevice_->screenWidth();
    screenHeight_ = graphicsDevice_->screenHeight();
    for (ScreenVertex& v : quad_) {
        v.z = 1.0f;
        v.rhw = 1.0f;
        v.colour = 0xFFFFFFFFu;
    }
    setTextureWindow(0, 0, 1, 1);
    // The placement setters skip values equal to the stored ones, which the
    // constructor has just stored, so the corners are computed here.
    computeCorners();
    if (texture_)
        setInsetTextureWindow(0, 0, 1, 1);
    rebuildCaption();
}

ScreenElement::~ScreenElement() { releaseTextBuffers(); }

void ScreenElement::releaseTextBuffers()
{
    releaseBuffer(captionVertices_);
    releaseBuffer(captionIndices_);
    releaseBuffer(shadowVertices_);
    releaseBuffer(shadowIndices_);
}

void ScreenElement::computeCorners()
{
    // On a back buffer 800 wide, x 0.25 and width 0.5 give a left edge of 200 and a right edge of
    // 600.
    const float left = x_ * float(screenWidth_), top = y_ * float(screenHeight_);
    const float right = (x_ + width_) * float(screenWidth_), bottom = (y_ + height_) * float(screenHeight_);
    quad_[CORNER_TOP_LEFT].x = left, quad_[CORNER_TOP_LEFT].y = top;
    quad_[CORNER_TOP_RIGHT].x = right, quad_[CORNER_TOP_RIGHT].y = top;
    quad_[CORNER_BOTTOM_RIGHT].x = right, quad_[CORNER_BOTTOM_RIGHT].y = bottom;
    quad_[CORNER_BOTTOM_LEFT].x = left, quad_[CORNER_BOTTOM_LEFT].y = bottom;
}

void ScreenElement::setTextureWindow(float u0, float v0, float u1, float v1)
{
    quad_[CORNER_TOP_LEFT].u = u0, quad_[CORNER_TOP_LEFT].v = v0;
    quad_[CORNER_TOP_RIGHT].u = u1, quad_[CORNER_TOP_RIGHT].v = v0;
    quad_[CORNER_BOTTOM_RIGHT].u = u1, quad_[CORNER_BOTTOM_RIGHT].v = v1;
    quad_[CORNER_BOTTOM_LEFT].u = u0, quad_[CORNER_BOTTOM_LEFT].v = v1;
}

void ScreenElement::setInsetTextureWindow(float u0, float v0, float u1, float v1)
{
    // For a texture 64 texels wide du is 0.5 / 64 = 0.0078125, so the full window runs from
    // 0.0078125 to 0.9921875. Without a texture, or with a size of 0, the window stays as given.
    float du = 0.0f, dv = 0.0f;
    if (texture_) {
        du = texture_->textureWidth() > 0 ? 0.5f / float(texture_->textureWidth()) : 0.0f;
        dv = texture_->textureHeight() > 0 ? 0.5f / float(texture_->textureHeight()) : 0.0f;
    }
    setTextureWindow(u0 + du, v0 + dv, u1 - du, v1 - dv);
}

void ScreenElement::setPosition(float x, float y)
{
    // Rebuilding the caption refills its buffers, so an unchanged position is skipped; ImageSlider
    // sets its knob's position at every draw.
    if (x == x_ && y == y_)
        return;
    x_ = x;
    y_ = y;
    computeCorners();
    rebuildCaption();
}

void ScreenElement::setSize(float width, float height)
{
    if (width == width_ && height == height_)
        return;
    width_ = width;
    height_ = height;
    computeCorners();
    rebuildCaption();
}

void ScreenElement::setQuadColour(GfxColour colour)
{
    for (ScreenVertex& v : quad_)
        v.colour = colour;
}

bool ScreenElement::isMouseOver()
{
    // Without input, or while disabled, nothing counts as over, which also rules out clicks. The
    // test below is in pixels and includes all four edges. A rotation doesn't affect it, since
    // that turns only the texture coordinates and leaves the corners in place.
    if (!input_ || !enabled_)
        return false;
    const float mx = float(input_->mouseX()), my = float(input_->mouseY());
    return mx >= quad_[CORNER_TOP_LEFT].x && mx <= quad_[CORNER_BOTTOM_RIGHT].x && my >= quad_[CORNER_TOP_LEFT].y &&
           my <= quad_[CORNER_BOTTOM_RIGHT].y;
}

// The call to isMouseOver is virtual, so for a Button a click test also refreshes its stored mouse
// flag.
bool ScreenElement::wasClicked() { return input_ && enabled_ && isMouseOver() && input_->mousePressed(0); }

void ScreenElement::setEnabled(bool enabled) { enabled_ = enabled; }

bool ScreenElement::updateElement(int) { return false; }

void ScreenElement::setElementTexture(UiTexture* texture)
{
    texture_ = texture;
    // This resets the window to the whole image, so a rotation or a sprite cell has to be set
    // again after the texture changes. Removing the texture leaves the coordinates alone.
    if (texture_)
        setInsetTextureWindow(0, 0, 1, 1);
}

void ScreenElement::setRotation(float radians)
{
    if (!texture_)
        return;
    rotation_ = radians;
    // The unit square about its centre, turned the other way so the image
    // turns by the angle on screen.
    static constexpr float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    // For a quarter turn c is 0 and s is -1, so the top left corner samples (0, 1), the image's
    // bottom left: a clockwise turn on screen. At other angles the corners can fall outside 0 to
    // 1, where the clamped addressing of beginQuadStates repeats the edge texels.
    const float c = std::cos(-radians), s = std::sin(-radians);
    for (int i = 0; i < 4; ++i) {
        quad_[size_t(i)].u = corners[i][0] * c - corners[i][1] * s + 0.5f;
        quad_[size_t(i)].v = corners[i][0] * s + corners[i][1] * c + 0.5f;
    }
}

void ScreenElement::setCaption(const char* text)
{
    // Null and an empty string differ: null removes the caption, while an empty string remains a
    // caption with nothing to draw.
    if (!text && !caption_)
        return;
    if (text && caption_ && *caption_ == text)
        return;
    if (text)
        caption_ = std::string(text);
    else
        caption_.reset();
    rebuildCaption();
}

void ScreenElement::setFittedCaption(const std::string& text, float width)
{
    std::string fitted = text;
    if (const BitmapFont* font = graphicsDevice_->font(fontIndex_)) {
        const int boxWidth = int(scaleToPixels(width, screenWidth_));
        TextSize size;
        // Cuts one char at a time from the end until the text fits; a width of 0.25 on 800 pixels
        // allows 200. A failed measurement ends the cutting. The fit holds for the current font
        // only, so the font should be chosen first.
        while (!fitted.empty() && font->measureText(fitted.c_str(), &size) == GFX_OK && size.width > boxWidth)
            fitted.pop_back();
    }
    setCaption(fitted.c_str());
}

void ScreenElement::setTextAlignment(TextAlignment vertical, TextAlignment horizontal)
{
    verticalAlignment_ = vertical;
    horizontalAlignment_ = horizontal;
    rebuildCaption();
}

void ScreenElement::setFontIndex(int index)
{
    // An index without a font is refused and the current font stays.
    if (!graphicsDevice_->font(index) || index == fontIndex_)
        return;
    fontIndex_ = index;
    rebuildCaption();
}

void ScreenElement::setTextColours(GfxColour text, GfxColour shadow)
{
    if (text == textColour_ && shadow == shadowColour_)
        return;
    textColour_ = text;
    shadowColour_ = shadow;
    rebuildCaption();
}

// The caption and the shadow buffers each check their own capacity: a shadow
// switched on after the caption grew must grow too.
void ScreenElement::ensureTextBuffers()
{
    const int n = int(caption_->size());
    GfxDevice* device = graphicsDevice_->device();
    growTextBuffers(device, n, captionVertices_, captionIndices_, captionVertexCapacity_, captionIndexCapacity_);
    if (shadowColour_ != 0)
        growTextBuffers(device, n, shadowVertices_, shadowIndices_, shadowVertexCapacity_, shadowIndexCapacity_);
}

void ScreenElement::rebuildCaption()
{
    // After a caption is removed its old geometry and triangle count stay behind; drawCaption
    // checks caption_ itself and so doesn't draw them.
    if (!caption_)
        return;
    ensureTextBuffers();
    // Cleared before the font lookup, so that a missing font leaves nothing to draw instead of the
    // previous text.
    captionTriangles_ = 0;
    const BitmapFont* font = graphicsDevice_->font(fontIndex_);
    if (!font)
        return;
    TextSize size;
    font->measureText(caption_->c_str(), &size);
    const ScreenVertex& topLeft = quad_[CORNER_TOP_LEFT];
    const ScreenVertex& bottomRight = quad_[CORNER_BOTTOM_RIGHT];
    // The box is cut to whole pixels and aligned in integers, so the text starts on a whole pixel.
    const int left = int(topLeft.x), top = int(topLeft.y);
    const int boxWidth = int(bottomRight.x - topLeft.x), boxHeight = int(bottomRight.y - topLeft.y);
    captionX_ = float(alignedStart(horizontalAlignment_, left, boxWidth, size.width));
    captionY_ = float(alignedStart(verticalAlignment_, top, boxHeight, size.height));
    if (captionVertices_ && captionIndices_ &&
        gfxFailed(font->buildTextQuads(captionVertices_, captionIndices_, captionX_, captionY_, textColour_,
                                       caption_->c_str(), &captionTriangles_)))
        captionTriangles_ = 0;
    if (shadowColour_ != 0 && shadowVertices_ && shadowIndices_) {
        // This count is dropped: the shadow is the same text in the same font, and drawCaption
        // uses the caption's count for both.
        int shadowTriangles = 0;
        font->buildTextQuads(shadowVertices_, shadowIndices_, captionX_ + CAPTION_SHADOW_OFFSET,
                             captionY_ + CAPTION_SHADOW_OFFSET, shadowColour_, caption_->c_str(), &shadowTriangles);
    }
}

void ScreenElement::drawCaption()
{
    GfxDevice* device = graphicsDevice_->device();
    const BitmapFont* font = graphicsDevice_->font(fontIndex_);
    // A font without its glyph texture would show solid boxes.
    if (caption_ && !caption_->empty() && font && font->glyphTexture() && captionTriangles_ > 0) {
        device->setTexture(0, font->glyphTexture());
        device->setRenderState(RS_ALPHATESTENABLE, 1);
        // With the comparison below, texels whose alpha is under 8 are skipped. Blending isn't set
        // here, so the caller's blend states apply.
        device->setRenderState(RS_ALPHAREF, 8);
        device->setRenderState(RS_ALPHAFUNC, CMP_GREATEREQUAL);
        device->setRenderState(RS_ZENABLE, ZB_FALSE);
        device->setVertexShader(FVF_SCREENVERTEX);
        const auto draw = [&](GfxVertexBuffer* vertices, GfxIndexBuffer* indices) {
            device->setStreamSource(0, vertices, sizeof(ScreenVertex));
            device->setIndices(indices, 0);
            // A character has 4 vertices and 2 triangles, so the vertex count is twice the
            // triangle count: 5 characters make 10 triangles and 20 vertices.
            device->drawIndexedPrimitive(PT_TRIANGLELIST, 0, uint32_t(2 * captionTriangles_), 0,
                                         uint32_t(captionTriangles_));
        };
        // The shadow goes first so that the caption covers it. Its capacity is checked because the
        // two pairs of buffers grow separately.
        if (shadowColour_ != 0 && shadowVertices_ && shadowIndices_ && shadowVertexCapacity_ >= 2 * captionTriangles_)
            draw(shadowVertices_, shadowIndices_);
        if (captionVertices_ && captionIndices_)
            draw(captionVertices_, captionIndices_);
        // Unbinds the buffers, which a later growth or the destructor may release.
        device->setStreamSource(0, nullptr, 0);
        device->setIndices(nullptr, 0);
    }
    // Outside the condition, so the caller finds the same states whether or not a caption was
    // drawn.
    device->setRenderState(RS_ALPHATESTENABLE, 0);
    device->setRenderState(RS_ZENABLE, ZB_TRUE);
}

void ScreenElement::beginQuadStates(GfxDevice* device, UiTexture* texture, bool setCull)
{
    device->setTexture(0, texture ? texture->texture() : nullptr);
    device->setRenderState(RS_ZENABLE, ZB_FALSE);
    if (setCull)
        device->setRenderState(RS_CULLMODE, CULL_NONE);
    // Blends the source by its alpha over what is already there, weighted by one minus that alpha.
    device->setRenderState(RS_ALPHABLENDENABLE, 1);
    device->setRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    device->setRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    device->setTextureStageState(0, TSS_ADDRESSU, TADDRESS_CLAMP);
    device->setTextureStageState(0, TSS_ADDRESSV, TADDRESS_CLAMP);
}

void ScreenElement::endQuadStates(GfxDevice* device, bool restoreCull)
{
    // Sets fixed values rather than ones saved by beginQuadStates, so code drawing after an
    // element finds these states whatever was set before. The cull flag should match the one given
    // at the start.
    device->setRenderState(RS_ALPHABLENDENABLE, 0);
    device->setRenderState(RS_ZENABLE, ZB_TRUE);
    if (restoreCull)
        device->setRenderState(RS_CULLMODE, CULL_CCW);
    device->setTextureStageState(0, TSS_ADDRESSU, TADDRESS_WRAP);
    device->setTextureStageState(0, TSS_ADDRESSV, TADDRESS_WRAP);
}

void ScreenElement::drawQuad(GfxDevice* device)
{
    device->setVertexShader(FVF_SCREENVERTEX);
    // The fan makes the triangles 0-1-2 and 0-2-3, so quad_ must keep its corners in order around
    // the rectangle, as QuadCorner numbers them.
    device->drawPrimitiveUP(PT_TRIANGLEFAN, 2, quad_.data(), sizeof(ScreenVertex));
}

GfxResult ScreenElement::drawElement(GraphicsDevice* graphicsDevice, GfxColour colour)
{
    GfxDevice* device = graphicsDevice->device();
    beginQuadStates(device, texture_, true);
    // Overwrites the colour of all four corners, so a colour set earlier through setQuadColour
    // doesn't survive this draw. The caption isn't drawn here; a widget that wants one calls
    // drawCaption within its own scene, as Button does.
    setQuadColour(colour);
    device->beginScene();
    drawQuad(device);
    device->endScene();
    endQuadStates(device, true);
    return GFX_OK;
}

} // namespace vx
