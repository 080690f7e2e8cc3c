// A scene file naming every object keyword the loader builds: each makes its
// class, the written blocks read back into the same blocks, the keywords
// that "Terrain Objects" turns off are skipped, and a malformed block of any
// of them ends the object section without a crash, keeping what came before.

#include "SceneryFixture.h"

#include <map>

#include "aircraft/BodyPart.h"
#include "scenery/CloudLayer.h"
#include "scenery/Decal.h"
#include "scenery/ReflectiveWater.h"
#include "scenery/SkyBox.h"
#include "scenery/SkyDome.h"
#include "scenery/SplatPatch.h"
#include "scenery/SplatTerrainRenderer.h"
#include "scenery/Sun.h"
#include "scenery/TerrainSquare.h"
#include "scenery/ThermalObject.h"
#include "scenery/Tree.h"
#include "scenery/WaterSurface.h"
#include "scenery/Windmill.h"
#include "world/Scene.h"

namespace vx::test {
namespace {

// Scene text is put together from small string builders, read by the full loader or by
// readObjectSection, and judged by each object's type, class and position and by the text it
// writes back. SetUp writes the model files before a test runs, because the blocks name them. The
// two keyword tests share everyKeyword() and compare counts per type. The two parameterised suites
// put one bad block among good STANDARD blocks whose x positions are 1, 2 and 3, so the positions
// left in the scene tell which blocks were read.
std::string base(const std::string& keyword, const std::string& model, float x, int alpha = 0)
{
    std::ostringstream o;
    // The text stops without a newline so that a caller can add values of its own keyword to the
    // same line. For "WATER", "box.x" and 1 it begins "TYPE WATER ALPHA 0 0 box.x POS 1 0.5 -3",
    // and everyKeyword() adds " VEL 1 0 1 WAV 0.5 0.1" behind it.
    o << "TYPE " << keyword << " ALPHA " << alpha << " " << alpha << " " << model << " POS " << x
      << " 0.5 -3 OR 0.25 0 0 SC 1 1 1 TER 0 0 MISC 0 1";
    return o.str();
}

// One block of every keyword that makes an object.
std::string everyKeyword()
{
    // One block per line: the literals bring their own newline, while blocks from base() get
    // theirs after any added values. The models from base() stand at x 1 to 6, one position each.
    return "TYPE TER_SPLAT ALPHA 0 0 patch.x POS 0 0 0 OR 0 0 0 SC 1 1 1 TER 1 0 MISC 0 0\n"
           "TYPE TER_SQUARE ALPHA 0 0 square.x POS 0 0 0 OR 0 0 0 SC 1 1 1 TER 1 0 MISC 0 0\n"
           "TYPE SKY_DOME SIZE 3000 900 RES 12 33 TEX 1 0.5\n"
           "TYPE SKY_BOX SIZE 5000\n"
           "TYPE SUN SIZE 70 260 POS 1000 2000 500 SPD 0.05 COL1 1 0.95 0.8 COL2 0.55 0.5 0.4\n"
           "TYPE CLOUDS clouds.tga SIZE 4000 RES 33 POS 350 600 TEX 3 0.25 0.5 VEL 3 1.5\n"
           "TYPE WATER_REF DIM 200 150 POS 10 -1 20 RES 17 9 BUMP 64 64 6 6 TEX 8 8 VEL 0.3 0 0.2 STY 1 REFL 0.6 "
           "REFR 0.03 TRA 0.75 SPD 1\n" +
           base("WATER", "box.x", 1) + " VEL 1 0 1 WAV 0.5 0.1\n" + base("STANDARD", "box.x", 2) + "\n" +
           base("TREE", "box.x", 3, 1) + "\n" + base("WINDMILL", "mill.x", 4) + " ROT 0 0 1 1.2\n" +
           base("DECAL", "box.x", 5) + " OFF 3\n" + base("BODY", "box.x", 6) + " MASS 0.4 MOI 0.01 0.01 0.01 MAT 2\n";
}

class SceneKeywords : public LandscapeFolderTest {
protected:
    void SetUp() override
    {
        // The base class has to run first, since terrainDir and the write helpers come from it. A
        // fatal assertion there only leaves that function, so the check after it is what stops
        // this one from writing files into a folder that was not set up.
        LandscapeFolderTest::SetUp();
        if (HasFatalFailure())
            return;
        writeBoxModel("box.x", {-1, 0, -1}, {1, 2, 1}, {0.5f, 0.5f, 0.5f, 1});
        writeBoxModel("mill.x", {-1, -10, 0.5f}, {1, 0, 2}, {0.5f, 0.5f, 0.5f, 1});
        // No block names mill2.x. The windmill's block gives only mill.x, and the second model has
        // the same name with a 2 before the extension; it is there for the rotor the first test
        // looks for.
        writeBoxModel("mill2.x", {-5, -0.3f, -0.5f}, {5, 0.3f, 0}, {0.5f, 0.5f, 0.5f, 1});
        writeXFile(terrainDir + "/patch.x", patchMesh(-50, -50, 100, 100, 2, -50, -50, 100, 100));
        writeXFile(terrainDir + "/square.x", patchMesh(-50, -50, 100, 100, 2, -50, -50, 100, 100));
    }

