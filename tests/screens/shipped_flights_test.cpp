// Every shipped aircraft flown in both shipped landscapes, as the pages
// choose them: the flight loads, and its first frame shows the aircraft (the
// pixels its parts cover) and, in the photographic landscape, the panorama
// behind it with its sky above the horizon.

#include "FlightFixture.h"

#include "aircraft/BodyPart.h"
#include "aircraft/FlyingModel.h"
#include "scenery/PhotoLandscape.h"
#include "scenery/PhotoSky.h"

#include <algorithm>

namespace vx::test {
namespace {

// Flies the real content: the fixture switches to the content folder, reads its lists and installs
// the landscape loaders, so a test picks aircraft and landscapes by their index in those lists.
class ShippedFlight : public FlightTest {
protected:
    void SetUp() override
    {
        FlightTest::SetUp();
        if (HasFatalFailure())
            return;
        installDir = VOLANTRIX_CONTENT_DIR;
        ASSERT_TRUE(changeDirectory(installDir));
        ASSERT_EQ(loadContentLists(settings, nullptr), 0);
        landscape3dLoader = savedLoader;
        // The loader returns a raw pointer, so release() passes ownership of the landscape to
        // whoever called it.
        photoLandscapeLoader = [](const std::string& file, const SceneSetup& setup, SoundDevice* device) {
            return loadPhotoLandscape(file, setup, device).release();
        };
    }

    // Renders without advancing the flight, so two pictures taken in a row differ by what the test
    // changed in between and not by motion.
    std::vector<uint32_t> frame(SinglePilotFlightScreen& f)
    {
        f.render();
        return readBackBuffer(*graphics);
    }
    void hideAircraft(SinglePilotFlightScreen& f, bool hide)
    {
        for (int i = 0; i < f.aircraft->numParts; ++i)
            f.aircraft->parts[size_t(i)]->hide = hide ? 1 : 0;
    }
};

// Compares colour and ignores the top byte of the pixel. The rows run from y0 up to but not
// including y1, as fractions of the height: 0 to 0.25 of 600 rows covers rows 0 to 149. Both
// pictures must hold a full screen.
int countDiffering(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, float y0 = 0, float y1 = 1)
{
    int n = 0;
    for (int y = int(y0 * SHARED_HEIGHT); y < int(y1 * SHARED_HEIGHT); ++y)
        for (int x = 0; x < SHARED_WIDTH; ++x)
            n += (a[size_t(y) * SHARED_WIDTH + x] & 0xFFFFFF) != (b[size_t(y) * SHARED_WIDTH + x] & 0xFFFFFF);
    return n;
}

TEST_F(ShippedFlight, EveryAircraftFliesInBothLandscapes)
{
    // The test selects landscape 0 in both lists and makes eight flights from four models, so the
    // lists are pinned down first.
    ASSERT_EQ(landscape3dNames, (std::vector<std::string>{"Ridgefield"}));
    ASSERT_EQ(landscapePhotoNames, (std::vector<std::string>{"Ridgefield"}));
    ASSERT_EQ(modelNames.size(), 4u);
    // Keeps the dials out of the pictures that are compared below.
    settings.singlePilot.dials = false;
    for (bool photo : {true, false}) {
        for (int aircraft = 0; aircraft < int(modelNames.size()); ++aircraft) {
            SCOPED_TRACE(modelNames[size_t(aircraft)] + (photo ? " over the photographs" : " in the 3D field"));
            settings.singlePilot.aircraft = aircraft;
            settings.singlePilot.landscape = 0;
            settings.singlePilot.photo = photo;
            flight = std::make_unique<SinglePilotFlightScreen>();
            driver = std::make_unique<FlightDriver>(*flight);
            ASSERT_EQ(driver->load(), 0);
            SinglePilotFlightScreen& f = *flight;
            ASSERT_NE(f.aircraft, nullptr);
            ASSERT_EQ(bool(f.scene->photoSky), photo);
            driver->frame();

            // The same moment is drawn with and without the aircraft's parts, so the pixels that
            // differ are those the aircraft covers. The second picture also serves as the clear
            // view of the sky further down.
            const std::vector<uint32_t> shown = frame(f);
            hideAircraft(f, true);
            const std::vector<uint32_t> without = frame(f);
            hideAircraft(f, false);
            EXPECT_GT(countDiffering(shown, without), 150) << "the aircraft is in the picture";

            if (photo) {
                // The stand camera of the one pilot position, the panorama aimed along it.
                EXPECT_EQ(f.scene->views[0].cameraMode, CAMERA_STAND);
                auto& sky = static_cast<PhotoSky&>(*f.scene->photoSky);
                // Measures the angle from north on either side: a heading of 350 gives min(350,
                // 10) = 10, the same as a heading of 10.
                EXPECT_LT(std::min(sky.heading, 360 - sky.heading), 20.0f) << "the pilot looks north at the aircraft";
                // Drawn alone into a black frame, the panorama gives the picture above the horizon.
                graphicsDevice->clearTargetAndDepth(0xFF000000u, 1.0f);
                sky.drawPhotoSky(graphicsDevice);
                const std::vector<uint32_t> panorama = readBackBuffer(*graphics);
                // The number of pixels in the top quarter: 150 rows of 800 make 120000, so up to
                // 1199 of them may differ from the panorama.
                const int top = int(0.25f * SHARED_HEIGHT) * SHARED_WIDTH;
                EXPECT_LT(countDiffering(without, panorama, 0, 0.25f), top / 100) << "the sky is the photographs'";
                int black = 0;
                // The target was cleared to black, so a pixel that is still black is one the
                // panorama did not cover. Rows are stored from the top, so the first `top` entries
                // are the upper quarter.
                for (int i = 0; i < top; ++i)
                    black += (panorama[size_t(i)] & 0xFFFFFF) == 0;
                EXPECT_EQ(black, 0) << "the photographs fill the screen above the horizon";
                // The photographs' sky is lighter than their ground.
                const auto luma = [&](int y) {
                    long sum = 0;
                    for (int x = 0; x < SHARED_WIDTH; ++x) {
                        const uint32_t c = panorama[size_t(y) * SHARED_WIDTH + x];
                        sum += ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF);
                    }
                    // The mean of red, green and blue added together along one row, from 0 to 765.
                    // Row 20 lies in the sky and row 580 in the ground.
                    return sum / SHARED_WIDTH;
                };
                EXPECT_GT(luma(20), luma(SHARED_HEIGHT - 20));
            }
            // Destroyed before the next round, since make_unique would otherwise build the new
            // flight while the old one still existed.
            flight.reset();
            driver.reset();
        }
    }
}

} // namespace
} // namespace vx::test
