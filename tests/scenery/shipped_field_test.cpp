// The shipped flying field as the build generates it: the 3D landscape loads
// through the landscape loader with its start lists, ground, layers and
// objects; its terrain patches are clockwise world meshes within the index
// limit that tile seamlessly; every file a loader opens exists and reads; the
// photographic twin's panoramas put the horizon at the scene file's fraction
// and join up around the circle.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/LoopbackSound.h"
#include "host/files/Files.h"
#include "host/image/ImageFile.h"
#include "host/math/Math.h"
#include "host/random/Random.h"
#include "host/xfile/XFile.h"
#include "platform/Renderer.h"
#include "platform/Sound3D.h"
#include "platform/SoundDevice.h"
#include "platform/WaveFile.h"
#include "scenery/Landscape3D.h"
#include "scenery/SplatTerrainRenderer.h"
#include "shell/ContentLists.h"
#include "shell/Globals.h"
#include "support/shared_device.h"
#include "widgets/UiTexture.h"
#include "world/CollisionModel.h"
#include "world/GroundModel.h"
#include "world/ParticleEmitter.h"
#include "world/Scene.h"

namespace vx {
namespace {

// The generated content is examined in two ways. The ShippedField fixtures load it into a live
// Scene on the shared graphics device, which needs the global device pointers and the working
// directory set beforehand. The plain tests open the files themselves: readText feeds words, words
// feeds objectLines, and tests pick values out of a line by position. Both ways meet in the same
// facts, such as 64 patches, five layers and a sun that agrees with the light. Pictures are judged
// by the mean colour of a row or by single pixels.
const std::string kField = std::string(VOLANTRIX_CONTENT_DIR) + "/landscapes/3d/Ridgefield";
const std::string kPhoto = std::string(VOLANTRIX_CONTENT_DIR) + "/landscapes/photo/Ridgefield";
// Height of the lake's surface. Ground under a water start must lie below it, and the lake bed at
// the point tested more than 1.5 below it, so under -2.5.
constexpr float kWaterLevel = -1.0f;

// A file that cannot be opened gives an empty string and no failure here; callers notice it by
// what they then fail to find or parse.
std::string readText(const std::string& file)
{
    std::ifstream in(file);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Splits at any white space, newlines included, so the line structure is lost. objectLines
// therefore cuts the text into lines first.
std::vector<std::string> words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// The object lines of a scene file: keyword, then the rest of the line's words.
std::vector<std::vector<std::string>> objectLines(const std::string& sceneFile)
{
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(readText(sceneFile));
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> w = words(line);
        // TYPE itself is dropped, so index 0 is the keyword. "TYPE STANDARD ALPHA 0 0 box.x" gives
        // STANDARD at 0 and the model at 4, positions the tests below count on. The size check
        // makes sure that index 0 exists.
        if (w.size() >= 2 && w[0] == "TYPE")
            lines.emplace_back(w.begin() + 1, w.end());
    }
    return lines;
}

Image loadImage(const std::string& file)
{
    // The check is not fatal: a picture that fails to load is reported by name, and the caller
    // still gets an Image. Callers test its width or height before they divide by it or pick a
    // row.
    Image image;
    EXPECT_EQ(loadImageFile(file, image), GFX_OK) << file;
    return image;
}

// Shift 16 takes red, 8 green and 0 blue, scaled to 0 to 1. For 0xFF2040A0, shift 16 gives 0x20,
// which is 32 / 255 or about 0.125.
float channel(std::uint32_t argb, int shift) { return float((argb >> shift) & 0xFF) / 255.0f; }

// The vector must not be zero, since its length is the divisor.
Vector3 unit(Vector3 v) { return v / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

class ShippedField : public test::SharedDeviceTest {
protected:
    void SetUp() override
    {
        SharedDeviceTest::SetUp();
        // The scenery code reaches the device and renderer through these globals, so they have to
        // point at the shared ones before anything is loaded.
        graphicsDevice = graphics;
        vx::renderer = SharedDeviceTest::renderer;
        // Kept before the change, as the working directory belongs to the whole process and
        // TearDown has to put it back.
        previous = currentDirectory();
        ASSERT_TRUE(changeDirectory(kField)) << "the field was not generated";
    }
    // Runs even when SetUp failed fatally. Clearing the globals keeps a later test from drawing
    // through pointers this fixture had set.
    void TearDown() override
    {
        changeDirectory(previous);
        graphicsDevice = nullptr;
        vx::renderer = nullptr;
    }

    std::unique_ptr<Scene> load(const SceneSetup& setup)
    {
        LandscapeLoadOptions options;
        // The loader fills the fixture's own list, so a test can still compare the sound records
        // once this function and its options are gone.
        options.soundRecords = &sounds;
        // The scene file is named without a folder and so is found only while the working
        // directory is the field's. No sound device is passed; the sound test makes its own call
        // for that.
        return loadLandscape3D("Ridgefield.scn", setup, nullptr, options);
    }

    static SceneSetup fullDetail()
    {
        // Switches on detail, bump mapping, objects and the terrain copies together. Tests that
        // start from a plain SceneSetup see the reduced field instead.
        SceneSetup setup;
        setup.terrainDetail = 1;
        setup.terrainBumpmapping = 1;
        setup.terrainObjects = 1;
        setup.terrainExtent = 1;
        return setup;
    }

    std::string previous;
    std::vector<SceneSoundRecord> sounds;
};

TEST_F(ShippedField, LoadsWithStartsForEveryCategoryOnItsOwnGround)
{
    std::unique_ptr<Scene> scene = load(fullDetail());
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->groundModel, nullptr);

    // Lists 0 to 3: categories 1, 3 and 2, then water aircraft.
    for (int list = 0; list < 4; ++list)
        EXPECT_GE(scene->startCounts[list], 1) << "list " << list;
    for (int list = 0; list < 4; ++list) {
        for (int i = 0; i < scene->startCounts[list]; ++i) {
            const StartPosition& s = scene->startLists[list][i];
            // The three direction values must form a unit vector, whatever kind of start it is.
            EXPECT_NEAR(std::hypot(s.directionX, s.directionY, s.directionZ), 1.0f, 1e-5f);
            const float ground = scene->groundHeightAt(s.x, s.z);
            // Three kinds of start are told apart: list 3 lies over the lake, a set flag means a
            // start on the level strip, and a clear flag means one in the air, which must be both
            // high over the ground and above the ridge.
            if (list == 3) {
                EXPECT_LT(ground, kWaterLevel) << "a water start over dry ground";
            } else if (s.flag) {
                EXPECT_NEAR(ground, 0.0f, 0.05f) << "list " << list << " start " << i << " off the flat";
            } else {
                EXPECT_GT(s.y - ground, 10.0f) << "an air start below the ridge top";
                EXPECT_GT(ground, 40.0f) << "an air start not over the ridge";
            }
        }
    }

    // The strip is level, the ridge stands north of it, the lake lies below the water.
    for (float x : {-150.0f, -60.0f, 0.0f, 60.0f, 150.0f})
        for (float z : {-12.0f, 0.0f, 12.0f})
            EXPECT_NEAR(scene->groundHeightAt(x, z), 0.0f, 0.02f) << x << ", " << z;
    EXPECT_GT(scene->groundHeightAt(-100, 560), 50.0f);
    EXPECT_LT(scene->groundHeightAt(-430, -420), kWaterLevel - 1.5f);
    // The ground repeats beyond the edges without a step.
    for (float z : {-700.0f, 0.0f, 450.0f})
        EXPECT_NEAR(scene->groundHeightAt(-999.9f, z), scene->groundHeightAt(999.9f, z), 0.05f);

    EXPECT_GE(scene->thermalCount, 3);
    for (int i = 0; i < scene->thermalCount; ++i) {
        const ThermalRecord& t = scene->thermals[i];
        // The loader's thermals must begin at the ground below them, within half a unit, and rise
        // more than 200 from there.
        EXPECT_NEAR(t.bottomY, scene->groundHeightAt(t.bottomX, t.bottomZ), 0.5f);
        EXPECT_GT(t.topY, t.bottomY + 200);
    }
}

TEST_F(ShippedField, BringsItsLayersTexturesObjectsAndSounds)
{
    std::unique_ptr<Scene> scene = load(fullDetail());
    ASSERT_NE(scene, nullptr);
    SplatTerrainRenderer& terrain = *scene->splatRenderer;
    // Fatal, because the loop below indexes the layer arrays up to 4. The order counts too: each
    // name is tied to the texture and alpha map at its own index.
    ASSERT_EQ(terrain.layerCount, 5);
    const char* names[] = {"grass", "crop", "mown", "dirt", "rock"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(terrain.layerNames[i], names[i]);
        EXPECT_NE(terrain.layerTextures[i], nullptr) << names[i];
        EXPECT_NE(terrain.layerAlphaMaps[i], nullptr) << names[i];
    }
    EXPECT_NE(terrain.baseTexture, nullptr);
    EXPECT_NE(terrain.detailTexture, nullptr);
    EXPECT_NE(terrain.shadowMap, nullptr);
    // 64 patches and their eight Terrain Extent copies each.
    EXPECT_EQ(terrain.patches.size(), 64u * 9u);

    int buildings = 0;
    for (const WorldObject* o : scene->objects) {
        // The windmill's rotor is a plain object the windmill makes, never saved.
        if (o->objectType == STANDARD && o->savedInScene) {
            ++buildings;
            EXPECT_NE(o->model, nullptr);
            ASSERT_NE(o->collisionModel, nullptr);
            EXPECT_EQ(o->collisionModel->shapeCount(), 2) << "the shape file was not read";
            // A building's height comes from the scene file and the ground's from the mesh, so
            // this catches one that floats or sinks after the terrain has changed.
            EXPECT_NEAR(o->position.y, scene->groundHeightAt(o->position.x, o->position.z), 0.05f);
        }
    }
    EXPECT_EQ(buildings, 5);

    ASSERT_EQ(sounds.size(), 5u);
    for (const SceneSoundRecord& s : sounds) {
        EXPECT_TRUE(s.shape == 1 || s.shape == 2) << s.fileName;
        // The record holds only the file's name; the "sounds" folder is added here.
        const std::string bytes = readText(kField + "/sounds/" + s.fileName);
        WaveData wave;
        ASSERT_EQ(parseWave(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), wave), 0) << s.fileName;
        EXPECT_EQ(wave.format.channels, 1) << "played as a 3D sound";
        EXPECT_EQ(wave.format.samplesPerSecond, 22050u);
        // 22050 samples a second in one channel means more than one second of sound at one byte a
        // sample, and more than half a second at two.
        EXPECT_GT(wave.dataLength, 22050u);
    }
}

TEST_F(ShippedField, LoadsWithoutDetailOrObjects)
{
    SceneSetup setup;
    // Only the objects are switched off by hand; the rest are the defaults of SceneSetup, under
    // which no single layer's texture is loaded.
    setup.terrainObjects = 0;
    std::unique_ptr<Scene> scene = load(setup);
    ASSERT_NE(scene, nullptr);
    EXPECT_NE(scene->splatRenderer->baseTexture, nullptr) << "the combined base texture";
    EXPECT_EQ(scene->splatRenderer->layerTextures[0], nullptr);
    // Without the Terrain Extent copies there are just the 64 patches, against 64 x 9 = 576 at
    // full detail.
    EXPECT_EQ(scene->splatRenderer->patches.size(), 64u);
    for (const WorldObject* o : scene->objects)
        EXPECT_NE(o->objectType, STANDARD);
}

// The sky's sun, the sun object and the light all stand in one direction.
TEST(ShippedFieldFiles, SkyAndSunAgreeWithTheLight)
{
    const std::vector<std::string> w = words(readText(kField + "/Ridgefield.scn"));
    const auto at = std::find(w.begin(), w.end(), "SUNPOS");
    // Fatal, since the next line reads the three words after the label.
    ASSERT_NE(at, w.end());
    // Only directions are compared, so the distance of each position is divided out first.
    const Vector3 light = unit({std::stof(at[1]), std::stof(at[2]), std::stof(at[3])});

    float radius = 0, height = 0;
    bool sunSeen = false;
    for (const auto& line : objectLines(kField + "/Ridgefield.scn")) {
        if (line[0] == "SKY_DOME") {
            // In "SKY_DOME SIZE 3000 900" the sizes are words 2 and 3. In a SUN line the two sizes
            // and the word POS come first, which puts the position at words 5 to 7.
            radius = std::stof(line[2]);
            height = std::stof(line[3]);
        } else if (line[0] == "SUN") {
            const Vector3 sun = unit({std::stof(line[5]), std::stof(line[6]), std::stof(line[7])});
            // The dot product of two unit vectors is 1 when they point the same way. A tolerance
            // of 1e-4 allows an angle of about 0.8 degrees.
            EXPECT_NEAR(sun.x * light.x + sun.y * light.y + sun.z * light.z, 1.0f, 1e-4f);
            sunSeen = true;
        }
    }
    ASSERT_TRUE(sunSeen);
    ASSERT_GT(radius, 0);

    // Where the dome's texture mapping puts the light's direction, the dome picture is brightest.
    const float theta = std::acos(std::clamp(light.y, -1.0f, 1.0f));
    // Bisection over the ring angle, from the zenith at 0 to the rim at a quarter turn. The seen
    // angle grows with t, so each round keeps the half that holds theta; 30 rounds narrow 1.57
    // down to about 1.5e-9. It needs a light above the horizon.
    float lo = 0, hi = 1.5707963f;
    for (int i = 0; i < 30; ++i) {
        // The dome point at ring angle t, seen from the centre, has this elevation.
        const float t = (lo + hi) / 2;
        // The angle is measured from straight up and differs from t because the dome is not a half
        // sphere. With radius 3000 and height 900, a ring angle of 45 degrees is seen at atan(3000
        // / 900), about 73 degrees.
        const float seen = std::atan2(radius * std::sin(t), height * std::cos(t));
        (seen < theta ? lo : hi) = t;
    }
    const float t = (lo + hi) / 2, r = radius * std::sin(t), y = height * std::cos(t);
    // Distance from the picture's centre, found from the straight line between the dome point and
    // the rim. At the rim that line has no length and f is 0.5, the picture's edge. At the zenith
    // the square roots cancel to sqrt(2) / pi, about 0.45, so f is about 0.05 for any radius and
    // height.
    const float f = 0.5f - std::sqrt((radius - r) * (radius - r) + y * y) /
                               (3.14159265f * std::sqrt((height * height + radius * radius) / 2));
    const float phi = std::atan2(light.z, light.x);
    // The dome is seen from above as a disc around (0.5, 0.5), with x along u and z along v, both
    // running against the world axes.
    const float u = 0.5f - f * std::cos(phi), v = 0.5f - f * std::sin(phi);

    const Image dome = loadImage(kField + "/dome.bmp");
    // Fatal, as the width is a divisor in the loop further down.
    ASSERT_GT(dome.width, 0u);
    auto brightness = [&](std::size_t i) {
        return channel(dome.pixels[i], 16) + channel(dome.pixels[i], 8) + channel(dome.pixels[i], 0);
    };
    // Brightness runs from 0 to 3, so any first pixel beats this start value.
    float best = -1;
    for (std::size_t i = 0; i < dome.pixels.size(); ++i)
        best = std::max(best, brightness(i));
    // The centre of the brightest spot (the glow saturates over a few texels).
    double su = 0, sv = 0;
    int n = 0;
    for (std::size_t i = 0; i < dome.pixels.size(); ++i) {
        // The brightest pixel itself passes this test, so n is at least 1 and the mean below never
        // divides by zero.
        if (brightness(i) >= best - 0.01f) {
            // Half a texel is added to get the texel's centre: in a picture 512 wide, column 255
            // lies at 255.5 / 512, about 0.499.
            su += (double(i % dome.width) + 0.5) / dome.width;
            sv += (double(i / dome.width) + 0.5) / dome.height;
            ++n;
        }
    }
    // For the 512 texel dome picture, 0.01 allows the glow to be about five texels off.
    EXPECT_NEAR(su / n, u, 0.01);
    EXPECT_NEAR(sv / n, v, 0.01);
}

TEST(ShippedFieldFiles, PatchesAreClockwiseWorldMeshesTilingTheTerrain)
{
    // Summed in double, because many small faces must add up to four million with an error below
    // 1.
    double area = 0;
    int patches = 0;
    for (const auto& line : objectLines(kField + "/Ridgefield.scn")) {
        if (line[0] != "TER_SPLAT")
            continue;
        ++patches;
        MeshData mesh;
        ASSERT_EQ(readXFile(kField + "/terrain/" + line[4], mesh), 0) << line[4];
        ASSERT_LE(mesh.vertices.size(), std::size_t(XMESH_MAX_VERTICES));
        for (const MeshVertex& v : mesh.vertices) {
            ASSERT_LE(std::fabs(v.x), 1000.0f);
            ASSERT_LE(std::fabs(v.z), 1000.0f);
            // Texture coordinates are those of the whole terrain, where the splat maps lie.
            ASSERT_NEAR(v.u, (v.x + 1000) / 2000, 1e-4f);
            // The mapping runs from 0 at -1000 to 1 at 1000, so z = 500 gives 0.75. A patch with
            // coordinates of its own, 0 to 1 over the patch, would show the whole splat map in its
            // small square.
            ASSERT_NEAR(v.v, (v.z + 1000) / 2000, 1e-4f);
        }
        // Three indices make a face, and the bound leaves out an incomplete group at the end.
        for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
            const MeshVertex &a = mesh.vertices[mesh.indices[i]], &b = mesh.vertices[mesh.indices[i + 1]],
                             &c = mesh.vertices[mesh.indices[i + 2]];
            // Clockwise from above: the left-handed cross product of the edges points up.
            const float ux = b.x - a.x, uz = b.z - a.z, wx = c.x - a.x, wz = c.z - a.z;
            // Twice the face's area as seen from above, signed by its winding. With a at (0, 0), b
            // at x 0, z 1 and c at x 1, z 0 it is 1 x 1 - 0 x 0 = 1, and half of that is added to
            // the area. A face turned over gives a negative value, an upright one gives zero.
            const float up = uz * wx - ux * wz;
            ASSERT_GT(up, 0.0f) << line[4] << " face " << i / 3;
            area += 0.5 * up;
        }
    }
    EXPECT_EQ(patches, 64);
    // The vertices lie within the square and each face counts as positive, so a gap between
    // patches would make the sum fall short of 4,000,000 and an overlap would push it over.
    EXPECT_NEAR(area, 2000.0 * 2000.0, 1.0);
}

