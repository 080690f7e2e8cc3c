/*
 * Tests world objects without a graphics device: type names, defaults, transforms, the text blocks
 * of a scene file, collision models, and culling with level of detail. The fixture makes a
 * temporary folder current and builds a scene on it; tests write small meshes there, and reading a
 * block loads them by relative name through the scene's model cache. Objects borrow those meshes,
 * so the scene has to outlive their use. After a move, updateTransform comes first, then
 * cullByDistance, then selectLod, because each step uses what the one before it stored.
 */
#include "world/WorldObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/files/Files.h"
#include "platform/Mesh.h"
#include "world/CollisionModel.h"
#include "world/GenericShape.h"
#include "world/SceneBase.h"

namespace vx {
namespace {

void expectNear(const Vector3& v, const Vector3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(v.x, expected.x, tolerance);
    EXPECT_NEAR(v.y, expected.y, tolerance);
    EXPECT_NEAR(v.z, expected.z, tolerance);
}

// A folder of model and shape files, current while the test runs.
struct SceneFolder : ::testing::Test {
    std::filesystem::path folder;
    // While this object lives the folder is the current directory, which lets model words in the
    // blocks be plain file names.
    std::unique_ptr<ScopedDirectory> inFolder;
    SceneSetup setup;
    std::unique_ptr<SceneBase> scene;

