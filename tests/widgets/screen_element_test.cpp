/*
 * Tests the basic screen element and the text label on an 800 x 600 device, from vertex positions
 * and mouse hits to caption layout, buffer growth, texture rotation and drawn pixels. Positions
 * and sizes go in as fractions of the screen, so expected pixels are those fractions times 800 and
 * 600. A test builds its widgets locally, moves the mouse or draws, then compares the widget's
 * getters or the pixels read back. The device is shared between tests, so the target is cleared
 * before pixels are counted or compared. Text expectations are worked out from measured sizes
 * rather than fixed glyph widths.
 */
#include "platform/BitmapFont.h"
#include "platform/GraphicsFixture.h"
#include "widget_fixture.h"
#include "widgets/ScreenElement.h"
#include "widgets/TextLabel.h"

#include <cmath>

using namespace vx;
using vx::test::WidgetTest;

namespace {

class ScreenElementTest : public WidgetTest {
protected:
    // Measures with font 0, the index a new label uses, so that expected caption positions follow
    // the font's real metrics.
    TextSize measure(const char* text)
    {
        TextSize size;
        EXPECT_EQ(graphics->font(0)->measureText(text, &size), GFX_OK);
        return size;
    }
};

} // namespace

TEST_F(ScreenElementTest, CornersAreComputedWhenMade)
{
    // Left is 0.125 * 800 = 100 and right 100 + 400 = 500; top is 0.25 * 600 = 150 and bottom 150
    // + 300 = 450. These fractions are exact in binary, which allows exact float comparison.
    ScreenElement e(0.125f, 0.25f, 0.5f, 0.5f, graphics, nullptr, input);
    const ScreenVertex* q = e.quadVertices();
    EXPECT_EQ(q[CORNER_TOP_LEFT].x, 100.0f);
    EXPECT_EQ(q[CORNER_TOP_LEFT].y, 150.0f);
    EXPECT_EQ(q[CORNER_TOP_RIGHT].x, 500.0f);
    EXPECT_EQ(q[CORNER_TOP_RIGHT].y, 150.0f);
    EXPECT_EQ(q[CORNER_BOTTOM_RIGHT].x, 500.0f);
    EXPECT_EQ(q[CORNER_BOTTOM_RIGHT].y, 450.0f);
    EXPECT_EQ(q[CORNER_BOTTOM_LEFT].x, 100.0f);
    EXPECT_EQ(q[CORNER_BOTTOM_LEFT].y, 450.0f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(q[i].z, 1.0f);
        EXPECT_EQ(q[i].rhw, 1.0f);
        EXPECT_EQ(q[i].colour, 0xFFFFFFFFu);
    }
    // Fractions are not rounded to whole pixels.
    e.setPosition(0.1f, 0.1f);
    // q was fetched before the move, so the element has to update its vertices in place. 0.1 has
    // no exact float, hence the tolerant comparison; the bottom is (0.1 + 0.5) * 600 = 360.
    EXPECT_FLOAT_EQ(q[CORNER_TOP_LEFT].x, 80.0f);
    EXPECT_FLOAT_EQ(q[CORNER_BOTTOM_RIGHT].y, 360.0f);
    e.setSize(0.0011f, 0.5f);
    // The right edge is 80 + 0.0011 * 800 = 80.88; a width rounded to whole pixels would give 81.
    EXPECT_FLOAT_EQ(q[CORNER_BOTTOM_RIGHT].x, 80.88f);
    EXPECT_EQ(ScreenElement::scaleToPixels(0.25f, 800), 200.0f);
}