// Every file a loader opens, and the models and pictures the scene file names.
TEST(ShippedFieldFiles, EveryFileTheLandscapesOpenExistsAndReads)
{
    // The size is checked along with the file, so a picture that reads but was generated at
    // another resolution also fails.
    struct PictureCase {
        std::string file;
        std::uint32_t width, height;
    };
    std::vector<PictureCase> pictures = {
        {kField + "/terrain/shadowmap.tga", 512, 512}, {kField + "/terrain/bumpmap.bmp", 64, 64},
        {kField + "/splats/basetex.bmp", 1024, 1024},  {kField + "/splats/basetex_combined.bmp", 1024, 1024},
        {kField + "/splats/detailmap.tga", 256, 256},  {kField + "/RidgefieldThumb.tga", 128, 128},
        {kField + "/preview.bmp", 512, 512},           {kField + "/dome.bmp", 512, 512},
        {kField + "/sun.bmp", 128, 128},               {kPhoto + "/RidgefieldThumb.tga", 128, 128},
        {kPhoto + "/preview.bmp", 512, 512},           {kPhoto + "/bumpmap.bmp", 64, 64},
    };
    // Each layer has two pictures under one name: a .bmp of 256 and a .tga of 512.
    for (const char* layer : {"grass", "crop", "mown", "dirt", "rock"}) {
        pictures.push_back({kField + "/splats/" + layer + ".bmp", 256, 256});
        pictures.push_back({kField + "/splats/" + layer + ".tga", 512, 512});
    }
    // The photographs come in two sets of six, and the set with the L in front has half the width
    // and height.
    for (int k = 1; k <= 6; ++k) {
        pictures.push_back({kPhoto + "/" + std::to_string(k) + ".bmp", 1024, 1024});
        pictures.push_back({kPhoto + "/L" + std::to_string(k) + ".bmp", 512, 512});
    }
    for (const PictureCase& p : pictures) {
        const Image image = loadImage(p.file);
        EXPECT_EQ(image.width, p.width) << p.file;
        EXPECT_EQ(image.height, p.height) << p.file;
    }

    for (const auto& line : objectLines(kField + "/Ridgefield.scn")) {
        const std::string& keyword = line[0];
        if (keyword == "CLOUDS" || keyword == "PART_EMIT") {
            // A CLOUDS line gives its texture right after the keyword, a PART_EMIT line one word
            // later.
            const std::string texture = line[keyword == "CLOUDS" ? 1 : 2];
            EXPECT_GT(loadImage(kField + "/" + texture).width, 0u) << texture;
            continue;
        }
        // The keywords passed over have no model in the field's main folder to check here; the
        // TER_SPLAT meshes lie under "terrain" and are read by the patch test.
        if (keyword != "STANDARD" && keyword != "TREE" && keyword != "WINDMILL" && keyword != "BODY")
            continue;
        std::vector<std::string> models = {line[4]};
        // The last two characters, ".x", are cut off and "2.x" is added, so "mill.x" gives
        // "mill2.x". The scene file does not name this second model, and a missing one would
        // otherwise go unnoticed here.
        if (keyword == "WINDMILL")
            models.push_back(line[4].substr(0, line[4].size() - 2) + "2.x");
        for (const std::string& model : models) {
            MeshData mesh;
            ASSERT_EQ(readXFile(kField + "/" + model, mesh), 0) << model;
            for (const XMaterial& m : mesh.materials) {
                // A material may have no texture, and then there is no file to look for.
                if (!m.textureFileName.empty()) {
                    EXPECT_GT(loadImage(kField + "/" + m.textureFileName).width, 0u) << m.textureFileName;
                }
            }
            std::ifstream shape(kField + "/" + model.substr(0, model.size() - 2) + ".shp");
            ASSERT_TRUE(shape) << model;
            // The bounds are just a cube of side 2 around the origin, not the model's own, since
            // only the number of shapes read is checked.
            const std::unique_ptr<CollisionModel> collision = readCollisionModel(shape, ShapeBounds{{-1, -1, -1}, {1, 1, 1}, {}, 2});
            ASSERT_NE(collision, nullptr) << model;
            EXPECT_GE(collision->shapeCount(), 1);
        }
    }

    // Both landscapes need their own copies, as the effect sounds are looked up in the folder of
    // the landscape in use.
    for (const std::string& dir : {kField, kPhoto}) {
        for (const char* s : {"bulletFire.wav", "bulletHit.wav", "watersplash.wav", "breakage.wav"}) {
            const std::string bytes = readText(dir + "/sounds/" + s);
            WaveData wave;
            EXPECT_EQ(parseWave(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), wave), 0) << dir << s;
        }
    }
}

