// The shipped trainer on the shipped field, as the program flies it: the
// frame shows the aircraft's shadow on the ground beside it, the shine of
// its environment with either environment mode, and the second view inset,
// and draws the same frame without the work its extra passes need not repeat.

#include "FlightFixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "../tools/common/ImageFiles.h"

#include "aircraft/BodyPart.h"
#include "aircraft/FlyingModel.h"
#include "host/gfx/GfxDevice.h"
#include "platform/Renderer.h"
#include "widgets/UiTexture.h"
#include "world/ShadowTextureSet.h"

namespace vx::test {
namespace {

class ShippedTrainer : public FlightTest {
protected:
    void SetUp() override
    {
        FlightTest::SetUp();
        if (HasFatalFailure())
            return;
        namespace fs = std::filesystem;
        const fs::path content = VOLANTRIX_CONTENT_DIR;
        fs::create_directory_symlink(content / "models" / "Trainer", install.path / "models" / "Trainer");
        fs::create_directory_symlink(content / "landscapes" / "3d" / "Ridgefield",
                                     install.path / "landscapes" / "3d" / "Ridgefield");
        modelNames = {"Trainer"};
        landscape3dNames = {"Ridgefield"};
        landscape3dLoader = savedLoader;
        settings.singlePilot.view = CAMERA_CHASE;
        settings.views.chaseView = 8.0f;
        settings.wind.strength = 0;
        settings.singlePilot.dials = false;
    }

    SinglePilotFlightScreen& begin()
    {
        flight = std::make_unique<SinglePilotFlightScreen>();
        driver = std::make_unique<FlightDriver>(*flight);
        EXPECT_EQ(driver->load(), 0);
        driver->frameMs = 20;
        // The intro has gone and the chase camera has closed in on the aircraft at its start.
        driver->frames(100);
        return *flight;
    }

    std::vector<std::uint32_t> frame()
    {
        flight->render();
        std::vector<std::uint32_t> px = readBackBuffer(*graphics);
        if (const char* dump = std::getenv("SHADOW_PICTURE")) {
            vxtools::Picture p;
            p.width = SHARED_WIDTH;
            p.height = SHARED_HEIGHT;
            p.bgra.resize(px.size() * 4);
            for (size_t i = 0; i < px.size(); ++i)
                for (int k = 0; k < 4; ++k)
                    p.bgra[i * 4 + k] = uint8_t(k == 3 ? 255 : px[i] >> (8 * k));
            vxtools::writeFile(std::string(dump) + std::to_string(pictures++) + ".tga", vxtools::encodeTga(p));
        }
        return px;
    }

    static int brightness(std::uint32_t c) { return int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF); }