TEST_F(ScreenElementTest, MouseIsOverBothEdgesAndClicksNeedAnEnabledElement)
{
    ScreenElement e(0.25f, 0.25f, 0.5f, 0.5f, graphics, nullptr, input);
    // The element spans x 200 to 600 and y 150 to 450, and both end pixels count as over. Each
    // edge is tried on the last pixel that hits and the first that misses.
    const struct {
        int x, y;
        bool over;
    } table[] = {
        {200, 300, true}, {600, 300, true}, {601, 300, false}, {199, 300, false},
        {400, 150, true}, {400, 450, true}, {400, 149, false}, {400, 451, false},
    };
    for (const auto& row : table) {
        mouseAt(row.x, row.y);
        EXPECT_EQ(e.isMouseOver(), row.over) << row.x << "," << row.y;
    }

    mouseAt(600, 300);
    pressLeft();
    EXPECT_TRUE(e.wasClicked());
    // This polls again without a new event: the button is still down, but the press is no longer
    // new.
    holdFrame();
    EXPECT_FALSE(e.wasClicked()) << "only the frame the button went down";
    // The release makes the next pressLeft a fresh press instead of a button that is already held.
    releaseLeft();

    mouseAt(601, 300);
    pressLeft();
    EXPECT_FALSE(e.wasClicked());
    releaseLeft();

    e.setEnabled(false);
    EXPECT_FALSE(e.isEnabled());
    // The mouse is at the centre of the element, so being disabled is the one thing that can turn
    // the answers false.
    mouseAt(400, 300);
    pressLeft();
    EXPECT_FALSE(e.isMouseOver());
    EXPECT_FALSE(e.wasClicked());
    releaseLeft();

    // An element made without input devices has to answer false instead of following the null
    // pointer. The mouse is still over its box, so the position does not explain the result.
    ScreenElement blind(0.25f, 0.25f, 0.5f, 0.5f, graphics, nullptr, nullptr);
    pressLeft();
    EXPECT_FALSE(blind.isMouseOver());
    EXPECT_FALSE(blind.wasClicked());
}

TEST_F(ScreenElementTest, CaptionsAlignInTheirBox)
{
    const char* text = "Volantrix";
    const TextSize size = measure(text);
    // The smallest box below is three pixels narrower than the text and still needs a positive
    // width.
    ASSERT_GT(size.width, 10);
    // Box sizes relative to the text, and where the text starts relative to
    // the box; the halving truncates toward zero.
    const struct {
        // The end alignment takes the whole difference and the centre half of it: 201 / 2 gives
        // 100, and -3 / 2 gives -1 where rounding down would give -2. With a box smaller than the
        // text the offset is negative, so the caption starts left of the box and above it.
        TextAlignment alignment;
        int boxMinusText;
        int offset;
    } table[] = {
        {ALIGN_START, 201, 0}, {ALIGN_CENTRE, 201, 100}, {ALIGN_END, 201, 201},
        {ALIGN_START, -3, 0},  {ALIGN_CENTRE, -3, -1},   {ALIGN_END, -3, -3},
        {ALIGN_CENTRE, 0, 0},  {ALIGN_CENTRE, 1, 0},     {ALIGN_CENTRE, 2, 1},
    };
    for (const auto& row : table) {
        // Half a pixel over the wanted width, which the box truncates away.
        const int boxWidth = size.width + row.boxMinusText;
        // Dividing by the screen size and multiplying back can land just below a whole number;
        // without the extra half, truncation could then lose a pixel.
        const int boxHeight = size.height + row.boxMinusText;
        TextLabel label(text, 0.25f, 0.25f, (float(boxWidth) + 0.5f) / 800.0f, (float(boxHeight) + 0.5f) / 600.0f,
                        graphics, input);
        label.setTextAlignment(row.alignment, row.alignment);
        EXPECT_EQ(label.captionX(), 200.0f + float(row.offset)) << row.alignment << " " << row.boxMinusText;
        EXPECT_EQ(label.captionY(), 150.0f + float(row.offset)) << row.alignment << " " << row.boxMinusText;
        // Nine characters at two triangles each.
        EXPECT_EQ(label.captionTriangleCount(), 18);
    }
    // A box starting between pixels starts at its truncated left edge.
    TextLabel label(text, 100.7f / 800.0f, 0.5f, 0.5f, 0.1f, graphics, input);
    label.setTextAlignment(ALIGN_START, ALIGN_START);
    EXPECT_EQ(label.captionX(), 100.0f);
    EXPECT_EQ(label.captionY(), 300.0f);
}