// With a sound device the scene's sources are the file's ambient sounds, each
// waiting its minimum interval, then the four effect sounds; all load from the
// field's "sounds" folder.
TEST_F(ShippedField, GivesTheSceneItsAmbientAndEffectSounds)
{
    SoundDevice soundDevice(nullptr);
    VX_REQUIRE_LOOPBACK_SOUND(soundDevice);
    LandscapeLoadOptions options;
    options.soundRecords = &sounds;
    // Remembered to make sure that loading, which opens files in other folders, leaves the working
    // directory as it found it.
    const std::string field = currentDirectory();
    std::unique_ptr<Scene> scene = loadLandscape3D("Ridgefield.scn", SceneSetup(), &soundDevice, options);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(sounds.size(), 5u);
    // Five ambient sounds and four effect sounds. The loop below pairs source i with record i, so
    // the order of the file has to be kept as well.
    ASSERT_EQ(scene->soundSources.size(), 9u);
    for (size_t i = 0; i < sounds.size(); ++i) {
        const SoundSource& s = *scene->soundSources[i];
        SCOPED_TRACE(s.fileName);
        EXPECT_EQ(s.fileName, sounds[i].fileName);
        EXPECT_NE(s.sound, nullptr);
        EXPECT_EQ(s.ambient, 1);
        EXPECT_EQ(s.shape, sounds[i].shape);
        EXPECT_EQ(s.position, sounds[i].position);
        EXPECT_EQ(s.sizeX, sounds[i].sizeX);
        EXPECT_EQ(s.sizeY, sounds[i].sizeY);
        EXPECT_EQ(s.sizeZ, sounds[i].sizeZ);
        // The countdown starts at the full minimum interval, so no ambient sound is due at the
        // moment the scene is loaded.
        EXPECT_EQ(s.countdown, sounds[i].minInterval);
    }
    // The effect sounds follow the five ambient ones, so their indices start at 5. Another ambient
    // sound in the scene file would move all four.
    EXPECT_EQ(scene->fireSoundIndex, 5);
    EXPECT_EQ(scene->hitSoundIndex, 6);
    EXPECT_EQ(scene->splashSoundIndex, 7);
    EXPECT_EQ(scene->breakSoundIndex, 8);
    for (int i = 5; i < 9; ++i) {
        EXPECT_NE(scene->soundSources[i]->sound, nullptr) << scene->soundSources[i]->fileName;
        EXPECT_EQ(scene->soundSources[i]->ambient, 0);
    }
    EXPECT_EQ(currentDirectory(), field);
    // The scene ends here while the sound device it was loaded with still exists.
    scene.reset();
}