    // Every saved object's block, one line each, in list order.
    static std::string written(const SceneBase& scene)
    {
        std::ostringstream out;
        // No object is filtered out here. Leaving out the rotor and the thermal's tube is up to
        // writeSceneObject, and the round trip would show it if either were written.
        for (WorldObject* o : scene.objects)
            o->writeSceneObject(out);
        return out.str();
    }

    static std::map<int, int> typeCounts(const SceneBase& scene)
    {
        // A type gets a key only once an object of it is met, so count() on the result tells
        // present from absent, and two maps are equal only if they hold the same types.
        std::map<int, int> counts;
        for (const WorldObject* o : scene.objects)
            ++counts[o->objectType];
        return counts;
    }
};

TEST_F(SceneKeywords, EveryKeywordMakesItsClassAndReadsBackTheSameBlocks)
{
    SceneFileValues values;
    // The thermal is not part of the object text, yet it adds an object to the scene. This gives
    // the test one object that must stay out of the written blocks.
    values.thermals.push_back({0, 0, 0, 20, 10, 300, 5, 40});
    values.objects = everyKeyword();
    SceneSetup setup;
    std::unique_ptr<Scene> scene = load(values, setup);
    ASSERT_NE(scene, nullptr);

    // The savedInScene test keeps the windmill's rotor from being taken for the STANDARD block's
    // object. A type that is not found gives null, and dynamic_cast of null is null, so a missing
    // object and one of the wrong class fail the same expectation.
    const auto classOf = [&](int type) -> WorldObject* {
        for (WorldObject* o : scene->objects)
            if (o->objectType == type && o->savedInScene)
                return o;
        return nullptr;
    };
    EXPECT_NE(dynamic_cast<SplatPatch*>(classOf(TER_SPLAT)), nullptr);
    EXPECT_NE(dynamic_cast<TerrainSquare*>(classOf(TER_SQUARE)), nullptr);
    EXPECT_NE(dynamic_cast<SkyDome*>(classOf(SKY_DOME)), nullptr);
    EXPECT_NE(dynamic_cast<SkyBox*>(classOf(SKY_BOX)), nullptr);
    EXPECT_NE(dynamic_cast<Sun*>(classOf(SUN)), nullptr);
    EXPECT_EQ(scene->sun, classOf(SUN));
    EXPECT_NE(dynamic_cast<CloudLayer*>(classOf(CLOUDS)), nullptr);
    EXPECT_NE(dynamic_cast<ReflectiveWater*>(classOf(WATER_REF)), nullptr);
    EXPECT_EQ(scene->reflectiveWaterCount, 1);
    EXPECT_NE(dynamic_cast<WaterSurface*>(classOf(WATER)), nullptr);
    EXPECT_NE(classOf(STANDARD), nullptr);
    EXPECT_NE(dynamic_cast<Tree*>(classOf(TREE)), nullptr);
    auto* mill = dynamic_cast<Windmill*>(classOf(WINDMILL));
    ASSERT_NE(mill, nullptr);
    EXPECT_NE(mill->rotor, nullptr);
    EXPECT_NE(dynamic_cast<Decal*>(classOf(DECAL)), nullptr);
    EXPECT_NE(dynamic_cast<BodyPart*>(classOf(BODY)), nullptr);
    // The index works on the temporary map that typeCounts returns, so asking for a type cannot
    // add a zero entry to the counts compared further down.
    EXPECT_EQ(typeCounts(*scene)[THERMAL_OBJECT], 1) << "the thermal's tube";
    // The rotor is a second STANDARD object, unsaved.
    EXPECT_EQ(typeCounts(*scene)[STANDARD], 2);

    const std::string first = written(*scene);
    // "WATER " keeps its trailing space because "TYPE WATER" is also the start of "TYPE WATER_REF"
    // and would be found even if the plain water had not been written.
    for (const char* keyword : {"TER_SPLAT", "TER_SQUARE", "SKY_DOME", "SKY_BOX", "SUN", "CLOUDS", "WATER_REF",
                                "WATER ", "STANDARD", "TREE", "WINDMILL", "DECAL", "BODY"})
        EXPECT_NE(first.find(std::string("TYPE ") + keyword), std::string::npos) << keyword;
    EXPECT_EQ(first.find("THERMAL_OBJECT"), std::string::npos);
    // Counts and text are taken before the scene is destroyed; from here on only these copies are
    // used.
    const std::map<int, int> counts = typeCounts(*scene);
    scene.reset();

    // Read back into a new scene of a flight, written again: the same text.
    Scene again(0, setup);
    // A scene built directly rather than by load() gets its splat renderer here, before the
    // TER_SPLAT block is read.
    attachSplatRenderer(again);
    std::istringstream in(first);
    const ObjectSectionResult result = readObjectSection(in, again, folder.path.string());
    EXPECT_FALSE(result.endedEarly);
    // The second writing is compared with the first, not with everyKeyword(), which leaves the
    // writer free in spacing and number format. What must hold is that reading loses nothing that
    // writing puts out.
    EXPECT_EQ(written(again), first);
    std::map<int, int> expected = counts;
    // The tube came from the thermal list, which the object text does not carry. STANDARD stays at
    // 2 because the windmill makes its rotor again when its block is read.
    expected.erase(THERMAL_OBJECT);
    EXPECT_EQ(typeCounts(again), expected);
}

TEST_F(SceneKeywords, TerrainObjectsOffSkipsTreesWindmillsStandardsAndBodies)
{
    SceneFileValues values;
    values.objects = everyKeyword();
    SceneSetup setup;
    setup.terrainObjects = 0;
    std::unique_ptr<Scene> scene = load(values, setup);
    ASSERT_NE(scene, nullptr);
    const std::map<int, int> counts = typeCounts(*scene);
    for (int kept : {TER_SPLAT, TER_SQUARE, SKY_DOME, SKY_BOX, SUN, CLOUDS, WATER, WATER_REF, DECAL})
        EXPECT_EQ(counts.count(kept), 1u) << objectTypeName(kept);
    // Zero STANDARD objects also proves that no rotor was left behind, since a rotor counts as
    // STANDARD.
    for (int skipped : {STANDARD, TREE, WINDMILL, BODY})
        EXPECT_EQ(counts.count(skipped), 0u) << objectTypeName(skipped);
}

struct MalformedCase {
    // The name becomes the last part of the test's name, where googletest takes only letters,
    // digits and underscores.
    const char* name;
    std::string block;
};

class MalformedBlocks : public SceneKeywords, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedBlocks, EndTheSectionAndKeepWhatCameBefore)
{
    SceneBase scene(0, SceneSetup());
    attachSplatRenderer(scene);
    // The bad block stands between two good ones. The object at x 1 must stay, and the one at x 2
    // must not appear, because the section ends before its line.
    std::istringstream in(base("STANDARD", "box.x", 1) + "\n" + GetParam().block + "\n" + base("STANDARD", "box.x", 2) +
                          "\n");
    const ObjectSectionResult result = readObjectSection(in, scene, folder.path.string());
    EXPECT_TRUE(result.endedEarly);
    // A fatal check, because the next line indexes the list.
    ASSERT_EQ(scene.objects.size(), 1u);
    EXPECT_EQ(scene.objects[0]->position.x, 1);
}

// Each block breaks off or goes wrong inside its own values. In "sunCutShort" POS has two of its
// three numbers, so the line's end or the next block's TYPE stands where a number belongs;
// "plainWaterWithoutWave" has the word x there instead.
INSTANTIATE_TEST_SUITE_P(
    Keywords, MalformedBlocks,
    ::testing::Values(MalformedCase{"sunCutShort", "TYPE SUN SIZE 70 260 POS 1 2"},
                      MalformedCase{"plainWaterWithoutWave", base("WATER", "box.x", 9) + " VEL 1 0 1 WAV x"},
                      MalformedCase{"windmillWithoutSpeed", base("WINDMILL", "mill.x", 9) + " ROT 0 0 1"},
                      MalformedCase{"decalWithoutOffset", base("DECAL", "box.x", 9) + " OFF"},
                      MalformedCase{"treeCutShort", "TYPE TREE ALPHA 1 1 box.x POS 1 2"}),
    [](const auto& info) { return info.param.name; });

// Blocks whose values all parse but that their object refuses.
struct RefusedCase {
    const char* name;
    // The keyword as the message must spell it. The "boxOfSizeZero" case expects "sky_box" in
    // small letters, just as its block writes it.
    const char* keyword;
    std::string block;
};

class RefusedBlocks : public SceneKeywords, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedBlocks, LeaveOutOnlyTheirObjectAndSayWhere)
{
    SceneBase scene(0, SceneSetup());
    attachSplatRenderer(scene);
    std::istringstream in(base("STANDARD", "box.x", 1) + "\n" + GetParam().block + "\n" + base("STANDARD", "box.x", 2) +
                          "\n" + base("STANDARD", "box.x", 3) + "\n");
    ::testing::internal::CaptureStderr();
    const ObjectSectionResult result = readObjectSection(in, scene, folder.path.string(), "fields/Lake.scn");
    // Capturing ends before the first expectation, so a failure's own output is not swallowed with
    // the loader's message.
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(result.endedEarly);
    EXPECT_EQ(result.objectsRefused, 1);
    ASSERT_EQ(scene.objects.size(), 3u) << "the objects before and after it are in the scene";
    EXPECT_EQ(scene.objects[0]->position.x, 1);
    EXPECT_EQ(scene.objects[1]->position.x, 2);
    EXPECT_EQ(scene.objects[2]->position.x, 3);
    EXPECT_NE(said.find("fields/Lake.scn, line 2: the " + std::string(GetParam().keyword) + " object"),
              std::string::npos)
        << said;
}

