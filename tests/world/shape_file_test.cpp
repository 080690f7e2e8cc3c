/*
 * Exercises the text format for collision shapes: blocks under a SHAPES count are parsed into a
 * model, shapes are written out and parsed back, and a hangar file is loaded for a mesh and probed
 * with points and a crate. String helpers build the blocks, so the table can join good and broken
 * ones in one text. Parsing from a stream needs just bounds, while loading by name takes a mesh
 * and depends on the current directory, which those tests set first.
 */
#include "CollisionFixtures.h"

#include "host/files/Files.h"

#include <sstream>
#include <string>

using namespace vx;
using namespace vx::test;

namespace {

const ShapeBounds SOME_BOUNDS = boxBounds({-1, -1, -1}, {1, 1, 1});

std::string sphereBlock(float x)
{
    return "SPHERE 0 CENTER_POSITION: " + std::to_string(x) + " 0 0 RADIUS: 0.5\n";
}

// The corners text must hold 24 numbers, x y z for each of eight corners. They pass through float
// and come out with six decimals, so the inputs here should be short values.
std::string boxBlock(const char* corners, const char* flags = "1 1 1 1 1 1")
{
    std::istringstream in(corners);
    std::string block = "GENERIC 4\n";
    for (int i = 0; i < 8; ++i) {
        float x, y, z;
        in >> x >> y >> z;
        block += "POINT: " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + "\n";
    }
    return block + "PLANES_ENABLED: " + flags + "\n";
}

// Corners 0 to 3 lie at z 0 and 4 to 7 at z 1, each ring running (1,1), (1,0), (0,0), (0,1) in x
// and y. The order carries the facing of the planes, so a new box must keep it.
const char* UNIT_BOX = "1 1 0  1 0 0  0 0 0  0 1 0  1 1 1  1 0 1  0 0 1  0 1 1";
// The same corners with x negated but not reordered: every face turned inwards.
const char* INSIDE_OUT_BOX = "-1 1 0  -1 0 0  0 0 0  0 1 0  -1 1 1  -1 0 1  0 0 1  0 1 1";
// Every y is 0, so corners 0 and 1, 2 and 3, 4 and 5, 6 and 7 coincide and the box has no height.
const char* FLAT_BOX = "1 0 0  1 0 0  0 0 0  0 0 0  1 0 1  1 0 1  0 0 1  0 0 1";

std::string repeated(const std::string& block, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += block;
    return s;
}

struct FileCase {
    const char* name;
    std::string text;
    int shapes;  // 0: no model
};

} // namespace

// Shapes accepted before a bad block are kept, and a model exists only if at least one was
// accepted. An unknown type ends the reading: the valid sphere text after CYLINDER is not picked
// up, so that case gives 1.
TEST(ShapeFile, ReadTable)
{
    const FileCase cases[] = {
        {"empty file", "", 0},
        {"count 0", "SHAPES: 0\n" + sphereBlock(0), 0},
        {"negative count", "SHAPES: -3\n" + sphereBlock(0), 0},
        {"count not a number", "SHAPES: many\n" + sphereBlock(0), 0},
        {"one sphere", "SHAPES: 1\n" + sphereBlock(0), 1},
        {"sphere and box", "SHAPES: 2\n" + sphereBlock(0) + boxBlock(UNIT_BOX), 2},
        {"200 shapes keep 128", "SHAPES: 200\n" + repeated(sphereBlock(1), 200), 128},
        {"unknown type stops", "SHAPES: 3\n" + sphereBlock(0) + "CYLINDER 2 " + sphereBlock(1), 1},
        {"fewer blocks than counted", "SHAPES: 3\n" + sphereBlock(0) + sphereBlock(1), 2},
        {"truncated block refused", "SHAPES: 2\n" + sphereBlock(0) + "GENERIC 4 POINT: 1 1 0 POINT: 1", 1},
        {"truncated first block", "SHAPES: 1\nSPHERE 0 CENTER_POSITION: 1 2", 0},
        {"word where a number belongs", "SHAPES: 2\n" + sphereBlock(0) + "SPHERE 0 CENTER_POSITION: 1 two 3 RADIUS: 1", 1},
        {"number out of range", "SHAPES: 1\nSPHERE 0 CENTER_POSITION: 1e999 0 0 RADIUS: 1", 0},
        {"flat corners refused", "SHAPES: 2\n" + sphereBlock(0) + boxBlock(FLAT_BOX), 1},
        {"inside-out corners refused", "SHAPES: 2\n" + sphereBlock(0) + boxBlock(INSIDE_OUT_BOX), 1},
        {"all corners zero", "SHAPES: 1\n" + boxBlock("0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"), 0},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.text);
        auto model = readCollisionModel(in, SOME_BOUNDS);
        if (c.shapes == 0) {
            EXPECT_EQ(model, nullptr);
            continue;
        }
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->shapeCount(), c.shapes);
        // A model read from a stream has bounds but no mesh to point at.
        EXPECT_EQ(model->mesh(), nullptr);
    }
}