    int pictures = 0;
};

TEST_F(ShippedTrainer, ItsShadowLiesOnTheGroundBesideIt)
{
    SinglePilotFlightScreen& f = begin();
    ASSERT_NE(f.aircraft, nullptr);
    BodyPart* main = f.aircraft->getPart(0);
    ASSERT_NE(main->shadowSet, nullptr) << "part 0 casts the aircraft's shadow";
    EXPECT_EQ(main->shadowSet->levelSize(0), 128) << "Shadow Detail 0";
    const std::vector<std::uint32_t> shaded = frame();
    ASSERT_GE(main->lodLevel, 0);
    EXPECT_EQ(main->shadowSet->levelDrawn[std::size_t(main->lodLevel)], 1);

    // The same frame without the shadow set: only the shadow differs.
    ShadowTextureSet* set = main->shadowSet;
    main->shadowSet = nullptr;
    const std::vector<std::uint32_t> plain = frame();
    main->shadowSet = set;

    int darker = 0, brighter = 0;
    double sumX = 0, sumY = 0;
    for (int y = 0; y < SHARED_HEIGHT; ++y) {
        for (int x = 0; x < SHARED_WIDTH; ++x) {
            const std::size_t i = std::size_t(y) * SHARED_WIDTH + std::size_t(x);
            const int d = brightness(plain[i]) - brightness(shaded[i]);
            if (d > 30) {
                ++darker;
                sumX += x;
                sumY += y;
            } else if (d < -6) {
                ++brighter;
            }
        }
    }
    EXPECT_GT(darker, 150) << "a shadow the size of the aircraft";
    EXPECT_EQ(brighter, 0) << "a shadow only darkens";
    if (darker > 0) {
        // Below the middle of the chase view, where the ground under the aircraft shows.
        EXPECT_GT(sumY / darker, SHARED_HEIGHT * 0.45);
        EXPECT_NEAR(sumX / darker, SHARED_WIDTH * 0.5, SHARED_WIDTH * 0.25);
    }
    // Rendering the shadow leaves no state behind: the next frame is the same.
    EXPECT_EQ(frame(), shaded);
}

TEST_F(ShippedTrainer, EnvironmentModesShineOnTheAircraftAndTheSecondViewShowsIt)
{
    std::vector<std::vector<std::uint32_t>> frames;
    for (int mode : {0, 1, 2}) {
        settings.graphics.envMapping = mode;
        SinglePilotFlightScreen& f = begin();
        ASSERT_NE(f.aircraft, nullptr);
        EXPECT_EQ(f.scene->environmentTargets.textureExists(), mode == 1);
        EXPECT_EQ(f.scene->environmentTargets.cubeExists(), mode == 2);
        frames.push_back(frame());
        flight.reset();
    }
    const auto differing = [](const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
        int n = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            n += std::abs(brightness(a[i]) - brightness(b[i])) > 12;
        return n;
    };
    // The shine is on the aircraft only, in the middle of the chase view.
    EXPECT_GT(differing(frames[0], frames[1]), 100);
    EXPECT_GT(differing(frames[0], frames[2]), 100);

    settings.graphics.envMapping = 0;
    settings.singlePilot.multicamSize = 2;
    settings.singlePilot.multicamPos = 1;
    settings.singlePilot.multicamView = CAMERA_CHASE;
    SinglePilotFlightScreen& f = begin();
    EXPECT_EQ(f.scene->multicamSize, 2);
    EXPECT_EQ(f.scene->multicamCorner, 1);
    const std::vector<std::uint32_t> inset = frame();
    const int w = SHARED_WIDTH / 3, h = SHARED_HEIGHT / 3;
    const int x0 = SHARED_WIDTH - w, y0 = SHARED_HEIGHT - h;
    // Bottom right: its left and top edges are white, the right and bottom ones are not.
    const auto at = [&](int x, int y) { return inset[std::size_t(y) * SHARED_WIDTH + std::size_t(x)] & 0xFFFFFFu; };
    EXPECT_EQ(at(x0, y0 + h / 2), 0xFFFFFFu);
    EXPECT_EQ(at(x0 + w / 2, y0), 0xFFFFFFu);
    EXPECT_NE(at(SHARED_WIDTH - 1, y0 + h / 2), 0xFFFFFFu);
    EXPECT_NE(at(x0 + w / 2, SHARED_HEIGHT - 1), 0xFFFFFFu);
    // The chase camera's narrow view fills the inset with the aircraft's middle.
    EXPECT_NE(at(x0 + w / 2, y0 + h / 2), at(x0 + 3, y0 + 3));
    // Outside the inset the frame is the main view as before.
    EXPECT_EQ(at(2, 2), frames[0][2 * SHARED_WIDTH + 2] & 0xFFFFFFu);
    // The multicam size key turns it off and the inset is gone.
    tap(KEY_MULTICAM_SIZE);
    tap(KEY_MULTICAM_SIZE);
    tap(KEY_MULTICAM_SIZE);
    EXPECT_EQ(f.scene->multicamSize, 0);
    EXPECT_EQ(settings.singlePilot.multicamSize, 0);
}

// Each extra pass on its shortcuts (copies of render targets kept in GL, a
// locked back buffer sending back only its changed pixels, shadow levels
// kept while the aircraft has not moved) draws the very frame it draws
// without them, and the shortcuts leave out the work they are for.
TEST_F(ShippedTrainer, ExtraPassesDrawTheSameFrameWithoutTheirRepeatedWork)
{
    struct Case {
        const char* name;
        int envMapping, multicamSize;
    };
    for (const Case c : {Case{"environment texture", 1, 0}, Case{"environment cube", 2, 0},
                         Case{"second view", 0, 1}}) {
        SCOPED_TRACE(c.name);
        settings.graphics.envMapping = c.envMapping;
        settings.singlePilot.multicamSize = c.multicamSize;
        settings.singlePilot.multicamView = CAMERA_CHASE;
        SinglePilotFlightScreen& f = begin();
        ASSERT_NE(f.aircraft, nullptr);
        ShadowTextureSet* shadow = f.aircraft->getPart(0)->shadowSet;
        ASSERT_NE(shadow, nullptr);
        GfxDevice* device = renderer->device();
        device->setPixelsStayInGl(false);
        shadow->keepUnchangedLevels = false;
        const GfxStats beforeLongWay = device->stats();
        const std::vector<std::uint32_t> longWay = frame();
        const GfxStats longWork = device->stats() - beforeLongWay;
        device->setPixelsStayInGl(true);
        shadow->keepUnchangedLevels = true;
        frame();
        const GfxStats before = device->stats();
        const std::vector<std::uint32_t> shortWay = frame();
        const GfxStats work = device->stats() - before;
        EXPECT_EQ(shortWay, longWay);
        EXPECT_GT(longWork.uploadedBytes, 0u) << "the long way sends shadow texels every pass";
        // frame() reads the back buffer once itself.
        const std::uint64_t screen = std::uint64_t(SHARED_WIDTH) * SHARED_HEIGHT;
        if (c.multicamSize == 0) {
            EXPECT_EQ(work.readBackPixels, screen);
            EXPECT_EQ(work.uploadedBytes, 0u);
        } else {
            // The frame's edges are drawn on the locked back buffer: it is read whole, and
            // only the two edges go back.
            EXPECT_EQ(work.readBackPixels, 2 * screen);
            EXPECT_LE(work.uploadedBytes, std::uint64_t(SHARED_WIDTH + SHARED_HEIGHT) * 4);
            EXPECT_GT(longWork.uploadedBytes, screen * 4) << "the long way sends the whole frame back";
        }
        if (c.envMapping == 1) {
            EXPECT_EQ(work.copiedPixels, longWork.copiedPixels) << "the environment picture is still copied";
            EXPECT_GT(longWork.readBackPixels, screen) << "the long way reads it back";
        }
        flight.reset();
    }
}

class PhotoEnvironment : public FlightTest {};

TEST_F(PhotoEnvironment, TheLandscapesPictureIsTheShineWhenEnvironmentMappingIsOn)
{
    photoLandscapeLoader = [](const std::string&, const SceneSetup& setup, SoundDevice*) {
        return generatedField(setup);
    };
    settings.singlePilot.photo = true;
    vxtools::Picture picture;
    picture.width = picture.height = 8;
    picture.bgra.assign(8 * 8 * 4, 255);
    vxtools::writeFile((install.path / "landscapes/photo/TestPhoto/envMap.bmp").string(), vxtools::encodeBmp(picture));
    for (int mode : {0, 1, 2}) {
        settings.graphics.envMapping = mode;
        flight = std::make_unique<SinglePilotFlightScreen>();
        driver = std::make_unique<FlightDriver>(*flight);
        ASSERT_EQ(driver->load(), 0);
        Scene& scene = *flight->scene;
        EXPECT_FALSE(scene.environmentTargets.textureExists() || scene.environmentTargets.cubeExists())
            << "a photographic landscape renders no environment";
        if (mode == 0) {
            EXPECT_EQ(scene.environmentPicture, nullptr);
            EXPECT_EQ(scene.environmentTexture, nullptr);
        } else {
            ASSERT_NE(scene.environmentPicture, nullptr) << mode;
            EXPECT_EQ(scene.environmentTexture, scene.environmentPicture->texture());
            EXPECT_EQ(scene.environmentPicture->textureWidth(), 8);
        }
        driver.reset();
        flight.reset();
    }
}

} // namespace
} // namespace vx::test
