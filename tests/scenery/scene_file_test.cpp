// The scene file: the object section's comment and skip rules on in-memory
// streams, the header against a generated file, and which terrain files a
// load opens under the graphics settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "LandscapeFixture.h"
#include "scenery/SplatTerrainRenderer.h"
#include "widgets/UiTexture.h"
#include "world/GroundModel.h"
#include "world/ObjectGrid.h"
#include "world/Scene.h"
#include "world/WorldObject.h"

namespace vx {
namespace {

using test::objectLine;

// Reads scene text at two levels: single parts (object section, header, sound block) from strings
// in memory, and whole scenes loaded from a folder of small generated files. Most header and sound
// text is generated from a struct of values, and the same struct or its literals give the expected
// results. The readers take words from one shared stream, so a part that reads too few or too many
// words would spoil the next; several tests therefore look at the word left after the reader
// stops. This helper makes a line for an object without a model, recognised later by its x.
std::string standard(float x) { return objectLine("STANDARD", "NULL", x); }

// One text and what reading it must leave behind. Each object in a text has its own x, so the list
// of x values shows which objects survived and in what order, not just how many.
struct SectionCase {
    const char* name;
    std::string text;
    bool terrainObjects;
    std::vector<float> made; // position x of each object, in order
    bool endedEarly;
};

std::vector<SectionCase> sectionCases()
{
    // One word of 5000 characters, to check that skipping a line or a comment does not depend on
    // the line being short.
    const std::string longLine(5000, 'x');
    return {
        {"empty", "", true, {}, false},
        {"two lines", standard(1) + standard(2), true, {1, 2}, false},
        {"line comment hides its line only", "// " + standard(1) + standard(2), true, {2}, false},
        {"block comment hides a whole object", "/* " + standard(1) + " */ " + standard(2), true, {2}, false},
        {"empty block comment", "/* */ " + standard(1), true, {1}, false},
        {"glued close does not close", "/* " + standard(1) + " x*/ " + standard(2) + " */ " + standard(3), true,
         {3},
         false},
        {"glued line mark is a label word", "//" + standard(1), true, {1}, false},
        {"file ends inside a comment", standard(1) + "/* " + standard(2), true, {1}, false},
        {"unknown keyword skips its line", "TYPE FOO 1 2 3 4\n" + standard(2), true, {2}, false},
        {"keyword without a class here skips its line", objectLine("THERMAL_OBJECT", "tube.x", 1) + standard(2), true,
         {2},
         false},
        {"keywords ignore case", "type standard ALPHA 0 0 NULL POS 4 0 0 OR 0 0 0 SC 1 1 1 TER 1 0 MISC 0 0\n",
         true,
         {4},
         false},
        {"terrain objects off keeps terrain only",
         standard(1) + objectLine("TER_SQUARE", "NULL", 2) + objectLine("TREE", "tree.x", 3) +
             objectLine("TER_SPLAT", "NULL", 4),
         false,
         {2, 4},
         false},
        {"malformed number ends the section",
         standard(1) + "TYPE STANDARD ALPHA 0 0 NULL POS abc 0 0 OR 0 0 0 SC 1 1 1 TER 1 0 MISC 0 0\n" + standard(3),
         true,
         {1},
         true},
        {"block cut short at the end", standard(1) + "TYPE STANDARD ALPHA 0 0 NULL POS 1", true, {1}, true},
        {"over-long comment line", "// " + longLine + "\n" + standard(1), true, {1}, false},
        {"over-long skipped line", "TYPE FOO " + longLine + "\n" + standard(2), true, {2}, false},
    };
}

TEST(ObjectSection, CommentsSkipsAndFailuresFollowTheWordRules)
{
    for (const SectionCase& c : sectionCases()) {
        SCOPED_TRACE(c.name);
        // Setup and scene are new for each case, so the counts below cover this case's text alone.
        SceneSetup setup;
        setup.terrainObjects = c.terrainObjects ? 1 : 0;
        SceneBase scene(0, setup);
        attachSplatRenderer(scene);
        std::istringstream in(c.text);
        const ObjectSectionResult result = readObjectSection(in, scene, currentDirectory());
        // Has to stop the test on a mismatch, because the loop below indexes the scene's objects
        // by the length of the expected list.
        ASSERT_EQ(scene.objects.size(), c.made.size());
        EXPECT_EQ(result.objectsMade, static_cast<int>(c.made.size()));
        EXPECT_EQ(result.endedEarly, c.endedEarly);
        for (std::size_t i = 0; i < c.made.size(); ++i) {
            EXPECT_EQ(scene.objects[i]->position.x, c.made[i]);
            EXPECT_EQ(scene.objects[i]->scene, &scene);
        }
    }
}

// Only the TER_SPLAT object becomes a patch; the TER_SQUARE one is terrain too, but stays out of
// the renderer's list. The patch is the same object the scene holds, not a second one.
TEST(ObjectSection, PatchesGoToTheRendererAndTheirTypesAreSet)
{
    SceneBase scene(0, SceneSetup());
    attachSplatRenderer(scene);
    std::istringstream in(objectLine("TER_SPLAT", "NULL", 1) + objectLine("TER_SQUARE", "NULL", 2) + standard(3));
    readObjectSection(in, scene, currentDirectory());
    ASSERT_EQ(scene.objects.size(), 3u);
    ASSERT_EQ(scene.splatRenderer->patches.size(), 1u);
    EXPECT_EQ(scene.splatRenderer->patches[0], scene.objects[0]);
    EXPECT_EQ(scene.objects[0]->objectType, TER_SPLAT);
    EXPECT_EQ(scene.objects[1]->objectType, TER_SQUARE);
    EXPECT_EQ(scene.objects[0]->isCollidable, 0);
    EXPECT_EQ(scene.objects[1]->isCollidable, 0);
    EXPECT_EQ(scene.objects[2]->objectType, STANDARD);
}

// ---- header ----

test::SceneFileValues richValues()
{
    test::SceneFileValues s;
    // Ten entries, two more than a start list keeps. The direction (3, 0, 4) has length 5 and must
    // come back as (0.6, 0, 0.8). The flag is 5 on odd entries, to show that a non-zero flag is
    // stored as 1.
    for (int i = 0; i < 10; ++i)
        s.starts[0].push_back({float(i), 1, 2, 3, 0, 4, i % 2 ? 5 : 0});
    s.starts[1].push_back({7, 8, 9, 0, 0, 0, 1});
    // A direction of length 2 straight up, which must come back with y equal to 1.
    s.starts[3].push_back({-1, -2, -3, 0, 2, 0, 0});
    // Bottom point, bottom radius, top point, top radius: the bottom is (1, 2, 3) with radius 40,
    // the top (5, 600, 7) with radius 80. Nearly every number differs, so a swapped field shows
    // up.
    s.thermals.push_back({1, 2, 3, 40, 5, 600, 7, 80});
    s.thermals.push_back({10, 20, 30, 4, 50, 60, 70, 8});
    s.ambient = "0xFF102030";
    return s;
}

TEST(SceneHeader, GeneratedFileReadsBackValueByValue)
{
    const test::SceneFileValues s = richValues();
    std::istringstream in(test::sceneFileText(s));
    // The header reader starts after the first label and the capacity. They are taken off the
    // stream here because the scene needs the capacity in its constructor.
    std::string label;
    int capacity = 0;
    in >> label >> capacity;
    SceneBase scene(capacity, SceneSetup());
    ASSERT_TRUE(readSceneHeader(in, scene));

    EXPECT_EQ(scene.sceneMin, Vector3(s.minX, s.minY, s.minZ));
    EXPECT_EQ(scene.sceneSize, Vector3(s.sizeX, s.sizeY, s.sizeZ));
    EXPECT_EQ(scene.gridOriginX, s.gridX);
    EXPECT_EQ(scene.gridOriginZ, s.gridZ);
    EXPECT_EQ(scene.gridSizeX, s.gridSizeX);
    EXPECT_EQ(scene.gridSizeZ, s.gridSizeZ);
    EXPECT_EQ(scene.gridColumns, s.columns);
    EXPECT_EQ(scene.gridRows, s.rows);
    EXPECT_EQ(scene.nearClip, s.nearClip);
    EXPECT_EQ(scene.farClip, s.farClip);
    EXPECT_EQ(scene.cullingDistance, s.culling);

    // Eight slots: the ninth and tenth are read past, and the lists after stay in step.
    ASSERT_EQ(scene.startCounts[0], 8);
    EXPECT_EQ(scene.startCounts[1], 1);
    EXPECT_EQ(scene.startCounts[2], 0);
    EXPECT_EQ(scene.startCounts[3], 1);
    // The entries kept are the first eight of the file, in file order, as x equal to the index
    // shows.
    for (int i = 0; i < 8; ++i) {
        const StartPosition& r = scene.startLists[0][i];
        EXPECT_EQ(r.x, float(i));
        EXPECT_NEAR(r.directionX, 0.6f, 1e-6f);
        EXPECT_NEAR(r.directionZ, 0.8f, 1e-6f);
        EXPECT_EQ(r.flag, i % 2 ? 1 : 0);
    }
    EXPECT_EQ(scene.startLists[1][0].z, 9.0f);
    EXPECT_EQ(scene.startLists[3][0].directionY, 1.0f);

    ASSERT_EQ(scene.thermalCount, 2);
    EXPECT_EQ(scene.thermals[0].bottomX, 1.0f);
    EXPECT_EQ(scene.thermals[0].bottomRadius, 40.0f);
    EXPECT_EQ(scene.thermals[0].topY, 600.0f);
    EXPECT_EQ(scene.thermals[0].topRadius, 80.0f);
    EXPECT_EQ(scene.thermals[1].topZ, 70.0f);

    // This colour is written with the 0x prefix and the fog colour without it; both are read as
    // hexadecimal.
    EXPECT_EQ(scene.ambientColour, 0xFF102030u);
    EXPECT_EQ(scene.sunPosition, Vector3(100, 200, 300));
    EXPECT_EQ(scene.sunDiffuse, Vector3(0.9f, 0.8f, 0.7f));
    EXPECT_EQ(scene.sunSpecular, Vector3(0.3f, 0.2f, 0.1f));
    EXPECT_EQ(scene.fogColour, 0xFF8090A0u);
    EXPECT_EQ(scene.fogStart, 100.0f);
    EXPECT_EQ(scene.fogEnd, 900.0f);
    EXPECT_EQ(scene.clearColour, 0xFF112233u);
    EXPECT_EQ(scene.secondColour, 0x80AABBCCu);
    // What follows the header is still in step.
    in >> label;
    EXPECT_EQ(label, "LAYERS");
}

TEST(SceneHeader, MalformedValuesAndNonPositiveGridsAreRefused)
{
    // Each pair changes one spot of a good header. The 2000 by 2000 grid has two positive sides
    // but 4,000,000 cells, and is refused for its size. 1ffffffff needs 33 bits and does not fit a
    // colour, and ff00zz begins with good digits but does not end with them.
    const std::pair<const char*, const char*> cases[] = {
        {"COLUMNS 60", "COLUMNS 0"},
        {"ROWS 60", "ROWS -3"},
        {"COLUMNS 60 ROWS 60", "COLUMNS 2000 ROWS 2000"},
        {"GRIDW 1200", "GRIDW 0"},
        {"GRIDD 1200", "GRIDD -10"},
        {"NEAR 0.5", "NEAR x"},
        {"STARTS 0", "STARTS -2"},
        {"THERMALS 2", "THERMALS -1"},
        {"FOGCOLOUR ff8090a0", "FOGCOLOUR -1"},
        {"CLEAR ff112233", "CLEAR 1ffffffff"},
        {"AMBIENT 0xFF102030", "AMBIENT ff00zz"},
    };
    for (const auto& [from, to] : cases) {
        SCOPED_TRACE(to);
        std::string text = test::sceneFileText(richValues());
        const std::size_t at = text.find(from);
        // Without this check, a change in how the generator spells a value would leave the text
        // unaltered, and the case would no longer test its malformed value.
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::string(from).size(), to);
        std::istringstream in(text);
        std::string label;
        int capacity = 0;
        in >> label >> capacity;
        SceneBase scene(0, SceneSetup());
        EXPECT_FALSE(readSceneHeader(in, scene));
    }
}

TEST(SoundBlock, RecordsAreKeptInFileOrderAndBounded)
{
    test::SceneFileValues s;
    // 130 records, more than the block may keep. The x of each is its index, so record 5 can be
    // known by its position.
    for (int i = 0; i < 130; ++i)
        s.sounds.push_back({"s" + std::to_string(i) + ".wav", 2, float(i), 2, 3, 4, 20, 4, 10, 2000, 6000});
    const std::string text = test::sceneFileText(s);
    // Cuts away everything before the sound block and adds a closing word. Finding that word next
    // shows that the records beyond the limit were read past, not left in the stream.
    std::istringstream in(text.substr(text.find("SOUNDS")) + "END");
    std::vector<SceneSoundRecord> records;
    ASSERT_TRUE(readSoundBlock(in, &records));
    ASSERT_EQ(records.size(), std::size_t(SCENE_SOUND_SOURCES));
    EXPECT_EQ(records[127].fileName, "s127.wav");
    EXPECT_EQ(records[5].position, Vector3(5, 2, 3));
    EXPECT_EQ(records[5].sizeX, 20.0f);
    EXPECT_EQ(records[5].sizeY, 4.0f);
    EXPECT_EQ(records[5].sizeZ, 10.0f);
    EXPECT_EQ(records[5].maxInterval, 6000);
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "END");
}

