// The panorama: which photographs a view shows, where their quads lie and
// which part of each they show, the pitch range and clamp, the heading and
// elevation of a look, and the photographs drawn as real pixels.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PhotoFolder.h"
#include "host/files/Files.h"
#include "scenery/PhotoLandscape.h"
#include "scenery/PhotoSky.h"
#include "shell/Globals.h"
#include "support/shared_device.h"
#include "widgets/ScreenElement.h"
#include "widgets/UiTexture.h"
#include "world/Scene.h"

namespace vx {
namespace {

struct QuadCase {
    const char* name;
    float fieldOfView, heading;
    std::vector<PhotoQuad> quads; // h stands for half a texel of a 64-texel photograph
};

constexpr float H = 0.5f / 64;

// Horizon 0.6 of 90 degrees, at pitch 0.
void aim(PhotoSky& sky, float fieldOfView, float heading)
{
    sky.fieldOfView = fieldOfView;
    sky.setPitchRange(0.6f, 90);
    sky.heading = heading;
    sky.setPitch(0);
}

class PanoramaView : public test::PhotoDeviceTest {
protected:
    // The first photograph loaded, so that the half texel is that of a 64-texel width.
    void giveFirstPhotograph(PhotoSky& sky)
    {
        test::writeBmp((folder.path / "one.bmp").string(), 64, 32, test::solid(0xFF808080u));
        UiTexture* texture = nullptr;
        ASSERT_EQ(createUiTexture(&texture, graphics, (folder.path / "one.bmp").string()), GFX_OK);
        std::array<std::unique_ptr<UiTexture>, PHOTO_COUNT> photos;
        photos[0].reset(texture);
        sky.buildPhotoElements(std::move(photos), graphics);
    }
};

TEST_F(PanoramaView, QuadsAndTextureWindowsFollowHeadingAndFieldOfView)
{
    // Viewport 800 x 600; u runs over each photograph's width, x over the view's.
    const std::vector<QuadCase> cases = {
        {"heading 0 shows the end of photograph 6 and the start of 1", 54, 0,
         {{5, 0, 400, 0.55f, 1 - H}, {0, 400, 800, H, 0.45f}}},
        {"the middle of photograph 1", 54, 30, {{0, 0, 800, 0.05f, 0.95f}}},
        {"photograph 1 from its left edge", 54, 27, {{0, 0, 800, 0, 0.9f}}},
        {"heading 90", 54, 90, {{1, 0, 800, 0.05f, 0.95f}}},
        {"a full turn more is the same", 54, 387, {{0, 0, 800, 0, 0.9f}}},
        {"a negative heading wraps", 54, -333, {{0, 0, 800, 0, 0.9f}}},
        {"two turns back", 54, -720, {{5, 0, 400, 0.55f, 1 - H}, {0, 400, 800, H, 0.45f}}},
        {"field of view 90", 90, 60, {{0, 0, 400, 0.25f, 1 - H}, {1, 400, 800, H, 0.75f}}},
        {"above 60 degrees three photographs, each at its own place", 100, 30,
         {{5, 0, 160, 2.0f / 3, 1 - H}, {0, 160, 640, H, 1 - H}, {1, 640, 800, H, 1.0f / 3}}},
    };
    for (const QuadCase& c : cases) {
        SCOPED_TRACE(c.name);
        PhotoSky sky;
        aim(sky, c.fieldOfView, c.heading);
        giveFirstPhotograph(sky);
        const std::vector<PhotoQuad> quads = sky.visibleQuads(800, 600);
        ASSERT_EQ(quads.size(), c.quads.size());
        for (size_t i = 0; i < quads.size(); ++i) {
            EXPECT_EQ(quads[i].photo, c.quads[i].photo) << i;
            EXPECT_NEAR(quads[i].left, c.quads[i].left, 0.01f) << i;
            EXPECT_NEAR(quads[i].right, c.quads[i].right, 0.01f) << i;
            EXPECT_NEAR(quads[i].uLeft, c.quads[i].uLeft, 1e-5f) << i;
            EXPECT_NEAR(quads[i].uRight, c.quads[i].uRight, 1e-5f) << i;
        }
    }
}

TEST(PhotoSkyPitch, RangeClampAndVerticalTextureWindow)
{
    struct Case {
        float horizon, vertical, pitch;
        float minimum, maximum, held, vTop, vBottom;
    };
    // Field of view 54 on 800 x 600: the screen shows 40.5 degrees, a span s of 40.5 / vertical.
    const Case cases[] = {
        {0.6f, 90, 0, -36, 54, 0, 0.375f, 0.825f},       // horizon in the middle of the screen
        {0.6f, 90, 54, -36, 54, 54, 0, 0.45f},           // looking up to the limit: the top of the photograph
        {0.6f, 90, 80, -36, 54, 54, 0, 0.45f},           // beyond it: held
        {0.6f, 90, -36, -36, 54, -36, 0.55f, 1},         // looking down to the limit: its bottom
        {0.6f, 90, -50, -36, 54, -36, 0.55f, 1},
        {0.66f, 100, 10, -34, 66, 10, 0.3575f, 0.7625f}, // the defaults' range
        // A photograph 30 degrees high is shorter than the view (s 1.35): it is
        // shown from its top edge whatever the pitch.
        {0.5f, 30, 0, -15, 15, 0, 0, 1.35f},
        {0.5f, 30, -15, -15, 15, -15, 0, 1.35f},
        {0.5f, 30, 15, -15, 15, 15, 0, 1.35f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.horizon << " of " << c.vertical << " at " << c.pitch);
        PhotoSky sky;
        sky.setPitchRange(c.horizon, c.vertical);
        EXPECT_FLOAT_EQ(sky.minimumPitch, c.minimum);
        EXPECT_FLOAT_EQ(sky.maximumPitch, c.maximum);
        sky.setPitch(c.pitch);
        EXPECT_FLOAT_EQ(sky.pitch, c.held);
        sky.heading = 27;
        const std::vector<PhotoQuad> quads = sky.visibleQuads(800, 600);
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_NEAR(quads[0].vTop, c.vTop, 1e-5f);
        EXPECT_NEAR(quads[0].vBottom, c.vBottom, 1e-5f);
        EXPECT_TRUE(std::isfinite(quads[0].vTop));
    }
}

TEST(PhotoSkyLook, HeadingAndElevationOfALook)
{
    struct Case {
        Vector3 from, to;
        float heading, elevation;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}, 0, 0},
        {{0, 0, 0}, {1, 0, 0}, 90, 0},
        {{0, 0, 0}, {0, 0, -1}, 180, 0},
        {{0, 0, 0}, {-1, 0, 0}, 270, 0},
        {{0, 0, 0}, {-1, 0, 1}, 315, 0},
        {{0, 0, 0}, {1, 1, 1}, 45, 35.26439f},
        {{0, 0, 0}, {3, -3, -3}, 135, -35.26439f},
        {{10, 5, 10}, {10, 15, 20}, 0, 45},
        {{0, 0, 0}, {0, 1, 0}, 0, 90},   // straight up: no direction in the plane
        {{0, 0, 0}, {0, -2, 0}, 0, -90},
        {{2, 2, 2}, {2, 2, 2}, 0, 0},    // one point
        {{0, 0, 0}, {-1e-7f, 0, 1}, 0, 0}, // a hair west of north stays below 360
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.to.x << " " << c.to.y << " " << c.to.z);
        const float heading = headingDegrees(c.from, c.to);
        EXPECT_NEAR(heading, c.heading, 1e-3f);
        EXPECT_GE(heading, 0.0f);
        EXPECT_LT(heading, 360.0f);
        EXPECT_NEAR(elevationDegrees(c.from, c.to), c.elevation, 1e-3f);
    }
}

