// Photographic landscape scene files: any text loads or is refused, and a
// landscape that loads has a panorama whose quads and pitch limits are
// finite at every heading and pitch.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "host/files/Files.h"
#include "host/xfile/MeshBuilder.h"
#include "host/xfile/XFile.h"
#include "scenery/PhotoLandscape.h"
#include "scenery/PhotoSky.h"
#include "world/Scene.h"

namespace {

// A folder with a ground mesh, so that a well-formed file loads.
const std::string& landscapeFolder()
{
    // A static local is set up once, so the folder and mesh are written on the first call and
    // shared by all later inputs. The process id in the name keeps fuzzers running side by side
    // apart.
    static const std::string folder = [] {
        const std::filesystem::path p =
            std::filesystem::temp_directory_path() / ("photoscene-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        vx::MeshBuilder ground;
        ground.addGrid({-100, 0, -100}, 200, 200, 2, 2, ground.addMaterial(vx::MeshBuilder::plainMaterial({1, 1, 1, 1})));
        vx::writeXFile((p / "ground.x").string(), ground.take());
        return p.string();
    }();
    return folder;
}

bool finite(float v) { return std::isfinite(v); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const vx::ScopedDirectory inside(landscapeFolder());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the loader opens it. Opening it also empties it, so no bytes of a longer earlier
    // input remain.
    std::ofstream(landscapeFolder() + "/field.scn", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    std::unique_ptr<vx::Scene> scene = vx::loadPhotoLandscape("field.scn", vx::SceneSetup(), nullptr);
    if (!scene)
        return 0;
    // The cast is unchecked and relies on loadPhotoLandscape giving its scenes a PhotoSky.
    auto& sky = static_cast<vx::PhotoSky&>(*scene->photoSky);
    // Written as !(x > 0) rather than x <= 0 so that NaN, which fails every comparison, is caught
    // too.
    if (!(sky.fieldOfView > 0) || !(sky.verticalExtent > 0) || !finite(sky.minimumPitch) ||
        !finite(sky.maximumPitch))
        std::abort();
    for (int list = 0; list < vx::START_LIST_COUNT; ++list)
        if (scene->startCounts[list] != 1)
            std::abort();
    // The headings cover several turns below zero (-725 is two turns and 5 degrees), the edge just
    // before a full turn, and 1e9, where neighbouring floats lie 64 degrees apart.
    for (float heading : {-725.0f, -1.0f, 0.0f, 27.0f, 359.999f, 1e9f}) {
        for (float pitch : {-1e9f, 0.0f, 45.0f, 1e9f}) {
            sky.heading = heading;
            sky.setPitch(pitch);
            for (const vx::PhotoQuad& q : sky.visibleQuads(800, 600)) {
                if (q.photo < 0 || q.photo >= vx::PHOTO_COUNT || !finite(q.left) || !finite(q.right) ||
                    !finite(q.uLeft) || !finite(q.uRight) || !finite(q.vTop) || !finite(q.vBottom))
                    std::abort();
            }
        }
    }
    return 0;
}