// The menus list landscapes by folder and open the folder's name with ".scn" and "Thumb.tga".
TEST(ShippedFieldFiles, BothKindsAreListedUnderTheirSceneFilesName)
{
    const std::string previous = currentDirectory();
    for (const char* kind : {"/landscapes/3d", "/landscapes/photo"}) {
        // Each round starts again from the content directory's full path, so it does not matter
        // that the round before ended inside a field's folder.
        ASSERT_TRUE(changeDirectory(std::string(VOLANTRIX_CONTENT_DIR) + kind));
        // The result is a position in the list, and 0 is a valid one.
        EXPECT_GE(findString(listSubdirectories(), "Ridgefield"), 0) << kind;
        ASSERT_TRUE(changeDirectory("Ridgefield"));
        EXPECT_EQ(countFiles("Ridgefield.scn"), 1) << kind;
        EXPECT_EQ(countFiles("RidgefieldThumb.tga"), 1) << kind;
        EXPECT_EQ(countFiles("preview.bmp"), 1) << kind;
    }
    changeDirectory(previous);
}

// The photographic scene file's values in order, each group after its one label.
std::vector<std::string> photoValues()
{
    const std::vector<std::string> w = words(readText(kPhoto + "/Ridgefield.scn"));
    // extent, ambient, sun, diffuse, specular, fog colour, fog start, fog end, clear, horizon, fov, vertical.
    const int groups[] = {1, 1, 3, 3, 3, 1, 1, 1, 1, 1, 1, 1};
    std::vector<std::string> values;
    std::size_t i = 0;
    for (int n : groups) {
        // Steps over the label. Word 0 is a label and word 1 the extent, word 2 a label and word 3
        // the ambient value, word 4 a label and words 5 to 7 the sun.
        ++i;
        // The bound keeps a file that is too short from being read past its end; it just yields
        // fewer values.
        for (int k = 0; k < n && i < w.size(); ++k)
            values.push_back(w[i++]);
    }
    // Twelve labels and 18 values make 30 words. A file lacking only its last value would pass
    // here, with 29 on both sides, which is why the caller also checks for 18 values.
    EXPECT_EQ(i, w.size()) << "words after the vertical extent";
    return values;
}