// Each photograph a colour of its own: the pixels show which one lies where.
TEST_F(PanoramaView, DrawnPhotographsFillTheirShareOfTheScreen)
{
    test::PhotoFolderValues values;
    values.horizon = "0"; // one colour top to bottom
    test::writePhotoFolder(folder.path, "field", values);
    ASSERT_TRUE(changeDirectory(folder.path.string()));
    std::unique_ptr<Scene> scene = loadPhotoLandscape("field.scn", SceneSetup(), nullptr);
    ASSERT_NE(scene, nullptr);
    auto& sky = static_cast<PhotoSky&>(*scene->photoSky);

    struct Case {
        float fieldOfView, heading;
        std::vector<std::pair<int, int>> columns; // x, photograph
    };
    const Case cases[] = {
        {54, 0, {{10, 5}, {390, 5}, {410, 0}, {790, 0}}},
        {54, 90, {{10, 1}, {400, 1}, {790, 1}}},
        {100, 30, {{10, 5}, {150, 5}, {170, 0}, {630, 0}, {650, 1}, {790, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fov " << c.fieldOfView << " heading " << c.heading);
        sky.fieldOfView = c.fieldOfView;
        sky.heading = c.heading;
        sky.setPitch(0);
        renderer->setViewport(0, 0, 0, test::SHARED_WIDTH, test::SHARED_HEIGHT, 0, 1);
        graphics->clearTargetAndDepth(0xFF000000u, 1.0f);
        sky.drawPhotoSky(graphics);
        const std::vector<uint32_t> px = test::readBackBuffer(*graphics);
        for (const auto& [x, photo] : c.columns) {
            for (int y : {5, 300, 595})
                EXPECT_EQ(px[size_t(y) * test::SHARED_WIDTH + size_t(x)] | 0xFF000000u, values.ground[size_t(photo)])
                    << "x " << x << " y " << y;
        }
    }

    // Without its first photograph the panorama draws nothing.
    sky.photoElements[0].reset();
    sky.photographs[0].reset();
    graphics->clearTargetAndDepth(0xFF000000u, 1.0f);
    sky.heading = 90;
    sky.drawPhotoSky(graphics);
    EXPECT_EQ(test::readBackBuffer(*graphics)[300 * test::SHARED_WIDTH + 400] & 0xFFFFFFu, 0u);
}

} // namespace
} // namespace vx