TEST_F(ScreenElementTest, CaptionAndShadowBuffersEachGrowForTheirText)
{
    TextLabel label("ab", 0.1f, 0.1f, 0.5f, 0.1f, graphics, input);
    // A character takes four vertices and six indices, so two characters need 8 and 12. No shadow
    // colour has been set, so the shadow has no buffers yet.
    EXPECT_EQ(label.captionVertexCapacity(), 8);
    EXPECT_EQ(label.captionIndexCapacity(), 12);
    EXPECT_EQ(label.shadowVertexCapacity(), 0);
    EXPECT_EQ(label.captionTriangleCount(), 4);

    label.setCaption("ab");
    EXPECT_EQ(label.captionVertexCapacity(), 8);
    label.setCaption("abcdef");
    EXPECT_EQ(label.captionVertexCapacity(), 24);
    EXPECT_EQ(label.captionIndexCapacity(), 36);
    label.setCaption("a");
    EXPECT_EQ(label.captionVertexCapacity(), 24) << "buffers never shrink";
    // The triangle count follows the present text, not the capacity: one character is two
    // triangles even with room for six.
    EXPECT_EQ(label.captionTriangleCount(), 2);

    label.setTextColours(0xFFFFFFFF, 0xFFFF0000);
    // The shadow buffer is sized for the caption at this moment, the single "a", and not for the
    // larger caption buffer.
    EXPECT_EQ(label.shadowVertexCapacity(), 4);
    label.setTextColours(0xFFFFFFFF, 0);
    label.setCaption("abcdefghij");
    EXPECT_EQ(label.captionVertexCapacity(), 40);
    EXPECT_EQ(label.shadowVertexCapacity(), 4) << "no shadow, no growth";
    // The shadow switched on after the caption grew checks its own capacity;
    // building ten characters into four vertices would overrun the buffer.
    label.setTextColours(0xFFFFFFFF, 0xFFFF0000);
    EXPECT_EQ(label.shadowVertexCapacity(), 40);
    EXPECT_EQ(label.shadowIndexCapacity(), 60);
    EXPECT_EQ(label.captionVertexCapacity(), 40);
    // Ten characters make 20 triangles; the shadow's own triangles are not part of this count.
    EXPECT_EQ(label.captionTriangleCount(), 20);

    // A null caption and an empty one stay distinct: null reads back as null, and "" as an empty
    // string that builds no triangles.
    label.setCaption(nullptr);
    EXPECT_EQ(label.caption(), nullptr);
    label.setCaption("");
    EXPECT_STREQ(label.caption(), "");
    EXPECT_EQ(label.captionTriangleCount(), 0);
}

TEST_F(ScreenElementTest, ShadowsDrawOffsetAndStopWithColourZero)
{
    TextLabel label("HHHH", 0.1f, 0.1f, 0.4f, 0.1f, graphics, input);
    label.setTextAlignment(ALIGN_START, ALIGN_START);
    label.setTextColours(0xFFFFFFFF, 0xFFFF0000);
    // Counts exact matches over the whole screen with the alpha byte masked off. Blended shades do
    // not match, so the checks below use lower bounds.
    const auto count = [&](uint32_t colour) {
        const std::vector<uint32_t> p = screen();
        int n = 0;
        for (const uint32_t c : p)
            n += (c & 0xFFFFFF) == colour;
        return n;
    };
    graphics->clearTarget(0xFF000000);
    label.drawElement(graphics, 0xFFFFFFFF);
    const int white = count(0xFFFFFF), red = count(0xFF0000);
    EXPECT_GT(white, 20);
    EXPECT_GT(red, 10) << "the shadow shows right and below the text";

    label.setTextColours(0xFFFFFFFF, 0);
    EXPECT_GT(label.shadowVertexCapacity(), 0) << "the shadow buffers stay";
    // Without this clear, the red of the first drawing would still be counted.
    graphics->clearTarget(0xFF000000);
    label.drawElement(graphics, 0xFFFFFFFF);
    EXPECT_EQ(count(0xFF0000), 0);
    EXPECT_GT(count(0xFFFFFF), 20);
}

TEST_F(ScreenElementTest, FontIndexMustNameAFont)
{
    TextLabel label("abc", 0.1f, 0.1f, 0.5f, 0.1f, graphics, input);
    // A refused index leaves the current one, 0, in place. The values lie on both sides of the
    // range, near and far.
    for (const int index : {1, 3, 4, -1, 1000, -1000}) {
        label.setFontIndex(index);
        EXPECT_EQ(label.fontIndex(), 0) << index;
    }
    // The three characters still have their six triangles, so the refused changes did not disturb
    // the built caption.
    EXPECT_EQ(label.captionTriangleCount(), 6);
}