TEST(ShippedPhoto, SceneFileAndGroundOfThePilotsFrame)
{
    const std::vector<std::string> v = photoValues();
    // extent, ambient, sun (3), diffuse (3), specular (3), fog colour, start, end, clear, horizon, fov, vertical.
    ASSERT_EQ(v.size(), 18u);
    // Positions in the flat list follow the group sizes: three single values and three groups of
    // three put the horizon at 15, the field of view at 16 and the vertical extent at 17.
    EXPECT_FLOAT_EQ(std::stof(v[0]), 1000);
    const float horizon = std::stof(v[15]);
    EXPECT_GT(horizon, 0);
    EXPECT_LT(horizon, 1);
    EXPECT_FLOAT_EQ(std::stof(v[16]), 54);
    // The screen must show no more than a photograph's height: 54 x 3/4 degrees.
    EXPECT_GE(std::stof(v[17]), 54 * 0.75f);

    MeshData ground;
    ASSERT_EQ(readXFile(kPhoto + "/ground.x", ground), 0);
    ASSERT_LE(ground.vertices.size(), std::size_t(XMESH_MAX_VERTICES));
    // The pilot stands at the origin on level ground, the aircraft's start 4 m ahead.
    float nearest = 1e9f, heightThere = 0;
    // Takes the height of the vertex nearest to x 0, z 4 as the ground height there. The limit of
    // 10 on the distance makes sure that vertex really is near the aircraft.
    for (const MeshVertex& p : ground.vertices) {
        const float d = std::hypot(p.x, p.z - 4);
        if (d < nearest)
            nearest = d, heightThere = p.y;
    }
    EXPECT_LT(nearest, 10.0f);
    EXPECT_NEAR(heightThere, 0.0f, 0.05f);
    for (std::size_t i = 0; i + 2 < ground.indices.size(); i += 3) {
        const MeshVertex &a = ground.vertices[ground.indices[i]], &b = ground.vertices[ground.indices[i + 1]],
                         &c = ground.vertices[ground.indices[i + 2]];
        // The same signed area as in the patch test, so these faces too must run clockwise seen
        // from above.
        ASSERT_GT((b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z), 0.0f) << "face " << i / 3;
    }
}