// ---- whole loads from a generated folder ----

class LandscapeLoad : public test::LandscapeFolderTest {
protected:
    void SetUp() override
    {
        LandscapeFolderTest::SetUp();
        // The two base textures differ in colour, red here and green in the combined one, so a
        // single texel tells which file a load opened.
        test::writeBmp(splatsDir + "/basetex.bmp", 4, 4, test::solid(0xFFFF0000));
        test::writeBmp(splatsDir + "/basetex_combined.bmp", 4, 4, test::solid(0xFF00FF00));
        test::writeTga(splatsDir + "/detailmap.tga", 8, 8, test::solid(0x80808080));
        for (const char* layer : {"grass", "rock"}) {
            test::writeBmp(splatsDir + "/" + layer + ".bmp", 4, 4, test::solid(0xFF0000FF));
            test::writeTga(splatsDir + "/" + layer + ".tga", 4, 4, test::solid(0xFFFFFFFF));
        }
        test::writeTga(terrainDir + "/shadowmap.tga", 4, 4, test::solid(0xFFFFFFFF));
        test::writeBmp(terrainDir + "/bumpmap.bmp", 8, 8,
                       [](int x, int) { return x < 4 ? 0xFF000000u : 0xFFFFFFFFu; });
        // Two cells a side with two triangles each give the 8 triangles that the ground model is
        // later expected to hold.
        writeXFile(terrainDir + "/patch.x", test::patchMesh(0, 0, 10, 10, 2, 0, 0, 10, 10));
    }

