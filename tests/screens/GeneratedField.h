/*
 * Writes the folder in the order the data builds up: directories, then a mesh file for each patch
 * with its line in the object list, then the textures, and last the scene file that carries the
 * list. The layer called grass in the scene values goes with the grass pictures in splats.
 */
#pragma once
// A three-dimensional landscape folder written for the flight's tests and
// benchmarks: a flat field of patches x patches splat patches around the
// origin with two start places, read by the program's own scene-file loader.

#include <filesystem>
#include <fstream>
#include <string>

#include "../scenery/LandscapeBuilder.h"

namespace vx::test {

inline void writeGeneratedField(const std::filesystem::path& folder, const std::string& name, int patches = 4,
                                float patchSize = 100.0f, int cells = 16)
{
    std::filesystem::create_directories(folder / "terrain");
    std::filesystem::create_directories(folder / "splats");
    const std::string terrain = (folder / "terrain").string();
    const std::string splats = (folder / "splats").string();
    // With the defaults, 4 patches of 100 make a field 400 wide from -200 to 200; the scene bounds
    // then run from -300 to 300 and the grid from -400 to 400.
    const float size = float(patches) * patchSize;
    const float origin = -size / 2;
    SceneFileValues values;
    values.minX = values.minZ = origin - 100;
    values.sizeX = values.sizeZ = size + 200;
    values.gridX = values.gridZ = origin - 200;
    values.gridSizeX = values.gridSizeZ = size + 400;
    values.fogStart = 2000;
    values.fogEnd = 6000;
    values.clear = "ff5080c0";
    values.fog = "ff5080c0";
    values.layers = {"grass"};
    values.starts[0] = {StartRecord{0, 0, 0, 0, 0, 1, 1}, StartRecord{50, 0, 20, 1, 0, 0, 1}};
    for (int i = 0; i < patches; ++i) {
        for (int k = 0; k < patches; ++k) {
            // Patch 1, 2 becomes p1_2.x with its corner at x = -100, z = 0 by default.
            const std::string patch = "p" + std::to_string(i) + "_" + std::to_string(k) + ".x";
            writeXFile(terrain + "/" + patch, patchMesh(origin + float(i) * patchSize, origin + float(k) * patchSize,
                                                        patchSize, patchSize, cells, origin, origin, size, size));
            values.objects += objectLine("TER_SPLAT", patch, 0);
        }
    }
    writeBmp(splats + "/basetex.bmp", 64, 64, solid(0xFF30A030));
    writeBmp(splats + "/grass.bmp", 64, 64, solid(0xFF40B040));
    writeTga(splats + "/grass.tga", 64, 64, solid(0xFFFFFFFF));
    writeTga(splats + "/detailmap.tga", 64, 64, solid(0x80808080));
    writeTga(terrain + "/shadowmap.tga", 64, 64, solid(0xFFFFFFFF));
    // The temporary stream closes at the end of the statement, so the file is complete on return.
    std::ofstream(folder / (name + ".scn")) << sceneFileText(values);
}

} // namespace vx::test