// Mean colour of one row of a picture.
std::array<float, 3> rowColour(const Image& image, std::uint32_t row)
{
    // Index 0 is red, 1 green and 2 blue, from shifts 16, 8 and 0. Each pixel is divided by the
    // width as it is added, which makes the sum the mean. The row must be below the picture's
    // height.
    std::array<float, 3> c{};
    for (std::uint32_t x = 0; x < image.width; ++x)
        for (int i = 0; i < 3; ++i)
            c[std::size_t(i)] += channel(image.pixels[std::size_t(row) * image.width + x], 16 - 8 * i) / float(image.width);
    return c;
}

TEST(ShippedPhoto, PanoramasHaveTheirHorizonAtTheFractionAndJoinAround)
{
    const float horizon = std::stof(photoValues()[15]);
    const float vertical = std::stof(photoValues()[17]);
    // An empty prefix picks the large set and "L" the small one; both have to show the same
    // horizon.
    for (const char* prefix : {"", "L"}) {
        std::vector<Image> photos;
        // All six are loaded before any is compared, because each one is also checked against its
        // neighbour.
        for (int k = 1; k <= 6; ++k)
            photos.push_back(loadImage(kPhoto + "/" + prefix + std::to_string(k) + ".bmp"));
        for (int k = 0; k < 6; ++k) {
            const Image& p = photos[std::size_t(k)];
            ASSERT_GT(p.height, 0u);
            // 8 degrees above the horizon is sky over every hill; 3 degrees below is ground.
            const auto sky = rowColour(p, std::uint32_t((horizon - 8 / vertical) * float(p.height)));
            // Rows count from the top, so an angle below the horizon is added. With a horizon at
            // 0.5, a vertical extent of 45 degrees and 1024 rows, 3 degrees below is row 580 and 8
            // degrees above is row 329.
            const auto ground = rowColour(p, std::uint32_t((horizon + 3 / vertical) * float(p.height)));
            EXPECT_GT(sky[2], sky[1]) << prefix << k + 1 << ": no sky above the horizon";
            // Ground must be clearly greener than blue, by a tenth of the full range, so that a
            // grey haze at the horizon does not count as ground.
            EXPECT_GT(ground[1], ground[2] + 0.1f) << prefix << k + 1 << ": no ground below the horizon";

            // The right edge of each photograph continues into the left edge of the next.
            const Image& next = photos[std::size_t((k + 1) % 6)];
            // "joint" adds up the differences between this picture's last column and the next
            // one's first. "across" does the same between the last column and the picture's own
            // middle one, as a measure of how much columns differ anyway. After the sixth picture
            // comes the first again.
            float joint = 0, across = 0;
            for (std::uint32_t y = 0; y < p.height; ++y) {
                const std::uint32_t a = p.pixels[std::size_t(y) * p.width + p.width - 1];
                const std::uint32_t b = next.pixels[std::size_t(y) * next.width];
                const std::uint32_t c = p.pixels[std::size_t(y) * p.width + p.width / 2];
                for (int s : {0, 8, 16}) {
                    joint += std::fabs(channel(a, s) - channel(b, s));
                    across += std::fabs(channel(a, s) - channel(c, s));
                }
            }
            // The mean difference per row and channel has to stay under 0.03, which is about 7 or
            // 8 steps of 255.
            EXPECT_LT(joint / float(p.height * 3), 0.03f) << prefix << k + 1 << " does not join " << (k + 1) % 6 + 1;
            // Pictures that are nearly even in colour would meet the first limit without joining
            // at all. The edge therefore also has to fit better than a column from elsewhere in
            // the picture.
            EXPECT_LT(joint, across) << prefix << k + 1;
        }
    }
}