TEST_F(ScreenElementTest, RotationTurnsTheTextureCorners)
{
    ScreenElement plain(0, 0, 0.5f, 0.5f, graphics, nullptr, nullptr);
    plain.setRotation(1.0f);
    EXPECT_EQ(plain.rotation(), 0.0f) << "nothing happens without a texture";
    EXPECT_EQ(plain.quadVertices()[CORNER_TOP_LEFT].u, 0.0f);

    // The sides of the texture differ so that swapped axes would show: half a texel is 0.5 / 8 =
    // 0.0625 across and 0.5 / 4 = 0.125 down. The far corner is one minus each.
    ScreenElement e(0, 0, 0.5f, 0.5f, graphics, texture(8, 4), nullptr);
    const ScreenVertex* q = e.quadVertices();
    // Half-texel insets while not rotated.
    EXPECT_EQ(q[CORNER_TOP_LEFT].u, 0.0625f);
    EXPECT_EQ(q[CORNER_TOP_LEFT].v, 0.125f);
    EXPECT_EQ(q[CORNER_BOTTOM_RIGHT].u, 0.9375f);
    EXPECT_EQ(q[CORNER_BOTTOM_RIGHT].v, 0.875f);

    // Each row lists u and v in vertex order, clockwise from the top left as the first row shows.
    // Setting an angle, even 0, replaces the half-texel insets with the full 0 to 1 range.
    const struct {
        float angle;
        float uv[4][2];
    } table[] = {
        {0.0f, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        // The image turns by the angle, so its coordinates turn back.
        {float(M_PI / 2), {{0, 1}, {0, 0}, {1, 0}, {1, 1}}},
        {float(M_PI), {{1, 1}, {0, 1}, {0, 0}, {1, 0}}},
    };
    for (const auto& row : table) {
        e.setRotation(row.angle);
        EXPECT_EQ(e.rotation(), row.angle);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(q[i].u, row.uv[i][0], 1e-6) << row.angle << " corner " << i;
            EXPECT_NEAR(q[i].v, row.uv[i][1], 1e-6) << row.angle << " corner " << i;
        }
    }
    e.setRotation(float(M_PI / 4));
    // The corner lies sqrt(0.5), about 0.7071, from the centre of the texture. An eighth of a turn
    // brings it level with the centre, so u is 0.5 - 0.7071 = -0.2071, outside the image, and v is
    // 0.5.
    EXPECT_NEAR(q[CORNER_TOP_LEFT].u, 0.5f - std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(q[CORNER_TOP_LEFT].v, 0.5f, 1e-6);
}

TEST_F(ScreenElementTest, TwoByTwoTextureShowsExactTexels)
{
    const std::vector<uint32_t> texels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
    // Four pixels show two texels each way. With the insets u runs from 0.25 to 0.75, so pixel x
    // samples 0.25 + x / 8, and x = 2 gives 0.5, the border between the texels.
    ScreenElement e(0, 0, 4.0f / 800.0f, 4.0f / 600.0f, graphics, texture(2, 2, texels), nullptr);
    graphics->clearTarget(0xFF000000);
    // Point sampling shows which texel each pixel takes.
    device->setTextureStageState(0, TSS_MAGFILTER, TEXF_POINT);
    device->setTextureStageState(0, TSS_MINFILTER, TEXF_POINT);
    ASSERT_EQ(e.drawElement(graphics, 0xFFFFFFFF), GFX_OK);
    // The filters belong to the shared device, and the linear check at the end of this test relies
    // on them being back.
    device->setTextureStageState(0, TSS_MAGFILTER, TEXF_LINEAR);
    device->setTextureStageState(0, TSS_MINFILTER, TEXF_LINEAR);
    const std::vector<uint32_t> p = screen();
    // Pixel centres 0, 1 and 3 fall inside a texel; pixel 2 sits on the seam.
    for (const int y : {0, 1, 3})
        for (const int x : {0, 1, 3})
            EXPECT_EQ(at(p, x, y), texels[size_t((y / 2) * 2 + x / 2)] & 0xFFFFFF) << x << "," << y;
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(at(p, 4, y), 0u) << "nothing right of the element";
        EXPECT_EQ(at(p, y, 4), 0u) << "nothing below the element";
    }

    // Linear filtering with the half-texel inset: the corners are the corner
    // texels unmixed, with nothing wrapped in from the opposite edge.
    graphics->clearTarget(0xFF000000);
    e.drawElement(graphics, 0xFFFFFFFF);
    // The first pixel samples the centre of the first texel, where the linear filter gives it full
    // weight. Sampling at 0 would mix in texels from the far edges, because the address mode
    // wraps.
    EXPECT_EQ(at(screen(), 0, 0), 0xFF0000u);
}

