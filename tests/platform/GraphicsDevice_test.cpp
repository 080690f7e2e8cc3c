/*
 * Exercises the device wrapper on a live window: clearing and reading back, text height, mode
 * lookup, device creation, loss and cursors. The fixture supplies a 64 x 64 window, device and
 * renderer, and tests that need another set-up call close() first and build the window, the
 * wrapper, initDirect3D and createDevice in that order. After such a rebuild the fixture's own
 * device pointer is not refilled, so those tests go through graphics.
 */
#include "GraphicsFixture.h"

using namespace vx;
using vx::test::GraphicsFixture;

TEST_F(GraphicsFixture, ClearFillsTheBackBufferAndReadsBack)
{
    EXPECT_EQ(graphics->screenWidth(), 64);
    EXPECT_EQ(graphics->screenHeight(), 64);
    graphics->clearTargetAndDepth(0xFF336699u, 1.0f);
    EXPECT_EQ(pixel(0, 0), 0x336699u);
    // The far corner of the 64 x 64 buffer, so a clear that stopped short would show. pixel()
    // drops the alpha byte, hence 0x336699 for a clear to 0xFF336699.
    EXPECT_EQ(pixel(63, 63), 0x336699u);
    EXPECT_EQ(graphics->present(), GFX_OK);
    EXPECT_EQ(graphics->testCooperativeLevel(), GFX_OK);
}

