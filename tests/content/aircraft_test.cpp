// The shipped aircraft folders: each model file names its parts, and every
// part's mesh, every rotor's spinning disc, every texture a material names and
// every sound a part names is there in the form the program reads.

#include "host/image/ImageFile.h"
#include "host/xfile/XFile.h"
#include "platform/WaveFile.h"
#include "world/CollisionModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The trailing slash lets the tests append a model name directly.
const std::string MODELS = std::string(VOLANTRIX_CONTENT_DIR) + "/models/";

// The name carries no extension, since the tests add .x, 2.x or .shp to it; the sound is a
// complete file name or the word noSound.
struct PartName {
    int type;
    std::string name, sound;
};

// The part type and the name and sound words that open each part block.
std::vector<PartName> partsOf(const std::string& model, std::string& magic)
{
    std::ifstream in(MODELS + model + "/" + model + ".zqm");
    // Splits the file at white space, so its line layout does not matter. A file that cannot be
    // opened yields no words, which leaves magic untouched and the part list empty.
    std::vector<std::string> words((std::istream_iterator<std::string>(in)), std::istream_iterator<std::string>());
    std::vector<PartName> parts;
    if (!words.empty())
        magic = words[0];
    // After the keyword at word i, the type is word i + 1, the name i + 2 and the sound i + 6. The
    // loop bound keeps all of these inside the list, so a block cut short at the end is skipped. A
    // type that is not a number makes std::stoi throw.
    for (size_t i = 0; i + 6 < words.size(); ++i)
        if (words[i] == "myType")
            parts.push_back({std::stoi(words[i + 1]), words[i + 2], words[i + 6]});
    return parts;
}

std::vector<std::uint8_t> bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns void because the ASSERT macros need it. A fatal failure leaves only this function, so
// the caller still goes on to the next part. Texture names are added to the caller's set rather
// than checked here, so a texture shared by several parts is decoded once.
void checkMesh(const std::string& folder, const std::string& file, std::set<std::string>& textures)
{
    SCOPED_TRACE(file);
    vx::MeshData mesh;
    ASSERT_EQ(vx::readXFile(folder + file, mesh), 0);
    ASSERT_FALSE(mesh.vertices.empty());
    ASSERT_FALSE(mesh.materials.empty());
    // The limits start inside out, so the first vertex replaces both ends of each range.
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    float uMin = 1e9f, uMax = -1e9f, vMin = 1e9f, vMax = -1e9f;
    for (const auto& v : mesh.vertices) {
        const float p[3] = {v.x, v.y, v.z};
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], p[a]);
            hi[a] = std::max(hi[a], p[a]);
        }
        EXPECT_NEAR(std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz), 1.0f, 1e-3f);
        uMin = std::min(uMin, v.u);
        uMax = std::max(uMax, v.u);
        vMin = std::min(vMin, v.v);
        vMax = std::max(vMax, v.v);
    }
    for (int a = 0; a < 3; ++a)
        EXPECT_GT(hi[a] - lo[a], 0.001f) << "flat along axis " << a;
    // Coordinates that are all equal would give a span of 0 and draw the whole mesh in one texel's
    // colour.
    EXPECT_GT(uMax - uMin, 0.1f);
    EXPECT_GT(vMax - vMin, 0.1f);
    for (const auto& m : mesh.materials)
        if (!m.textureFileName.empty())
            textures.insert(m.textureFileName);
}

class ShippedAircraft : public ::testing::TestWithParam<const char*> {};

TEST_P(ShippedAircraft, EveryFileTheModelNamesIsThere)
{
    const std::string model = GetParam();
    const std::string folder = MODELS + model + "/";
    std::string magic;
    const std::vector<PartName> parts = partsOf(model, magic);
    EXPECT_EQ(magic, "Copyright_2004_Hollowbright_Physics_File_v4");
    // Fatal, because parts[0] is read next and a missing model file gives an empty list.
    ASSERT_GE(parts.size(), 4u);
    EXPECT_EQ(parts[0].type, 1) << "the main part is a body";
    std::set<std::string> textures;
    for (const PartName& p : parts) {
        checkMesh(folder, p.name + ".x", textures);
        // A part of type 4 has a second mesh: a name of "rotor" needs both rotor.x and rotor2.x.
        if (p.type == 4)
            checkMesh(folder, p.name + "2.x", textures);
        if (p.sound != "noSound") {
            SCOPED_TRACE(p.sound);
            const std::vector<std::uint8_t> wave = bytesOf(folder + p.sound);
            vx::WaveData data;
            ASSERT_EQ(vx::parseWave(wave.data(), wave.size(), data), 0);
        }
    }
    for (const std::string& t : textures) {
        SCOPED_TRACE(t);
        const std::vector<std::uint8_t> image = bytesOf(folder + t);
        vx::Image decoded;
        EXPECT_EQ(vx::decodeTga(image.data(), image.size(), decoded), 0);
    }
}