    void SetUp() override
    {
        // Process id and test name together keep tests that run at the same time out of each
        // other's files.
        folder = std::filesystem::temp_directory_path()
                 / ("vx_world_object_" + std::to_string(::getpid()) + "_"
                    + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        inFolder = std::make_unique<ScopedDirectory>(folder.string());
        // Stops before a test can write its relative file names into some other directory.
        ASSERT_TRUE(inFolder->ok());
        // The limit that cullByDistance compares with squared distance over squared radius. It is
        // set before the scene is built from the setup.
        setup.objectVisibility = 50000;
        scene = std::make_unique<SceneBase>(setup);
    }
    void TearDown() override
    {
        // The scene goes first, then the working directory is left, and the folder is deleted
        // last, since some platforms refuse to remove a current directory. Objects local to the
        // test body are already destroyed here, so none is left holding a mesh of the scene.
        scene.reset();
        inFolder.reset();
        std::filesystem::remove_all(folder);
    }

    // A box mesh from min to max written as a text .x file.
    static void writeBoxMesh(const std::string& name, const Vector3& lo, const Vector3& hi)
    {
        MeshVertex v[8];
        for (int i = 0; i < 8; ++i) {
            // The bits of the index pick the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner
            // 5 is (hi.x, lo.y, hi.z).
            v[i].x = (i & 1) ? hi.x : lo.x;
            v[i].y = (i & 2) ? hi.y : lo.y;
            v[i].z = (i & 4) ? hi.z : lo.z;
        }
        const std::uint16_t indices[] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                         2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
        MeshMaterial material;
        material.material.diffuse = {1, 1, 1, 1};
        std::unique_ptr<Mesh> mesh;
        // No renderer is passed: the mesh exists just long enough to be saved. The counts are 8
        // vertices and 36 indices, two triangles for each of the six sides.
        ASSERT_EQ(createMeshFromArrays(mesh, nullptr, v, indices, 8, 36, &material, 1), 0);
        ASSERT_EQ(mesh->saveMeshFile(name), 0);
    }

    // The temporary stream is destroyed at the end of the statement, so the file is flushed and
    // closed before the caller reads it.
    static void writeText(const std::string& name, const std::string& text) { std::ofstream(name) << text; }
};

TEST(ObjectTypes, NamesRoundTripCaseInsensitively)
{
    for (int code = 0; code < OBJECT_TYPE_COUNT; ++code) {
        const std::string name = objectTypeName(code);
        EXPECT_EQ(objectTypeFromName(name), code) << name;
        std::string lower = name;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(objectTypeFromName(lower), code) << lower;
    }
    EXPECT_EQ(objectTypeFromName("water_ref"), 7);
    EXPECT_EQ(objectTypeFromName("Thermal_Object"), 17);
    // One letter short and one letter long: the whole name has to match, not a prefix.
    EXPECT_EQ(objectTypeFromName("WATER_RE"), -1);
    EXPECT_EQ(objectTypeFromName("WATER_REFS"), -1);
    EXPECT_EQ(objectTypeFromName(""), -1);
    // A byte above 127 is negative where char is signed; the lookup has to answer -1 for it like
    // for any other unknown word.
    EXPECT_EQ(objectTypeFromName("\xC9TANG"), -1);
    EXPECT_STREQ(objectTypeName(99), "Unknown");
    EXPECT_STREQ(objectTypeName(-1), "Unknown");
    // Room for five characters and the terminator. A longer name is cut, not written past the end:
    // type 17 becomes THERM.
    char buffer[6];
    objectTypeName(9, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "TREE");
    objectTypeName(17, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "THERM");
}

TEST(WorldObjectDefaults, ConstructorWithoutMeshHasUnitBoundsAndThePartDefaults)
{
    WorldObject o;
    EXPECT_EQ(o.model, nullptr);
    // The radius is stored along with its square, and the two have to agree.
    EXPECT_EQ(o.boundRadius, 1.0f);
    EXPECT_EQ(o.boundRadiusSq, 1.0f);
    EXPECT_EQ(o.objectType, STANDARD);
    EXPECT_EQ(o.isCollidable, 1);
    EXPECT_EQ(o.receivesShadows, 1);
    EXPECT_EQ(o.savedInScene, 1);
    EXPECT_EQ(o.terrainFlag, 1);
    EXPECT_EQ(o.lodLevel, -1);
    EXPECT_EQ(o.scale, Vector3(1, 1, 1));
    EXPECT_EQ(o.worldMatrix, Matrix::identity());
    for (int c : o.gridCells)
        EXPECT_EQ(c, -1);
}

TEST(WorldObjectTransform, HeadingPitchAndRollTurnAboutTheTurnedAxes)
{
    const float halfPi = 1.5707963f;
    // Heading a quarter turn maps +z to +x.
    expectNear(vector3TransformNormal({0, 0, 1}, WorldObject::orientationMatrix({halfPi, 0, 0})), {1, 0, 0});
    // Pitch turns about the headed x axis: after heading +90 that axis is -z.
    const Matrix hp = WorldObject::orientationMatrix({halfPi, halfPi, 0});
    // Heading has already carried +x to -z, and a turn about an axis leaves that axis where it is.
    expectNear(vector3TransformNormal({1, 0, 0}, hp), {0, 0, -1});
    // Heading takes the nose from +z to +x; a positive quarter turn of pitch then points it
    // straight down.
    expectNear(vector3TransformNormal({0, 0, 1}, hp), {0, -1, 0});
    // Roll turns about the headed and pitched z axis, which it leaves alone.
    const Matrix hpr = WorldObject::orientationMatrix({0.3f, -0.4f, 1.1f});
    // The same heading and pitch without roll. If roll were applied about a fixed axis, the nose
    // would move away from this.
    const Vector3 nose = vector3TransformNormal({0, 0, 1}, WorldObject::orientationMatrix({0.3f, -0.4f, 0}));
    expectNear(vector3TransformNormal({0, 0, 1}, hpr), nose);

    WorldObject o;
    o.position = {10, 20, 30};
    o.orientation = {halfPi, 0, 0};
    // The uneven scale shows the order: (1,0,0) becomes (2,0,0), heading turns it to (0,0,-2), and
    // adding the position gives z = 28. Scaling after the turn would stretch world x instead and
    // give 29.
    o.scale = {2, 1, 1};
    o.updateTransform();
    // Scale, then orientation, then translation.
    expectNear(vector3TransformCoord({1, 0, 0}, o.worldMatrix), {10, 20, 28});
    Matrix unscaled;
    o.getUnscaledTransform(unscaled);
    expectNear(vector3TransformCoord({1, 0, 0}, unscaled), {10, 20, 29});
    EXPECT_TRUE(o.isScaled);
}

TEST_F(SceneFolder, HandWrittenBlockIsReadWithFlagBitsAndScaleLimit)
{
    writeBoxMesh("hut.x", {-1, 0, -2}, {1, 3, 2});
    // The flags are larger than 1 on purpose: the low bit alone counts, so 3 and 7 read as 1 and 2
    // reads as 0. A scale of 0 is raised to 0.05 on each axis, which keeps the matrix invertible.
    std::istringstream in("ALPHA 3 2\thut.x POS 1 2 3 OR 0 0 0 SC 0 0 0 TER 7 2.5 MISC 1 2 rest");
    WorldObject o;
    ASSERT_TRUE(o.readSceneBlock(in, scene.get()));
    EXPECT_EQ(o.alphaBlend, 1);
    EXPECT_EQ(o.alphaTest, 0);
    ASSERT_TRUE(o.modelFileName);
    EXPECT_EQ(*o.modelFileName, "hut.x");
    ASSERT_NE(o.model, nullptr);
    EXPECT_EQ(o.position, Vector3(1, 2, 3));
    EXPECT_EQ(o.scale, Vector3(0.05f, 0.05f, 0.05f));
    EXPECT_TRUE(o.isScaled);
    EXPECT_EQ(o.terrainFlag, 1);
    EXPECT_EQ(o.terrainValue, 2.5f);
    EXPECT_EQ(o.twoSided, 1);
    EXPECT_EQ(o.specular, 0);
    std::string next;
    in >> next;
    // Reading stops right after the second MISC number, so the next block of a scene can follow in
    // the same stream.
    EXPECT_EQ(next, "rest");

    // Bounds follow the scaled mesh: centre (0, 1.5, 0) moved to the position.
    expectNear(o.boundCentre, {1, 2 + 1.5f * 0.05f, 3});
    EXPECT_FLOAT_EQ(o.boundRadius, o.model->boundingRadius() * 0.05f);
    // The collision box is scaled too and placed by the unscaled transform.
    ASSERT_NE(o.collisionModel, nullptr);
    ASSERT_EQ(o.collisionModel->shapeCount(), 1);
    auto& box = static_cast<GenericShape&>(o.collisionModel->worldShape(0));
    // Corner 0 is the one with largest x, largest y and smallest z: (1, 3, -2) * 0.05 = (0.05,
    // 0.15, -0.1), moved by the position (1, 2, 3).
    expectNear(box.corners[0], {1 + 0.05f, 2 + 0.15f, 3 - 0.1f});
    // Both transforms start equal, so a freshly loaded object does not appear to have moved.
    EXPECT_EQ(o.collisionModel->previousTransform(), o.collisionModel->currentTransform());

    std::istringstream unit("ALPHA 0 0 hut.x POS 0 0 0 OR 0 0 0 SC 1 1 1 TER 0 0 MISC 0 0");
    WorldObject plain;
    ASSERT_TRUE(plain.readSceneBlock(unit, scene.get()));
    EXPECT_FALSE(plain.isScaled);
    EXPECT_EQ(plain.model, o.model); // shared through the cache
    EXPECT_EQ(scene->modelCount(), 1);
}

TEST_F(SceneFolder, ShapeFileBesideTheModelOrABoxWithoutOne)
{
    writeBoxMesh("hangar.x", {-5, 0, -5}, {5, 4, 5});
    writeBoxMesh("tower.x", {-1, 0, -1}, {1, 10, 1});
    // The capital letter is intended: the shape file is found beside hangar.x even though the case
    // differs.
    writeText("Hangar.shp", "SHAPES 1\nSPHERE 0\n    CENTER_POSITION: 0 2 0\n    RADIUS: 3\n\n");
    // Reads a block with the given model word and places the object at z = 7, which is the offset
    // expected in the world shapes below.
    const auto read = [this](const std::string& word) {
        auto o = std::make_unique<WorldObject>();
        std::istringstream in("ALPHA 0 0 " + word + " POS 0 0 7 OR 0 0 0 SC 1 1 1 TER 1 0 MISC 0 0");
        EXPECT_TRUE(o->readSceneBlock(in, scene.get()));
        return o;
    };
    const auto hangar = read("hangar.x");
    ASSERT_NE(hangar->collisionModel, nullptr);
    ASSERT_EQ(hangar->collisionModel->shapeCount(), 1);
    EXPECT_EQ(hangar->collisionModel->worldShape(0).shapeType, ShapeType::SPHERE);
    expectNear(hangar->collisionModel->worldShape(0).centre, {0, 2, 7});

    const auto tower = read("tower.x");
    ASSERT_NE(tower->collisionModel, nullptr);
    ASSERT_EQ(tower->collisionModel->worldShape(0).shapeType, ShapeType::GENERIC);
    auto& box = static_cast<GenericShape&>(tower->collisionModel->worldShape(0));
    // The box is taken from the mesh bounds: its corner (1, 10, -1) moved by 7 along z.
    expectNear(box.corners[0], {1, 10, 6});

    // A one-letter model word names no shape file: the box, and nothing read past the word.
    writeBoxMesh("t", {-1, 0, -1}, {1, 1, 1});
    // A decoy with an empty base name. Picking it up would give a sphere instead of the expected
    // box.
    writeText(".shp", "SHAPES 1\nSPHERE 0\n    CENTER_POSITION: 0 0 0\n    RADIUS: 9\n\n");
    const auto shortWord = read("t");
    ASSERT_NE(shortWord->model, nullptr);
    ASSERT_NE(shortWord->collisionModel, nullptr);
    EXPECT_EQ(shortWord->collisionModel->worldShape(0).shapeType, ShapeType::GENERIC);

    // A model word that is no plain name is never opened.
    const auto outside = read("../tower.x");
    // The block itself still reads successfully; the object just ends up with neither mesh nor
    // collision model.
    EXPECT_EQ(outside->model, nullptr);
    EXPECT_EQ(outside->collisionModel, nullptr);
}

TEST_F(SceneFolder, NullMeansNoModelAndIsNeverLoaded)
{
    // Even a loadable file of that name is not asked for.
    writeBoxMesh("NULL", {-1, -1, -1}, {1, 1, 1});
    std::istringstream in("ALPHA 0 0 NULL POS 0 0 0 OR 0 0 0 SC 1 1 1 TER 1 0 MISC 0 0");
    WorldObject o;
    ASSERT_TRUE(o.readSceneBlock(in, scene.get()));
    EXPECT_EQ(o.model, nullptr);
    EXPECT_FALSE(o.modelFileName);
    EXPECT_EQ(o.collisionModel, nullptr);
    EXPECT_EQ(scene->modelCount(), 0);
    std::ostringstream out;
    o.writeSceneBlock(out);
    // An object without a model writes the same word that the reader takes for no model.
    EXPECT_NE(out.str().find("\tNULL  \t"), std::string::npos);

    // A missing model leaves no mesh and no collision model, and a later request tries again.
    std::istringstream missing("ALPHA 0 0 gone.x POS 0 0 0 OR 0 0 0 SC 1 1 1 TER 1 0 MISC 0 0");
    WorldObject absent;
    ASSERT_TRUE(absent.readSceneBlock(missing, scene.get()));
    EXPECT_EQ(absent.model, nullptr);
    EXPECT_EQ(absent.collisionModel, nullptr);
    writeBoxMesh("gone.x", {-1, -1, -1}, {1, 1, 1});
    // The earlier failure was not remembered in the cache, and the upper-case request still finds
    // the lower-case file.
    EXPECT_NE(scene->getModel("GONE.X"), nullptr);
}

TEST_F(SceneFolder, WrittenBlocksReadBackBlockByBlock)
{
    writeBoxMesh("crate.x", {-1, -1, -1}, {1, 1, 1});
    WorldObject a;
    a.objectType = TREE;
    a.alphaBlend = 1;
    a.alphaTest = 1;
    a.modelFileName = "crate.x";
    // These values are exact in binary and fit the six digits a stream prints by default, so the
    // read-back can be compared with plain equality.
    a.position = {1.5f, -20.25f, 300.125f};
    a.orientation = {0.5f, -0.25f, 3.0f};
    a.scale = {2, 0.5f, 1};
    a.terrainFlag = 0;
    a.terrainValue = 4.75f;
    a.twoSided = 1;
    a.specular = 1;
    WorldObject b;
    WorldObject unsaved;
    unsaved.savedInScene = 0;

    std::ostringstream out;
    a.writeSceneObject(out);
    unsaved.writeSceneObject(out);
    b.writeSceneObject(out);
    const std::string text = out.str();
    // Three objects but two lines: the one with savedInScene 0 writes nothing, not even an empty
    // line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "TYPE TREE  \tALPHA 1 1  \tcrate.x  \tPOS 1.5 -20.25 300.125  \tOR 0.5 -0.25 3  \tSC 2 0.5 1  \t"
              "TER 0 4.75  \tMISC 1 1  \t");