TEST(GraphicsDeviceFont, InfoFontHeightFollowsTheSmallerSide)
{
    // Heights step up at fixed sizes of the smaller side. The pairs around a step pin it exactly:
    // 480 gives 7 but 479 gives 6, 300 gives 6 but 299 gives 5, 1200 gives 12 but 1199 gives 10.
    // The 299 x 2000 case has the width as the smaller side.
    const struct {
        int w, h, expected;
    } cases[] = {{800, 600, 8}, {1024, 768, 10}, {640, 480, 7}, {1600, 1200, 12}, {320, 240, 5},
                 {400, 300, 6}, {1280, 479, 6}, {299, 2000, 5}, {1920, 1199, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(GraphicsDevice::infoFontHeight(c.w, c.h), c.expected) << c.w << "x" << c.h;
}

TEST_F(GraphicsFixture, ModesAndAdapters)
{
    ASSERT_GE(graphics->adapterCount(), 1u);
    EXPECT_EQ(graphics->findMode(99, 640, 480, FMT_X8R8G8B8, 60), -1);
    EXPECT_EQ(graphics->adapterModeCount(99), 0u);
    uint32_t w = 0, h = 0, rate = 0;
    GfxFormat format = FMT_UNKNOWN;
    graphics->adapterDisplayMode(0, w, h, format, rate);
    EXPECT_GT(w, 0u);
    EXPECT_EQ(format, FMT_X8R8G8B8);
    // The desktop mode is among the modes, found by its index.
    const int index = graphics->findMode(0, w, h, format, rate);
    ASSERT_GE(index, 0);
    // The refresh rate is part of the match: one hertz off is a miss, with no nearest mode taken.
    EXPECT_EQ(graphics->findMode(0, w, h, format, rate + 1), -1);
    // A failing query leaves the outputs as they were.
    uint32_t keep = 7;
    // One variable stands for three outputs, so a write through any of them would change the 7.
    graphics->adapterDisplayMode(99, keep, keep, format, keep);
    EXPECT_EQ(keep, 7u);
}

TEST_F(GraphicsFixture, WindowedDeviceIsOnAdapterZeroWithStencil)
{
    close();
    WindowConfig config;
    config.width = 32;
    config.height = 24;
    config.visible = false;
    window = Window::create(config);
    graphics = std::make_unique<GraphicsDevice>(window.get());
    ASSERT_EQ(graphics->initDirect3D(), GFX_OK);
    // Whatever adapter the settings name, a windowed device uses the first.
    ASSERT_EQ(graphics->createDevice(false, 5, 3, false, false), GFX_OK);
    EXPECT_EQ(graphics->adapter(), 0u);
    // The size comes from the window, 32 x 24, and not from the mode index 3 passed above.
    EXPECT_EQ(graphics->screenWidth(), 32);
    EXPECT_EQ(graphics->screenHeight(), 24);
    EXPECT_EQ(graphics->backBufferFormat(), FMT_X8R8G8B8);
    EXPECT_EQ(graphics->device()->presentParameters().autoDepthStencilFormat, FMT_D24S8);
    EXPECT_EQ(graphics->device()->presentParameters().swapEffect, SWAPEFFECT_DISCARD);
    EXPECT_EQ(graphics->device()->presentParameters().flags, PRESENTFLAG_LOCKABLE_BACKBUFFER);
    EXPECT_EQ(*graphics->devicePointer(), graphics->device());
    EXPECT_NE(graphics->deviceCaps()->textureCaps & PTEXTURECAPS_PROJECTED, 0u);
    EXPECT_GE(graphics->deviceCaps()->maxSimultaneousTextures, 2u);
    // One device per wrapper.
    EXPECT_EQ(graphics->createDevice(false, 0, 0, false, false), GFXERR_INVALIDCALL);
}

TEST_F(GraphicsFixture, FullScreenDeviceTakesTheModeAndItsDepthFormat)
{
    close();
    WindowConfig config;
    config.visible = false;
    window = Window::create(config);
    graphics = std::make_unique<GraphicsDevice>(window.get());
    ASSERT_EQ(graphics->initDirect3D(), GFX_OK);
    EXPECT_EQ(graphics->createDevice(true, 100000, 0, true, false), GFXERR_INVALIDCALL);
    // The refused call for adapter 100000 must leave the wrapper without a device, or this second
    // call would fail as a repeat.
    ASSERT_EQ(graphics->createDevice(true, 0, 0, true, true), GFX_OK);
    GfxDisplayMode mode;
    graphics->system()->enumAdapterModes(0, 0, mode);
    const GfxPresentParameters& p = graphics->device()->presentParameters();
    EXPECT_EQ(p.backBufferWidth, mode.width);
    EXPECT_EQ(p.backBufferFormat, mode.format);
    EXPECT_FALSE(p.windowed);
    EXPECT_EQ(p.autoDepthStencilFormat, mode.format == FMT_X8R8G8B8 ? FMT_D24S8 : FMT_D16);
    EXPECT_EQ(p.presentationInterval, PRESENT_INTERVAL_IMMEDIATE);
    EXPECT_EQ(p.swapEffect, SWAPEFFECT_COPY);
}

TEST_F(GraphicsFixture, LostDeviceIsReportedOnceThenNotReset)
{
    graphics->device()->markLost();
    // Asking changes the answer: the first query reports the loss, a later one that a reset is
    // due. The order of these three checks therefore matters.
    EXPECT_EQ(graphics->testCooperativeLevel(), GFXERR_DEVICELOST);
    EXPECT_EQ(graphics->present(), GFXERR_DEVICELOST);
    EXPECT_EQ(graphics->testCooperativeLevel(), GFXERR_DEVICENOTRESET);
    // The restore replaces the device and the renderer whole.
    renderer.reset();
    // The renderer was built from a raw pointer to this wrapper, so it has to go first.
    graphics.reset();
    graphics = std::make_unique<GraphicsDevice>(window.get());
    ASSERT_EQ(graphics->initDirect3D(), GFX_OK);
    ASSERT_EQ(graphics->createDevice(false, 0, 0, true, false), GFX_OK);
    renderer = std::make_unique<Renderer>(graphics.get());
    EXPECT_EQ(graphics->testCooperativeLevel(), GFX_OK);
    graphics->clearTarget(0xFF00FF00u);
    EXPECT_EQ(pixel(1, 1), 0x00FF00u);
}

TEST_F(GraphicsFixture, MonochromeCursorIsHalfItsMaskHigh)
{
    const GfxCursorBitmap arrow = standardArrowCursor();
    // A monochrome cursor stacks two masks in one bitmap, so 64 mask rows make a cursor 32 high.
    // With colour data, as below, 4 mask rows stay 4.
    ASSERT_EQ(arrow.maskHeight, 64u);
    ASSERT_EQ(graphics->setDeviceCursor(arrow), GFX_OK);
    uint32_t w = 0, h = 0;
    graphics->device()->cursorSize(w, h);
    EXPECT_EQ(w, 32u);
    EXPECT_EQ(h, 32u);
    GfxCursorBitmap colour;
    colour.width = 4;
    colour.maskHeight = 4;
    colour.mask.assign(16, 0);
    colour.colour.assign(16, 0xFF123456u);
    ASSERT_EQ(graphics->setDeviceCursor(colour), GFX_OK);
    graphics->device()->cursorSize(w, h);
    EXPECT_EQ(h, 4u);
    GfxCursorBitmap broken;
    broken.width = 4;
    broken.maskHeight = 4;
    // Neither mask nor colour words were supplied for the stated 4 x 4 size, so it is refused.
    EXPECT_EQ(graphics->setDeviceCursor(broken), GFX_E_FAIL);
}
