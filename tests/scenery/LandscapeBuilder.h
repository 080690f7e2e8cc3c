/*
 * Turns plain values into the files and data that landscape loading is tested on. A scene file
 * starts as a SceneFileValues with usable defaults, of which a caller changes what it needs before
 * sceneFileText makes one string of it; object lines come from objectLine and are joined by the
 * caller. Pictures run from a per-pixel function through picture() to an encoder and onto disk,
 * while patchMesh only returns its mesh and leaves the writing to the caller. TempFolder owns the
 * directory around all this, so it must outlive each use of the files in it.
 */
#pragma once
// Generated three-dimensional landscapes for the tests and benchmarks: a
// scene file from a record of its values, flat terrain patch meshes and the
// pictures of the "terrain" and "splats" folders, in a temporary folder.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "../tools/common/ImageFiles.h"
#include "host/xfile/MeshBuilder.h"
#include "host/xfile/XFile.h"

namespace vx::test {

// Owns a directory on disk for as long as the object lives: created empty, and deleted with all
// its contents in the destructor.
class TempFolder {
public:
    explicit TempFolder(const std::string& stem)
    {
        // Shared by every TempFolder in the process, so two folders with one stem still differ. It
        // is a plain int, so folders must not be constructed from several threads at once.
        static int serial = 0;
        // The process id keeps test programs running side by side apart, the serial the folders
        // within one: stem "photo" in process 4711 gives photo-4711-1, then photo-4711-2.
        path = std::filesystem::temp_directory_path() /
               (stem + "-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        // Process ids are reused, so a run that ended without its destructors may have left a
        // folder of this very name; its old files must not show up in this test.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder()
    {
        // The overload with an error code does not throw on a failed removal. An exception leaving
        // a destructor would end the whole test program.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    // A copy would hold the same path, and the first of the two to be destroyed would delete the
    // folder under the other.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Creates the subfolder if it is not there yet, so a repeated call with one name just returns
    // the same path.
    std::string sub(const std::string& name) const
    {
        std::filesystem::create_directories(path / name);
        return (path / name).string();
    }

    std::filesystem::path path;
};

// 0xAARRGGBB per pixel, rows top first.
using PixelFunction = std::function<std::uint32_t(int x, int y)>;

// Calls the function once per pixel, row by row from the top, and stores four bytes each in the
// order blue, green, red, alpha.
inline vxtools::Picture picture(int width, int height, const PixelFunction& argb)
{
    vxtools::Picture p;
    p.width = width;
    p.height = height;
    p.bgra.resize(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = argb(x, y);
            // Widened before multiplying, so the offset of a pixel in a large picture is not
            // computed in int.
            std::uint8_t* o = &p.bgra[(std::size_t(y) * width + x) * 4];
            // The low byte goes first: 0xFF102030 is stored as 30 20 10 FF.
            o[0] = std::uint8_t(c), o[1] = std::uint8_t(c >> 8), o[2] = std::uint8_t(c >> 16), o[3] = std::uint8_t(c >> 24);
        }
    }
    return p;
}

inline bool writeBmp(const std::string& file, int width, int height, const PixelFunction& argb)
{
    return vxtools::writeFile(file, vxtools::encodeBmp(picture(width, height, argb)));
}

inline bool writeTga(const std::string& file, int width, int height, const PixelFunction& argb)
{
    return vxtools::writeFile(file, vxtools::encodeTga(picture(width, height, argb)));
}

// The colour is captured by value, so the returned function stays valid after this call.
inline PixelFunction solid(std::uint32_t argb)
{
    return [argb](int, int) { return argb; };
}

// A flat patch facing up over x0..x0 + sizeX and z0..z0 + sizeZ at height y,
// its texture coordinates those of the whole terrain (minimum corner, extents).
inline MeshData patchMesh(float x0, float z0, float sizeX, float sizeZ, int cells, float terrainX, float terrainZ,
                          float terrainWidth, float terrainDepth, float y = 0)
{
    MeshBuilder builder;
    const uint32_t white = builder.addMaterial(MeshBuilder::plainMaterial({1, 1, 1, 1}));
    builder.addGrid({x0, y, z0}, sizeX, sizeZ, cells, cells, white);
    MeshData data = builder.take();
    for (MeshVertex& v : data.vertices) {
        // Measured over the whole terrain, so patches that meet share coordinates along their
        // edge: with terrainX -500 and terrainWidth 1000, a vertex at x 0 gets u 0.5 in either
        // patch. Width and depth must not be 0.
        v.u = (v.x - terrainX) / terrainWidth;
        v.v = (v.z - terrainZ) / terrainDepth;
    }
    return data;
}

struct StartRecord {
    float x = 0, y = 0, z = 0, dx = 0, dy = 0, dz = 1;
    int flag = 0;
};

struct ThermalLine {
    float bottomX = 0, bottomY = 0, bottomZ = 0, bottomRadius = 0, topX = 0, topY = 0, topZ = 0, topRadius = 0;
};

struct SoundLine {
    std::string file = "wind.wav";
    int shape = 0;
    float x = 0, y = 0, z = 0, radius = 0, sizeX = 0, sizeY = 0, sizeZ = 0;
    int minInterval = 0, maxInterval = 0;
};

// Every value of a scene file, with the words the file writes before them.
struct SceneFileValues {
    // The colours further down are text and reach the file unchanged, so a test can also write a
    // word that is no colour.
    int capacity = 5000;
    float minX = -500, minY = -10, minZ = -500, sizeX = 1000, sizeY = 500, sizeZ = 1000;
    float gridX = -600, gridZ = -600, gridSizeX = 1200, gridSizeZ = 1200;
    int columns = 60, rows = 60;
    float nearClip = 0.5f, farClip = 8000, culling = 1500;
    std::vector<StartRecord> starts[4];
    std::vector<ThermalLine> thermals;
    std::string ambient = "ff404040";
    float sunX = 100, sunY = 200, sunZ = 300;
    float diffuse[3] = {0.9f, 0.8f, 0.7f}, specular[3] = {0.3f, 0.2f, 0.1f};
    std::string fog = "ff8090a0";
    float fogStart = 100, fogEnd = 900;
    std::string clear = "ff112233";
    std::string second = "80aabbcc";
    std::vector<std::string> layers;
    float layerDistance = 400, detailDistance = 40, layerTiling = 16, detailTiling = 128;
    int detailFade = 2;
    std::vector<SoundLine> sounds;
    std::string objects;
};

// Numbers go through a stream of default precision, six significant digits: 1234.567 is written as
// 1234.57. Each count is taken from its vector, so it agrees with the lines that follow it.
inline std::string sceneFileText(const SceneFileValues& s)
{
    std::ostringstream o;
    o << "OBJECTS " << s.capacity << "\n";
    o << "MINX " << s.minX << " MINY " << s.minY << " MINZ " << s.minZ << "\n";
    o << "SIZEX " << s.sizeX << " SIZEY " << s.sizeY << " SIZEZ " << s.sizeZ << "\n";
    o << "GRIDX " << s.gridX << " GRIDZ " << s.gridZ << " GRIDW " << s.gridSizeX << " GRIDD " << s.gridSizeZ << "\n";
    o << "COLUMNS " << s.columns << " ROWS " << s.rows << "\n";
    o << "NEAR " << s.nearClip << " FAR " << s.farClip << " CULL " << s.culling << "\n";
    // All four lists are written even when empty, as STARTS 0, so their place in the file tells
    // them apart.
    for (const auto& list : s.starts) {
        o << "STARTS " << list.size() << "\n";
        for (const StartRecord& r : list)
            o << "START " << r.x << " " << r.y << " " << r.z << " " << r.dx << " " << r.dy << " " << r.dz << " "
              << r.flag << "\n";
    }
    o << "THERMALS " << s.thermals.size() << "\n";
    for (const ThermalLine& t : s.thermals)
        o << "THERMAL " << t.bottomX << " " << t.bottomY << " " << t.bottomZ << " " << t.bottomRadius << " "
          << t.topX << " " << t.topY << " " << t.topZ << " " << t.topRadius << "\n";
    o << "AMBIENT " << s.ambient << "\n";
    o << "SUNPOS " << s.sunX << " " << s.sunY << " " << s.sunZ << "\n";
    o << "DIFFUSE " << s.diffuse[0] << " " << s.diffuse[1] << " " << s.diffuse[2] << "\n";
    o << "SPECULAR " << s.specular[0] << " " << s.specular[1] << " " << s.specular[2] << "\n";
    o << "FOGCOLOUR " << s.fog << "\nFOGSTART " << s.fogStart << "\nFOGEND " << s.fogEnd << "\n";
    o << "CLEAR " << s.clear << "\nSECOND " << s.second << "\n";
    o << "LAYERS " << s.layers.size() << "\n";
    for (const std::string& name : s.layers)
        o << "LAYER " << name << "\n";
    o << "LAYERDIST " << s.layerDistance << "\nDETAILDIST " << s.detailDistance << "\nLAYERTILE " << s.layerTiling
      << "\nDETAILTILE " << s.detailTiling << "\nDETAILFADE " << s.detailFade << "\n";
    o << "SOUNDS " << s.sounds.size() << "\n";
    for (const SoundLine& d : s.sounds)
        o << d.file << " SHAPE " << d.shape << " POS " << d.x << " " << d.y << " " << d.z << " RADIUS " << d.radius
          << " SIZE " << d.sizeX << " " << d.sizeY << " " << d.sizeZ << " INTERVAL " << d.minInterval << " "
          << d.maxInterval << "\n";
    // Appended as it stands, without a line end; each object line has to bring its own, as those
    // of objectLine do.
    o << s.objects;
    return o.str();
}

// One object on one line, as the program writes it.
inline std::string objectLine(const std::string& keyword, const std::string& model, float x, float y = 0,
                              float z = 0)
{
    std::ostringstream o;
    o << "TYPE " << keyword << " ALPHA 0 0 " << model << " POS " << x << " " << y << " " << z
      << " OR 0 0 0 SC 1 1 1 TER 1 0 MISC 0 0\n";
    return o.str();
}

} // namespace vx::test