// A thumb or preview shows sky over ground, not a blank or a clear colour.
TEST(ShippedPhoto, ThumbsAndPreviewsShowTheField)
{
    for (const std::string& file : {kField + "/RidgefieldThumb.tga", kField + "/preview.bmp",
                                    kPhoto + "/RidgefieldThumb.tga", kPhoto + "/preview.bmp"}) {
        const Image image = loadImage(file);
        ASSERT_GT(image.height, 0u) << file;
        // One tenth from the top and from the bottom: rows 51 and 460 in a preview of 512, rows 12
        // and 115 in a thumb of 128.
        const auto top = rowColour(image, image.height / 10);
        const auto bottom = rowColour(image, image.height * 9 / 10);
        EXPECT_GT(top[2], top[1]) << file << ": no sky at the top";
        EXPECT_GT(bottom[1], bottom[2]) << file << ": no ground at the bottom";
        std::map<std::uint32_t, int> colours;
        // The mask drops the low four bits of each channel and the alpha, so 0x20 and 0x2F count
        // as one colour. Slight noise on a blank picture therefore does not reach the 30 needed.
        for (std::uint32_t p : image.pixels)
            ++colours[p & 0xF0F0F0];
        EXPECT_GT(colours.size(), 30u) << file << " is nearly blank";
    }
}

// ---- the chimney's smoke ----

// The clubhouse chimney's emitter comes from the scene file and puffs at the
// file's period once the flight steps; the puffs show as pixels around and
// above the chimney, which stay as they were with particle effects off.
constexpr std::uint32_t SMOKE_SKY = 0xFF2040A0u;