    // Reads the top level's first pixel and converts it from the texture's own format to ARGB, so
    // callers can compare colours whatever format the device chose. Callers mask off the alpha
    // byte.
    static std::uint32_t firstTexel(const UiTexture* texture)
    {
        GfxLockedRect locked;
        EXPECT_EQ(texture->texture()->lockRect(0, locked, nullptr, LOCK_READONLY), GFX_OK);
        std::uint32_t argb = 0;
        GfxSurfaceDesc desc;
        texture->texture()->getLevelDesc(0, desc);
        unpackPixels(static_cast<const std::uint8_t*>(locked.bits), 1, desc.format, &argb);
        texture->texture()->unlockRect(0);
        return argb;
    }

};

TEST_F(LandscapeLoad, LayerCountZeroAsksTheDeviceNothing)
{
    test::SceneFileValues values;
    values.objects = objectLine("TER_SPLAT", "patch.x", 0);
    writeScene(values);
    SceneSetup setup;
    setup.terrainDetail = 1;
    int queries = 0;
    std::unique_ptr<Scene> scene = load(setup, &queries);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(queries, 0);
    EXPECT_EQ(scene->splatRenderer->layerCount, 0);

    // Two layers but still one query: the device is asked once for a load, not once for each
    // layer.
    values.layers = {"grass", "rock"};
    writeScene(values);
    // Destroys the old scene before the next is built. Assignment alone would keep the old one
    // alive until the new load had finished.
    scene.reset();
    scene = load(setup, &queries);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(queries, 1);
    EXPECT_NE(scene->splatRenderer->layerAlphaMaps[1], nullptr);
}