TEST_F(ScreenElementTest, ElementColourFadesAndTintsTheImage)
{
    // The element covers x 400 to 480 and y 300 to 360, so 420, 320 is inside it. The white image
    // lets the element colour through unchanged.
    ScreenElement e(0.5f, 0.5f, 0.1f, 0.1f, graphics, texture(4, 4, 0xFFFFFFFF), nullptr);
    graphics->clearTarget(0xFF000000);
    e.drawElement(graphics, 0xFF00FF00);
    EXPECT_EQ(at(screen(), 420, 320), 0x00FF00u);
    graphics->clearTarget(0xFF0000FF);
    e.drawElement(graphics, 0x80FFFFFF);
    // Alpha 0x80 is about one half, so white over 0x0000FF gives about 0x80 in red and green and
    // leaves blue at 0xFF. The distance of 2 allows for rounding in the blend.
    EXPECT_LE(test::colourDistance(at(screen(), 420, 320), 0x8080FF), 2) << "half alpha blends over the blue";
    // Drawing leaves the states it changed as they were.
    uint32_t value = 0;
    device->getRenderState(RS_ALPHABLENDENABLE, value);
    EXPECT_EQ(value, 0u);
    device->getRenderState(RS_ZENABLE, value);
    EXPECT_EQ(value, uint32_t(ZB_TRUE));
    device->getRenderState(RS_CULLMODE, value);
    EXPECT_EQ(value, uint32_t(CULL_CCW));
    device->getTextureStageState(0, TSS_ADDRESSU, value);
    EXPECT_EQ(value, uint32_t(TADDRESS_WRAP));
}

TEST_F(ScreenElementTest, CaptionInkStaysInsideItsBox)
{
    EXPECT_EQ(findFontFile("Verdana", false, false), test::testFontFile()) << "captions use the shipped font";
    // The g and q reach below the baseline and 0xE9 lies outside ASCII. The q also ends the hex
    // escape, where a letter from a to f would be read as part of it.
    const char* text = "Wg\xE9q";
    TextLabel label(text, 0.2f, 0.3f, 0.4f, 0.1f, graphics, input);
    graphics->clearTarget(0xFF000000);
    ASSERT_EQ(label.drawElement(graphics, 0xFFFFFFFF), GFX_OK);
    const TextSize size = measure(text);
    const int left = int(label.captionX()), top = int(label.captionY());
    const std::vector<uint32_t> p = screen();
    int inside = 0, outside = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            if (at(p, x, y) == 0)
                continue;
            // The right and bottom bounds are exclusive: left + size.width is already the first
            // column outside.
            if (x >= left && x < left + size.width && y >= top && y < top + size.height)
                ++inside;
            else
                ++outside;
        }
    EXPECT_GT(inside, 30);
    EXPECT_EQ(outside, 0);
    // The box is centred in the element both ways.
    EXPECT_EQ(left, 160 + (320 - size.width) / 2);
    // No alignment was set, so this is the default. The element starts at 0.3 * 600 = 180 and is
    // 60 high.
    EXPECT_EQ(top, 180 + (60 - size.height) / 2);
}

TEST(UiTextureFiles, LoadsAnImageFileAndLeavesTheOutputOnFailure)
{
    vx::test::SharedDevice& shared = vx::test::sharedDevice();
    ASSERT_NE(shared.graphics, nullptr);
    // A marker address that is compared and never followed: if the failed load wrote to the
    // output, even null, the comparison would show it.
    UiTexture* texture = reinterpret_cast<UiTexture*>(0x1);
    EXPECT_TRUE(gfxFailed(createUiTexture(&texture, shared.graphics.get(), "no-such-picture.bmp")));
    EXPECT_EQ(texture, reinterpret_cast<UiTexture*>(0x1));

    const std::string path = std::string(VOLANTRIX_TEST_DATA) + "/widgets/knob.tga";
    texture = nullptr;
    ASSERT_EQ(createUiTexture(&texture, shared.graphics.get(), path), GFX_OK);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->textureWidth(), 8);
    EXPECT_EQ(texture->textureHeight(), 4);
    EXPECT_GT(texture->texture()->levelCount(), 1u) << "a full mip chain";
    // The caller owns the texture that createUiTexture hands out; no fixture frees it here.
    delete texture;
}
