#pragma once
// Generated photographic landscape folders: the short scene file from its
// values as words, a flat ground mesh, and six photographs of one colour
// each, with the sky above the horizon fraction in `sky` and the ground below.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

#include "LandscapeBuilder.h"
#include "host/files/Files.h"
#include "shell/Globals.h"
#include "support/shared_device.h"

namespace vx::test {

struct PhotoFolderValues {
    std::string extent = "500";
    std::string horizon = "0.6", fieldOfView = "54", vertical = "90";
    std::string clear = "ff102030";
    // One per photograph, below the horizon; 0 leaves that photograph out.
    std::array<std::uint32_t, 6> ground = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
                                           0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu};
    std::uint32_t sky = 0xFFFFFFFFu;
    // Sizes of the low ("L%d.bmp") and the high ("%d.bmp") resolution photographs.
    int lowWidth = 64, lowHeight = 32, highWidth = 128, highHeight = 64;
    bool groundMesh = true;
    float groundHalf = 500;
};

inline std::string photoSceneText(const PhotoFolderValues& v)
{
    return "EXTENT " + v.extent +
           "\nAMBIENT ff808080\nSUNPOS 0 1000 0\nDIFFUSE 1 1 1\nSPECULAR 0.5 0.5 0.5\n"
           "FOGCOLOUR ff8080a0\nFOGSTART 4000\nFOGEND 9000\nCLEAR " +
           v.clear + "\nHORIZON " + v.horizon + "\nFOV " + v.fieldOfView + "\nVERTICAL " + v.vertical + "\n";
}

inline void writePhotoFolder(const std::filesystem::path& folder, const std::string& name,
                             const PhotoFolderValues& v = {})
{
    std::filesystem::create_directories(folder);
    std::ofstream(folder / (name + ".scn")) << photoSceneText(v);
    if (v.groundMesh) {
        const float h = v.groundHalf;
        writeXFile((folder / "ground.x").string(), patchMesh(-h, -h, 2 * h, 2 * h, 8, -h, -h, 2 * h, 2 * h));
    }
    const float horizon = std::strtof(v.horizon.c_str(), nullptr);
    for (int k = 0; k < 6; ++k) {
        if (!v.ground[size_t(k)])
            continue;
        const std::uint32_t below = v.ground[size_t(k)], above = v.sky;
        for (const auto& [file, w, h] : {std::tuple{"L" + std::to_string(k + 1) + ".bmp", v.lowWidth, v.lowHeight},
                                         std::tuple{std::to_string(k + 1) + ".bmp", v.highWidth, v.highHeight}}) {
            const int horizonRow = int(horizon * float(h));
            writeBmp((folder / file).string(), w, h,
                     [=](int, int y) { return y < horizonRow ? above : below; });
        }
    }
}

// The shared device as the program's, a folder of the test's own, and the
// current directory restored afterwards.
class PhotoDeviceTest : public SharedDeviceTest {
protected:
    void SetUp() override
    {
        SharedDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        graphicsDevice = graphics;
        vx::renderer = renderer;
        previous = currentDirectory();
    }
    void TearDown() override
    {
        changeDirectory(previous);
        graphicsDevice = nullptr;
        vx::renderer = nullptr;
    }

    TempFolder folder{"photo"};
    std::string previous;
};

} // namespace vx::test