class ShippedFieldSmoke : public ShippedField {
protected:
    static ParticleEmitter* chimney(Scene& scene)
    {
        // Gives the first emitter in the list, or null when there is none. The type value is what
        // makes the cast to ParticleEmitter valid.
        for (WorldObject* o : scene.objects) {
            if (o && o->objectType == PART_EMIT)
                return static_cast<ParticleEmitter*>(o);
        }
        return nullptr;
    }

    // The field after four seconds of flight, drawn from beside the chimney.
    std::vector<std::uint32_t> smokeView(bool particles, int* puffs)
    {
        SceneSetup setup;
        setup.particleFx = particles;
        // Both runs start from the same seed, so that the particle setting is the difference
        // between the two views.
        seedRandom(7);
        std::unique_ptr<Scene> scene = load(setup);
        EXPECT_NE(scene, nullptr);
        // An ASSERT can only be used in a function returning void, so the failure is recorded
        // above and an empty picture is returned. The test then stops at its own check for one.
        if (!scene)
            return {};
        ParticleEmitter* emitter = chimney(*scene);
        EXPECT_NE(emitter, nullptr) << "the scene file's PART_EMIT block";
        if (!emitter)
            return {};
        EXPECT_NE(emitter->billboard, nullptr);
        // 400 steps of 0.01 make the four seconds. Small steps let the emitter run through its
        // periods as it would in flight.
        for (int i = 0; i < 400; ++i)
            scene->stepScene(0.01f);
        *puffs = 0;
        // Each puff is an object of its own in the scene's list. The comparison adds 1 for a puff
        // and 0 for anything else, null entries included.
        for (WorldObject* o : scene->objects)
            *puffs += o && o->objectType == PART;

        const Vector3 top = emitter->boundCentre;
        // The view is aimed 1.5 above the emitter, so the rising smoke falls near the middle of
        // the picture. The eye is about 20 away along the ground and 3 higher.
        const Vector3 at = top + Vector3(0, 1.5f, 0);
        const Vector3 eye = top + Vector3(-14, 3, -14);
        renderer->setProjectionTransform(
            matrixPerspectiveFovLH(PI / 4, float(test::SHARED_WIDTH) / test::SHARED_HEIGHT, 0.2f, 10000.0f));
        graphics->clearTargetAndDepth(SMOKE_SKY, 1.0f);
        renderer->beginScene();
        scene->renderScene(renderer, matrixLookAtLH(eye, at, {0, 1, 0}), eye, at, vector3Normalize(at - eye));
        renderer->endScene();
        // The picture is read while the scene still exists, after drawing has ended.
        return test::readBackBuffer(*graphics);
    }
};

TEST_F(ShippedFieldSmoke, PuffsRiseAboveTheChimneyOnlyWithParticleEffectsOn)
{
    // "none" starts at -1 so that the later check for 0 passes only if the puffs were really
    // counted in the second run.
    int puffs = 0, none = -1;
    const std::vector<std::uint32_t> smoke = smokeView(true, &puffs);
    const std::vector<std::uint32_t> clear = smokeView(false, &none);
    // The pictures are compared pixel by pixel with one index, so they must be equally large; the
    // next check stops the test if both runs came back empty.
    ASSERT_EQ(smoke.size(), clear.size());
    ASSERT_FALSE(smoke.empty());
    // FREQ 0.3 over 4 s, lives of 5 to 8 s: all still there.
    EXPECT_GE(puffs, 12);
    // 4 / 0.3 is 13.3, so 13 periods fit into the flight; 12 is allowed for a first puff that
    // comes late or for rounding in the steps.
    EXPECT_LE(puffs, 13);
    EXPECT_EQ(none, 0);

    // Around and above the chimney the smoke shows; elsewhere the two views agree.
    int near = 0, elsewhere = 0;
    for (int y = 0; y < test::SHARED_HEIGHT; ++y) {
        for (int x = 0; x < test::SHARED_WIDTH; ++x) {
            const std::size_t i = std::size_t(y) * test::SHARED_WIDTH + std::size_t(x);
            // Red is compared because the sky colour has little of it, 0x20 or 32, which leaves
            // room for a lighter puff to raise it. Differences of up to 24 are ignored.
            const int dr = int((smoke[i] >> 16) & 0xFF) - int((clear[i] >> 16) & 0xFF);
            if (std::abs(dr) <= 24)
                continue;
            // The middle third across, and from a quarter to two thirds of the way down. In a
            // picture 600 wide that is columns 201 to 399.
            const bool aroundChimney = x > test::SHARED_WIDTH / 3 && x < 2 * test::SHARED_WIDTH / 3 &&
                y > test::SHARED_HEIGHT / 4 && y < 2 * test::SHARED_HEIGHT / 3;
            ++(aroundChimney ? near : elsewhere);
        }
    }
    EXPECT_GT(near, 2000) << "the smoke shows above the chimney";
    // A few pixels outside the window may differ, as a puff can drift past its edge; a larger
    // number would mean that the setting changes more than the smoke.
    EXPECT_LT(elsewhere, 200);
}

} // namespace
} // namespace vx