TEST(ShapeFile, WrittenBlocksReadBackTheSame)
{
    // Values such as 0.1f and 0.333333343f have no exact short decimal; a float needs up to nine
    // significant digits to survive the trip through text, and the comparisons below are exact.
    auto ball = makeSphere({0.1f, -2.5f, 1e-7f}, 0.333333343f);
    auto wedge = makeBox({-1, 0, -0.3f}, {2, 0.7f, 0.3f});
    // Lower the front top edge to make a wedge, and drop the face it rests on.
    wedge->corners[4].y = 0.1f;
    wedge->corners[7].y = 0.1f;
    wedge->faceEnabled[4] = false;
    // The corners were changed directly, so everything derived from them is computed anew;
    // otherwise planes[2] would be compared with a plane of the old box.
    wedge->computeCentreAndRadius();
    wedge->buildPlanes();

    std::ostringstream out;
    out << "SHAPES: 2\n";
    ball->write(out);
    wedge->write(out);
    EXPECT_NE(out.str().find("SPHERE 0\n    CENTER_POSITION: "), std::string::npos);
    EXPECT_NE(out.str().find("\n    RADIUS: 0.333333343\n\nGENERIC 4\n    POINT: "), std::string::npos);
    // The fifth flag is the 0 from faceEnabled[4]. The space after the last flag is part of the
    // expected layout.
    EXPECT_NE(out.str().find("    PLANES_ENABLED: 1 1 1 1 0 1 \n\n"), std::string::npos);

    std::istringstream in(out.str());
    auto model = readCollisionModel(in, SOME_BOUNDS);
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->shapeCount(), 2);
    ASSERT_EQ(model->localShape(0).shapeType, ShapeType::SPHERE);
    EXPECT_EQ(model->localShape(0).centre, ball->centre);
    EXPECT_EQ(model->localShape(0).radius, ball->radius);
    ASSERT_EQ(model->localShape(1).shapeType, ShapeType::GENERIC);
    const auto& read = static_cast<GenericShape&>(model->localShape(1));
    for (int i = 0; i < GenericShape::CORNERS; ++i)
        EXPECT_EQ(read.corners[i], wedge->corners[i]) << "corner " << i;
    for (int f = 0; f < GenericShape::FACES; ++f)
        EXPECT_EQ(read.faceEnabled[f], wedge->faceEnabled[f]) << "face " << f;
    // The text carries corners and flags but no planes, so this plane was rebuilt by the reader,
    // from corners that match bit for bit.
    EXPECT_EQ(read.planes[2], wedge->planes[2]);
}

TEST(ShapeFile, LoadedBesideTheMeshWithoutRegardToCase)
{
    // Three points suffice to span x -10 to 10, y 0 to 9 and z -8 to 8, hence the centre (0, 4.5,
    // 0) expected below.
    auto mesh = makeMesh({{-10, 0, -8}, {10, 9, 8}, {0, 9, 0}});
    const ScopedDirectory data(VOLANTRIX_TEST_DATA);
    ASSERT_TRUE(data.ok());
    auto model = loadCollisionModel("Hangar.SHP", *mesh);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->shapeCount(), 2);
    EXPECT_EQ(model->mesh(), mesh.get());
    EXPECT_EQ(model->radius(), mesh->boundingRadius());
    expectVectorNear(model->localCentre(), {0, 4.5f, 0});
    EXPECT_EQ(loadCollisionModel("tower.shp", *mesh), nullptr) << "no such file";
    EXPECT_EQ(loadCollisionModel("../data/hangar.shp", *mesh), nullptr) << "not a plain name";
    EXPECT_EQ(loadCollisionModel(VOLANTRIX_TEST_DATA "/hangar.shp", *mesh), nullptr) << "not a plain name";
}

TEST(ShapeFile, HangarBoxWithDomeSphere)
{
    auto mesh = makeMesh({{-10, 0, -8}, {10, 9, 8}, {0, 9, 0}});
    const ScopedDirectory data(VOLANTRIX_TEST_DATA);
    auto hangar = loadCollisionModel("hangar.shp", *mesh);
    ASSERT_NE(hangar, nullptr);
    ASSERT_EQ(hangar->shapeCount(), 2);
    hangar->setModelTransform(matrixTranslation(100, 0, 50));
    hangar->setModelTransform(matrixTranslation(100, 0, 50));
    // Less the offset (100, 0, 50) this is (9, 5, 7) in the hangar's own space; the two points
    // below become (0, 8.5, 0) and (0, 8.5, 6).
    EXPECT_TRUE(hangar->containsPoint({109, 5, 57})) << "inside the hall";
    EXPECT_TRUE(hangar->containsPoint({100, 8.5f, 50})) << "inside the dome";
    EXPECT_FALSE(hangar->containsPoint({100, 8.5f, 56})) << "above the roof beside the dome";

    // A crate dropped 0.01 into the roof gets its four corners pushed up.
    auto crate = makeBoxModel({-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f});
    // The crate's underside is its local y 0, so it sits at 5.99, 0.01 below the roof at y 6.
    crate->setModelTransform(matrixTranslation(105, 5.99f, 55));
    crate->setModelTransform(matrixTranslation(105, 5.99f, 55));
    ContactList list;
    ASSERT_TRUE(crate->findContacts(list.positions, list.normals, list.depths, list.count, *hangar));
    ASSERT_GE(list.count, 4);
    for (int i = 0; i < 4; ++i) {
        expectVectorNear(list.normals[i], {0, 1, 0});
        EXPECT_NEAR(list.depths[i], 0.01f, 1e-5f);
    }
    // Sunk 0.5 into the top of the dome, clear of the hall's roof.
    crate->setModelTransform(matrixTranslation(100, 8.5f, 50));
    crate->setModelTransform(matrixTranslation(100, 8.5f, 50));
    // The count is cleared so that the roof contacts are not taken for the dome's and the new one
    // lands at index 0.
    list.count = 0;
    ASSERT_TRUE(crate->findContacts(list.positions, list.normals, list.depths, list.count, *hangar));
    ASSERT_EQ(list.count, 1);
    expectVectorNear(list.normals[0], {0, 1, 0});
    EXPECT_NEAR(list.depths[0], 0.5f, 1e-5f);
    // The contact lies on the crate's underside at y 8.5, not on the dome's top, which the depth
    // of 0.5 puts at y 9.
    expectVectorNear(list.positions[0], {100, 8.5f, 50});
}
