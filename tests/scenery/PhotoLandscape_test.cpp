// The photographic landscape loader: the shipped twin and generated folders
// load into a scene with its panorama, one start in every list, an unseen
// ground that the ground model is built from; malformed or incomplete
// folders give no scene.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "PhotoFolder.h"
#include "host/files/Files.h"
#include "scenery/PhotoLandscape.h"
#include "scenery/PhotoSky.h"
#include "shell/Globals.h"
#include "support/TestMeshes.h"
#include "support/shared_device.h"
#include "widgets/ScreenElement.h"
#include "widgets/UiTexture.h"
#include "world/GroundModel.h"
#include "world/Scene.h"
#include "world/WorldObject.h"

namespace vx {
namespace {

// Loads a folder the way the tests below need it and reaches into the resulting panorama. The base
// class puts the former current directory back after each test.
class PhotoFolderTest : public test::PhotoDeviceTest {
protected:
    // Makes dir current first, because the scene file is named relative to it. The checks are
    // EXPECT ones since ASSERT cannot be used in a function that returns a value; the caller must
    // therefore test the result for null itself.
    std::unique_ptr<Scene> loadFrom(const std::string& dir, const std::string& sceneFile, bool highResolution)
    {
        EXPECT_TRUE(changeDirectory(dir));
        SceneSetup setup;
        setup.photoRes = highResolution ? 1 : 0;
        std::unique_ptr<Scene> scene = loadPhotoLandscape(sceneFile, setup, nullptr);
        EXPECT_EQ(currentDirectory(), std::filesystem::path(dir).string()) << "the folder stays current";
        return scene;
    }
    // The reference belongs to the scene and dies with it. The scene must have a photoSky, so
    // callers check that loading succeeded before they come here.
    static PhotoSky& skyOf(Scene& scene) { return static_cast<PhotoSky&>(*scene.photoSky); }
};

// The expected numbers are those of the Ridgefield content, so a change to its scene file needs
// the same change here.
TEST_F(PhotoFolderTest, ShippedTwinLoadsItsPanoramaGroundAndStart)
{
    const std::string dir = std::string(VOLANTRIX_CONTENT_DIR) + "/landscapes/photo/Ridgefield";
    for (bool high : {false, true}) {
        SCOPED_TRACE(high ? "high resolution" : "low resolution");
        std::unique_ptr<Scene> scene = loadFrom(dir, "Ridgefield.scn", high);
        ASSERT_NE(scene, nullptr);
        PhotoSky& sky = skyOf(*scene);
        EXPECT_FLOAT_EQ(sky.horizonFraction, 0.6f);
        EXPECT_FLOAT_EQ(sky.fieldOfView, 54);
        EXPECT_FLOAT_EQ(sky.verticalExtent, 90);
        // The horizon fraction splits the 90 degrees: 0.6 x 90 = 54 above it, and the remaining 36
        // below as the negative limit.
        EXPECT_FLOAT_EQ(sky.minimumPitch, -36);
        EXPECT_FLOAT_EQ(sky.maximumPitch, 54);
        for (int k = 0; k < PHOTO_COUNT; ++k) {
            ASSERT_NE(sky.photographs[size_t(k)], nullptr) << k;
            ASSERT_NE(sky.photoElements[size_t(k)], nullptr) << k;
            // The element draws the very texture held in the same slot, so the two arrays have to
            // stay in step.
            EXPECT_EQ(sky.photoElements[size_t(k)]->elementTexture(), sky.photographs[size_t(k)].get());
        }
        // Extent 1000.
        EXPECT_FLOAT_EQ(scene->viewRange, 1000);
        EXPECT_FLOAT_EQ(scene->viewRangeSq, 1000000);
        EXPECT_FLOAT_EQ(scene->farClip, 2000);
        EXPECT_FLOAT_EQ(scene->nearClip, 0.1f);
        // From extent 1000 the scene starts at -2000 and the grid spans 4000, which makes each of
        // the 10 columns 400 wide.
        EXPECT_FLOAT_EQ(scene->sceneMin.x, -2000);
        EXPECT_FLOAT_EQ(scene->sceneSize.y, 2000);
        EXPECT_FLOAT_EQ(scene->gridOriginZ, -2000);
        EXPECT_FLOAT_EQ(scene->gridSizeX, 4000);
        EXPECT_EQ(scene->gridColumns, 10);
        EXPECT_EQ(scene->clearColour, 0xFFBDCFE3u);
        EXPECT_EQ(scene->fogColour, 0xFFBDCFE3u);
        EXPECT_EQ(scene->ambientColour, 0xFF5C6670u);
        // Each list holds the same single start, 4 in front of the origin and facing +z. The count
        // is asserted before element 0 is read, as an empty list has none.
        for (int list = 0; list < START_LIST_COUNT; ++list) {
            ASSERT_EQ(scene->startCounts[list], 1) << list;
            const StartPosition& s = scene->startLists[list][0];
            EXPECT_EQ(s.x, 0);
            EXPECT_EQ(s.z, 4);
            EXPECT_EQ(s.directionZ, 1);
            EXPECT_EQ(s.flag, 1);
        }
        // The ground is one unseen TER_SQUARE whose mesh the ground model is made of.
        ASSERT_EQ(scene->objects.size(), 1u);
        EXPECT_EQ(scene->objects[0]->objectType, TER_SQUARE);
        ASSERT_NE(scene->objects[0]->model, nullptr);
        ASSERT_NE(scene->groundModel, nullptr);
        EXPECT_NEAR(scene->groundHeightAt(0, 0), 0.0f, 0.5f) << "the pilot stands on the ground";
        EXPECT_GT(scene->groundModel->maxX - scene->groundModel->minX, 500.0f);
        EXPECT_FLOAT_EQ(scene->viewRange, 1000) << "finalising keeps the extent's view range";
    }
    // The high-resolution set is the larger one.
    const int low = skyOf(*loadFrom(dir, "Ridgefield.scn", false)).photographs[0]->textureWidth();
    // The temporary scene lives to the end of the full statement, long enough to read the width; a
    // reference kept from skyOf would dangle.
    const int high = skyOf(*loadFrom(dir, "Ridgefield.scn", true)).photographs[0]->textureWidth();
    EXPECT_GT(high, low);
}

// Slot 3 is the fourth photograph, so its file is L4.bmp at 64 x 32 or 4.bmp at 128 x 64, the
// default sizes of PhotoFolderValues.
TEST_F(PhotoFolderTest, PhotoResChoosesThePhotographSet)
{
    test::writePhotoFolder(folder.path, "field");
    for (bool high : {false, true}) {
        std::unique_ptr<Scene> scene = loadFrom(folder.path.string(), "field.scn", high);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(skyOf(*scene).photographs[3]->textureWidth(), high ? 128 : 64);
        EXPECT_EQ(skyOf(*scene).photographs[3]->textureHeight(), high ? 64 : 32);
    }
}

TEST_F(PhotoFolderTest, FoldersThatCannotBeFlownGiveNoScene)
{
    // Each case changes one value of an otherwise loadable folder, so a refusal can be traced to
    // that value.
    struct Case {
        const char* name;
        std::function<void(test::PhotoFolderValues&)> change;
    };
    // The word "high" also reaches the strtof of writePhotoFolder, which yields 0: the photographs
    // are still written, all ground, and only the scene text is bad. "nan" is a case of its own
    // because number parsers such as strtof accept it and every ordered comparison with it is
    // false, so a test for "not above 0" written as <= 0 would let it through.
    const Case cases[] = {
        {"vertical extent 0 (pitch limits of 0 / 0)", [](auto& v) { v.vertical = "0"; }},
        {"negative vertical extent", [](auto& v) { v.vertical = "-90"; }},
        {"field of view 0", [](auto& v) { v.fieldOfView = "0"; }},
        {"extent 0", [](auto& v) { v.extent = "0"; }},
        {"a word for a number", [](auto& v) { v.horizon = "high"; }},
        {"not a number", [](auto& v) { v.vertical = "nan"; }},
        {"a colour that is not hexadecimal", [](auto& v) { v.clear = "sky"; }},
        {"no ground mesh", [](auto& v) { v.groundMesh = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case: in a shared one the ground.x written by an earlier case would
        // still be there for the case that leaves the mesh out.
        test::TempFolder dir{"photo-bad"};
        test::PhotoFolderValues values;
        c.change(values);
        test::writePhotoFolder(dir.path, "field", values);
        EXPECT_EQ(loadFrom(dir.path.string(), "field.scn", false), nullptr);
    }
    // A missing and a truncated scene file.
    test::writePhotoFolder(folder.path, "field");
    // The folder itself is complete here, so the null result comes from the scene file alone.
    EXPECT_EQ(loadFrom(folder.path.string(), "other.scn", false), nullptr);
    const std::string text = test::photoSceneText({});
    // Cuts the text before its FOV line, which drops FOV and VERTICAL and keeps everything up to
    // HORIZON. The temporary stream closes at the end of the statement, so the shorter file is on
    // disk before it is loaded.
    std::ofstream(folder.path / "field.scn") << text.substr(0, text.find("FOV"));
    EXPECT_EQ(loadFrom(folder.path.string(), "field.scn", false), nullptr);
}

TEST_F(PhotoFolderTest, AMissingPhotographOtherThanTheFirstLeavesAGap)
{
    test::PhotoFolderValues values;
    // A ground colour of 0 makes writePhotoFolder skip both L3.bmp and 3.bmp.
    values.ground[2] = 0;
    test::writePhotoFolder(folder.path, "field", values);
    std::unique_ptr<Scene> scene = loadFrom(folder.path.string(), "field.scn", false);
    ASSERT_NE(scene, nullptr);
    PhotoSky& sky = skyOf(*scene);
    // The gap keeps its slot; the later photographs do not move up, or they would appear 60
    // degrees away from their place.
    EXPECT_EQ(sky.photographs[2], nullptr);
    EXPECT_NE(sky.photographs[1], nullptr);
    EXPECT_NE(sky.photographs[3], nullptr);

    // Looking into the gap leaves the clear colour there; the rest is drawn.
    renderer->setViewport(0, 0, 0, test::SHARED_WIDTH, test::SHARED_HEIGHT, 0, 1);
    graphics->clearTargetAndDepth(0xFF000000u, 1.0f);
    // Photograph 3 covers headings 120 to 180 and the view is 54 wide, so 123 to 177 lies wholly
    // inside the gap.
    sky.heading = 150; // the middle of photograph 3
    sky.drawPhotoSky(graphics);
    // Row 500 is below the horizon, where a drawn photograph would show its ground colour. Alpha
    // is masked off, so only the colour counts.
    EXPECT_EQ(test::readBackBuffer(*graphics)[500 * test::SHARED_WIDTH + 400] & 0xFFFFFFu, 0u);
    // Heading 90 looks at 63 to 117, all within photograph 2, which covers the pixel without
    // another clear.
    sky.heading = 90;
    sky.drawPhotoSky(graphics);
    EXPECT_EQ(test::readBackBuffer(*graphics)[500 * test::SHARED_WIDTH + 400] | 0xFF000000u, values.ground[1]);
}

// The scene pass draws the panorama first, behind the objects, and projects
// the objects with the angles the photographs show: a box seen 20 degrees to
// the right of the look lies where the panorama shows heading 20.
TEST_F(PhotoFolderTest, ThePassDrawsThePanoramaBehindObjectsAtMatchingAngles)
{
    test::PhotoFolderValues values;
    test::writePhotoFolder(folder.path, "field", values);
    std::unique_ptr<Scene> scene = loadFrom(folder.path.string(), "field.scn", false);
    ASSERT_NE(scene, nullptr);
    std::unique_ptr<Mesh> box = test::boxMesh(renderer, 2.0f, 0.1f, 0.1f, 0.1f);
    ASSERT_NE(box, nullptr);
    // The object keeps a plain pointer to the mesh, taken while box still owns it. Moving box into
    // cachedModels below leaves the mesh at its address and lets it live on with the scene.
    auto* marker = new WorldObject(box.get());
    marker->objectType = STANDARD;
    const float heading = 20 * 3.14159265f / 180;
    // Heading 0 is +z and 90 is +x, hence the sine for x and the cosine for z: about (34.2, 0,
    // 94.0), level with the eye so that it sits on the horizon.
    marker->position = Vector3(100 * std::sin(heading), 0, 100 * std::cos(heading));
    marker->updateTransform();
    marker->scene = scene.get();
    scene->cachedModels.push_back(std::move(box));
    scene->cachedModelNames.push_back("marker.x");
    ASSERT_TRUE(scene->addObject(marker));

    const Vector3 eye(0, 0, 0), at(0, 0, 10);
    const Matrix view = matrixLookAtLH(eye, at, Vector3(0, 1, 0));
    renderer->setViewport(0, 0, 0, test::SHARED_WIDTH, test::SHARED_HEIGHT, 0, 1);
    std::vector<uint32_t> px;
    // The second frame culls with the projection the first one set.
    for (int frame = 0; frame < 2; ++frame) {
        graphics->clearTargetAndDepth(0xFF000000u, 1.0f);
        renderer->beginScene();
        scene->renderScene(renderer, view, eye, at, Vector3(0, 0, 1));
        renderer->endScene();
        px = test::readBackBuffer(*graphics);
    }
    const auto at_ = [&](int x, int y) { return px[size_t(y) * test::SHARED_WIDTH + size_t(x)] | 0xFF000000u; };
    PhotoSky& sky = skyOf(*scene);
    // The test never sets these two; they follow from the eye and the look passed to renderScene.
    EXPECT_FLOAT_EQ(sky.heading, 0);
    EXPECT_FLOAT_EQ(sky.pitch, 0);
    // The panorama spreads degrees evenly over pixels, so the height shows 54 x 600 / 800 = 40.5
    // degrees.
    EXPECT_NEAR(scene->fieldOfView, 40.5f * 3.14159265f / 180, 1e-5f) << "the vertical angle the photographs show";
    // Sky above the horizon, photograph 6 on the left and 1 on the right below it.
    EXPECT_EQ(at_(100, 50), values.sky);
    // At pitch 0 the horizon is in the middle row, 300, and heading 0 is the seam between
    // photographs 6 and 1 at column 400.
    EXPECT_EQ(at_(100, 550), values.ground[5]);
    EXPECT_EQ(at_(700, 550), values.ground[0]);
    // The box, dark, on the horizon in the middle row.
    int first = -1, last = -1;
    for (int x = 0; x < test::SHARED_WIDTH; ++x) {
        const uint32_t c = at_(x, 300);
        // Dark in all three channels means the box: the white sky and each of the generated ground
        // colours have at least one channel at FF.
        if (((c >> 16) & 0xFF) < 0x60 && ((c >> 8) & 0xFF) < 0x60 && (c & 0xFF) < 0x60) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    // Stops here if nothing dark was found, as the middle of -1 and -1 would say nothing about the
    // angle.
    ASSERT_GE(first, 0) << "the box is drawn over the panorama";
    const float panoramaX = 400 + 20.0f / 54 * 800; // 696
    // A perspective of 40.5 degrees vertically puts the box 300 x tan 20 / tan 20.25 = 296 right
    // of the middle, at 696 too. One of 54 degrees horizontally would give about 686, outside the
    // tolerance of 6.
    EXPECT_NEAR((first + last) / 2.0f, panoramaX, 6.0f);
}

} // namespace
} // namespace vx