// The selection page shows <Name>Thumb.tga: the model drawn over a plain sky,
// covering a fair part of the picture without filling it.
TEST_P(ShippedAircraft, ThumbShowsTheAircraft)
{
    const std::string model = GetParam();
    const std::vector<std::uint8_t> bytes = bytesOf(MODELS + model + "/" + model + "Thumb.tga");
    vx::Image thumb;
    ASSERT_EQ(vx::decodeTga(bytes.data(), bytes.size(), thumb), 0);
    ASSERT_EQ(thumb.width, thumb.height);
    // The first pixel stands for the sky, so the aircraft must not cover that corner.
    const uint32_t sky = thumb.pixels[0];
    size_t aircraft = 0;
    for (const uint32_t p : thumb.pixels) {
        int distance = 0;
        // Adds up the differences of the three low bytes and ignores the top one. Differences of
        // 10, 15 and 15 make 40, which still counts as sky; 41 counts as aircraft.
        for (int k = 0; k < 3; ++k)
            distance += std::abs(int((p >> (8 * k)) & 0xFF) - int((sky >> (8 * k)) & 0xFF));
        if (distance > 40)
            ++aircraft;
    }
    const double share = double(aircraft) / double(thumb.pixels.size());
    EXPECT_GT(share, 0.03);
    EXPECT_LT(share, 0.6);
}

// Where a part has a shape file it holds where the part meets the ground
// (just above the mesh's lowest point, not below it) and is tighter than the
// box the part would otherwise get.
TEST_P(ShippedAircraft, ShapeFilesFitTheirMeshes)
{
    const std::string model = GetParam();
    const std::string folder = MODELS + model + "/";
    std::string magic;
    int tested = 0;
    for (const PartName& p : partsOf(model, magic)) {
        std::ifstream shapes(folder + p.name + ".shp");
        if (!shapes)
            continue;
        ++tested;
        SCOPED_TRACE(p.name);
        vx::MeshData mesh;
        ASSERT_EQ(vx::readXFile(folder + p.name + ".x", mesh), 0);
        vx::ShapeBounds bounds;
        bounds.boxMin = {1e9f, 1e9f, 1e9f};
        bounds.boxMax = {-1e9f, -1e9f, -1e9f};
        vx::Vector3 lowest{0, 1e9f, 0};
        for (const auto& v : mesh.vertices) {
            const vx::Vector3 q{v.x, v.y, v.z};
            bounds.boxMin = vx::vector3Minimize(bounds.boxMin, q);
            bounds.boxMax = vx::vector3Maximize(bounds.boxMax, q);
            if (q.y < lowest.y)
                lowest = q;
        }
        // The sphere encloses the box: corners (-1, 0, -1) and (1, 2, 1) give the centre (0, 1, 0)
        // and a radius of about 1.73.
        bounds.centre = (bounds.boxMin + bounds.boxMax) * 0.5f;
        bounds.radius = vx::vector3Length(bounds.boxMax - bounds.centre);
        const std::unique_ptr<vx::CollisionModel> shape = vx::readCollisionModel(shapes, bounds);
        ASSERT_NE(shape, nullptr);
        shape->setModelTransform(vx::Matrix::identity());
        shape->setModelTransform(vx::Matrix::identity());
        // This point and the next bracket the underside of the shape: it must lie no more than
        // 0.003 above the lowest vertex and less than 0.01 below it.
        EXPECT_TRUE(shape->containsPoint(lowest + vx::Vector3(0, 0.003f, 0)));
        EXPECT_FALSE(shape->containsPoint(lowest - vx::Vector3(0, 0.01f, 0)));
        // A plain box would contain this point just inside its upper corner, so a shape that
        // excludes it is tighter there.
        EXPECT_FALSE(shape->containsPoint(bounds.boxMax - vx::Vector3(0.001f, 0.001f, 0.001f)));
    }
    // Everything but the glider stands on wheels or skids.
    if (model != "Glider")
        EXPECT_GT(tested, 0);
}

// Each value is both a folder name and the base name of the files in it, and runs through all
// three tests. A new aircraft needs an entry here.
INSTANTIATE_TEST_SUITE_P(Models, ShippedAircraft, ::testing::Values("Trainer", "Glider", "ParkFlyer", "Helicopter"));

} // namespace