TEST_F(LandscapeLoad, TerrainDetailOffOpensTheBaseOnlyFiles)
{
    test::SceneFileValues values;
    values.layers = {"grass", "rock"};
    values.objects = objectLine("TER_SPLAT", "patch.x", 0);
    writeScene(values);

    SceneSetup setup;
    setup.terrainDetail = 0;
    std::unique_ptr<Scene> scene = load(setup);
    ASSERT_NE(scene, nullptr);
    // Refers into the scene, so it must not be used once the scene is reset further down.
    SplatTerrainRenderer& plain = *scene->splatRenderer;
    ASSERT_NE(plain.baseTexture, nullptr);
    // Green means the combined base texture, the one used when no layers are drawn over it.
    EXPECT_EQ(firstTexel(plain.baseTexture.get()) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(scene->terrainShadowMap, nullptr);
    EXPECT_EQ(plain.detailTexture, nullptr);
    // The layer names are still read with detail off; only their textures and alpha maps stay
    // unopened.
    EXPECT_EQ(plain.layerNames[0], "grass");
    EXPECT_EQ(plain.layerNames[1], "rock");
    for (int i = 0; i < SPLAT_LAYERS; ++i) {
        EXPECT_EQ(plain.layerTextures[size_t(i)], nullptr);
        EXPECT_EQ(plain.layerAlphaMaps[size_t(i)], nullptr);
    }

    setup.terrainDetail = 1;
    setup.terrainBumpmapping = 1;
    scene.reset();
    scene = load(setup);
    ASSERT_NE(scene, nullptr);
    SplatTerrainRenderer& full = *scene->splatRenderer;
    EXPECT_EQ(firstTexel(full.baseTexture.get()) & 0xFFFFFF, 0xFF0000u);
    EXPECT_NE(scene->terrainShadowMap, nullptr);
    // The scene owns the shadow map and the renderer only points to it, so both must name the same
    // texture.
    EXPECT_EQ(full.shadowMap, scene->terrainShadowMap.get());
    ASSERT_NE(full.detailTexture, nullptr);
    ASSERT_NE(full.layerTextures[1], nullptr);
    ASSERT_NE(full.layerAlphaMaps[1], nullptr);
    GfxSurfaceDesc desc;
    full.layerAlphaMaps[1]->texture()->getLevelDesc(0, desc);
    EXPECT_EQ(desc.format, FMT_A8L8);
    EXPECT_EQ(full.layerAlphaMaps[1]->texture()->levelCount(), 1u);
    // 160000 is 400 squared; the distance is kept as a square.
    EXPECT_EQ(full.layerDistanceSq, 160000.0f);
    EXPECT_EQ(full.detailDistance, 40.0f);
    EXPECT_EQ(full.layerTiling, 16.0f);
    EXPECT_EQ(full.detailTiling, 128.0f);
    EXPECT_EQ(full.detailFadeLevel, 2);
}

TEST_F(LandscapeLoad, FinishedSceneHasGroundBumpsGridsAndTheCurrentFolderBack)
{
    test::SceneFileValues values;
    values.sounds.push_back({"birds.wav", 1, 1, 2, 3, 50});
    values.objects = "// the field\n" + objectLine("TER_SPLAT", "patch.x", 0) + standard(5);
    writeScene(values);
    std::unique_ptr<Scene> scene = load(SceneSetup());
    ASSERT_NE(scene, nullptr);
    // The load must put the current folder back, or relative paths used after it would resolve
    // elsewhere.
    EXPECT_EQ(currentDirectory(), folder.path.string());
    ASSERT_EQ(scene->objects.size(), 2u);
    ASSERT_NE(scene->objects[0]->model, nullptr);
    ASSERT_NE(scene->groundModel, nullptr);
    EXPECT_EQ(scene->groundModel->triangleCount(), 8);
    // Black columns on the left, white on the right: the bump map spans -0.01 to +0.01.
    EXPECT_NEAR(scene->groundModel->bumpHeightAt(0.1f, 0.5f), -0.01f, 1e-6f);
    EXPECT_NEAR(scene->groundModel->bumpHeightAt(0.9f, 0.5f), 0.01f, 1e-6f);
    ASSERT_NE(scene->staticGrid, nullptr);
    ASSERT_NE(scene->dynamicGrid, nullptr);
    EXPECT_EQ(scene->staticGrid->nx, values.columns);
    // A first cell other than -1 shows that the object was entered in a grid.
    EXPECT_NE(scene->objects[1]->gridCells[0], -1);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].fileName, "birds.wav");
    EXPECT_EQ(sounds[0].radius, 50.0f);
}