// These values sit at or beyond a limit: no rings, one segment, a size of zero or less, one rim
// vertex, one grid column. RES 256 256 multiplies to 65536, while the 17 by 9 grid in
// everyKeyword() is accepted.
INSTANTIATE_TEST_SUITE_P(
    Keywords, RefusedBlocks,
    ::testing::Values(RefusedCase{"domeWithoutRings", "SKY_DOME", "TYPE SKY_DOME SIZE 3000 900 RES 0 33 TEX 1 0"},
                      RefusedCase{"domeWithOneSegment", "SKY_DOME", "TYPE SKY_DOME SIZE 3000 900 RES 4 1 TEX 1 0"},
                      RefusedCase{"boxOfNegativeSize", "SKY_BOX", "TYPE SKY_BOX SIZE -1"},
                      RefusedCase{"boxOfSizeZero", "sky_box", "TYPE sky_box SIZE 0"},
                      RefusedCase{"cloudsWithOneRimVertex", "CLOUDS",
                                  "TYPE CLOUDS NULL SIZE 100 RES 1 POS 1 2 TEX 1 0 0 VEL 1 1"},
                      RefusedCase{"waterGridOfOneColumn", "WATER_REF",
                                  "TYPE WATER_REF DIM 20 20 POS 0 0 0 RES 1 9 BUMP 16 16 1 1 TEX 1 1 VEL 0 0 0 STY 0 "
                                  "REFL 1 REFR 0 TRA 1 SPD 1"},
                      RefusedCase{"waterGridPastTheIndexLimit", "WATER_REF",
                                  "TYPE WATER_REF DIM 20 20 POS 0 0 0 RES 256 256 BUMP 16 16 1 1 TEX 1 1 VEL 0 0 0 "
                                  "STY 0 REFL 1 REFR 0 TRA 1 SPD 1"}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace vx::test