    std::istringstream in(text);
    // TYPE and its keyword are consumed by the caller, who needs them before the object exists;
    // readSceneBlock starts at ALPHA.
    std::string label, keyword;
    in >> label >> keyword;
    EXPECT_EQ(objectTypeFromName(keyword), TREE);
    WorldObject ra;
    ASSERT_TRUE(ra.readSceneBlock(in, scene.get()));
    EXPECT_EQ(ra.alphaBlend, 1);
    EXPECT_EQ(ra.alphaTest, 1);
    EXPECT_EQ(*ra.modelFileName, "crate.x");
    EXPECT_EQ(ra.position, a.position);
    EXPECT_EQ(ra.orientation, a.orientation);
    EXPECT_EQ(ra.scale, a.scale);
    EXPECT_EQ(ra.terrainFlag, 0);
    EXPECT_EQ(ra.terrainValue, 4.75f);
    EXPECT_EQ(ra.twoSided, 1);
    EXPECT_EQ(ra.specular, 1);
    in >> label >> keyword;
    EXPECT_EQ(objectTypeFromName(keyword), STANDARD);
    WorldObject rb;
    ASSERT_TRUE(rb.readSceneBlock(in, scene.get()));
    EXPECT_FALSE(rb.modelFileName);
    EXPECT_EQ(rb.scale, Vector3(1, 1, 1));
    EXPECT_FALSE(in >> label);
}

TEST_F(SceneFolder, BlockCutShortFailsWithoutAttachingAMesh)
{
    writeBoxMesh("crate.x", {-1, -1, -1}, {1, 1, 1});
    // The cuts fall at the start, inside ALPHA, inside POS, at a word where a number belongs, and
    // before the very last value.
    for (const char* text : {"", "ALPHA 1", "ALPHA 1 0 crate.x POS 1 2", "ALPHA 1 0 crate.x POS 1 2 3 OR 0 0 0 SC 1 x 1",
                             "ALPHA 1 0 crate.x POS 1 2 3 OR 0 0 0 SC 1 1 1 TER 1 0 MISC 1"}) {
        std::istringstream in(text);
        WorldObject o;
        EXPECT_FALSE(o.readSceneBlock(in, scene.get())) << text;
        // The mesh file exists and most of these texts name it, so a null model shows that nothing
        // is attached until the whole block has been read.
        EXPECT_EQ(o.model, nullptr) << text;
        EXPECT_EQ(o.collisionModel, nullptr) << text;
    }
}

TEST_F(SceneFolder, DistanceCullAndLevelOfDetailCompareApparentSize)
{
    writeBoxMesh("small.x", {-1, -1, -1}, {1, 1, 1});
    writeBoxMesh("large.x", {-2, -2, -2}, {2, 2, 2});
    const auto at = [this](const char* mesh, float z) {
        auto o = std::make_unique<WorldObject>(scene->getModel(mesh));
        // The scene supplies the visibility limit and tells whether the landscape is photographic,
        // so culling and level selection need it set.
        o->scene = scene.get();
        o->position = {0, 0, z};
        o->updateTransform();
        return o;
    };
    // Twice as far and twice as large: the same ratio.
    for (const float distance : {50.0f, 300.0f, 390.0f, 1000.0f}) {
        // The squared radii are 3 and 12, so d * d / 3 equals (2 * d) * (2 * d) / 12. The
        // distances fall on both sides of the limit: 300 gives 30000 and 390 gives 50700.
        auto near = at("small.x", distance);
        auto far = at("large.x", 2 * distance);
        for (WorldObject* o : {near.get(), far.get()}) {
            o->frustumVisible = 1;
            o->cullByDistance({0, 0, 0});
            o->selectLod();
        }
        EXPECT_EQ(near->frustumVisible, far->frustumVisible) << distance;
        EXPECT_EQ(near->lodLevel, far->lodLevel) << distance;
    }
    // Radius sqrt(3): ratio d^2 / 3 against 50000, and the modelled-landscape thresholds.
    auto o = at("small.x", 380);
    o->frustumVisible = 1;
    o->cullByDistance({0, 0, 0});
    EXPECT_TRUE(o->frustumVisible); // 48133
    o->selectLod();
    EXPECT_EQ(o->lodLevel, 2); // below 60000
    o->position.z = 390; // 50700
    o->updateTransform();
    o->cullByDistance({0, 0, 0});
    EXPECT_FALSE(o->frustumVisible);
    o->position.z = 150; // 7500: largest shadow
    o->updateTransform();
    o->cullByDistance({0, 0, 0});
    o->selectLod();
    // Level selection does not wait for visibility: frustumVisible was cleared at 390 and the test
    // has not set it again.
    EXPECT_EQ(o->lodLevel, 0);
    o->position.z = 600; // 120000: none
    o->updateTransform();
    o->cullByDistance({0, 0, 0});
    o->selectLod();
    EXPECT_EQ(o->lodLevel, -1);
    // A photographic landscape keeps shadows farther out.
    struct Backdrop : Panorama {
        float panoramaFieldOfView() const override { return 54; }
        float lowestPitch() const override { return -50; }
        float highestPitch() const override { return 50; }
        void drawPanorama(GraphicsDevice*, const Vector3&, const Vector3&) override {}
    };
    // A stand-alone stub is enough, because its presence changes the thresholds. The ratio of
    // 120000 from the last cullByDistance is still stored, so selectLod can be called again
    // without culling, and the same object goes from -1 to 2.
    scene->photoSky = std::make_unique<Backdrop>();
    o->selectLod();
    EXPECT_EQ(o->lodLevel, 2); // below 240000
    scene->photoSky.reset();
}

TEST_F(SceneFolder, DegenerateMeshWithRadiusZeroIsNeverVisible)
{
    // Every vertex at one point.
    writeBoxMesh("point.x", {3, 3, 3}, {3, 3, 3});
    WorldObject o(scene->getModel("point.x"));
    ASSERT_NE(o.model, nullptr);
    // The ratio divides by this value. From the origin it would be 27 / 0, which is infinite.
    EXPECT_EQ(o.boundRadiusSq, 0.0f);
    o.scene = scene.get();
    o.frustumVisible = 1;
    o.cullByDistance({0, 0, 0});
    EXPECT_FALSE(o.frustumVisible);
    EXPECT_FALSE(std::isnan(o.sortKey));
    o.selectLod();
    EXPECT_EQ(o.lodLevel, -1);
    // Even with the eye at its centre.
    o.frustumVisible = 1;
    // Here distance and radius are both zero, and 0 / 0 is NaN. NaN compares false with any limit,
    // so a plain greater-than test would leave the object visible.
    o.cullByDistance({3, 3, 3});
    EXPECT_FALSE(o.frustumVisible);
}

} // namespace
} // namespace vx