TEST_F(LandscapeLoad, ARefusedObjectLeavesTheRestOfTheLandscapeAndNamesItsFileAndLine)
{
    test::SceneFileValues values;
    // A SKY_BOX block that is refused between two good objects. Unlike a malformed number in a
    // STANDARD block, it does not end the section, so the object after it is still made.
    values.objects = standard(1) + "TYPE SKY_BOX SIZE 0\n" + standard(2);
    writeScene(values);
    ::testing::internal::CaptureStderr();
    std::unique_ptr<Scene> scene = load(SceneSetup());
    // Ends the capture before the assertions, since a failed ASSERT returns at once and would
    // leave standard error captured.
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->objects.size(), 2u);
    EXPECT_EQ(scene->objects[1]->position.x, 2);
    const std::string file = (folder.path / "field.scn").string();
    const std::string text = test::sceneFileText(values);
    const auto keyword = text.begin() + std::ptrdiff_t(text.find("SKY_BOX"));
    // Lines count from 1, so the keyword's line is the number of line breaks before it plus one.
    // Working it out from the generated text keeps the check right when the header grows.
    const int line = int(std::count(text.begin(), keyword, '\n')) + 1;
    EXPECT_NE(said.find(file + ", line " + std::to_string(line) + ": the SKY_BOX object"), std::string::npos)
        << said;
}

TEST_F(LandscapeLoad, MissingOrMalformedFilesGiveNoScene)
{
    // No scene file has been written yet at this point, so this is the missing file case.
    EXPECT_EQ(load(SceneSetup()), nullptr);
    test::SceneFileValues values;
    values.columns = 0;
    writeScene(values);
    EXPECT_EQ(load(SceneSetup()), nullptr);
    // A failed load has to restore the current folder just as a finished one does.
    EXPECT_EQ(currentDirectory(), folder.path.string());
    EXPECT_EQ(loadLandscape3D("../field.scn", SceneSetup(), nullptr), nullptr);
}

} // namespace
} // namespace vx
