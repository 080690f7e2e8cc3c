// Three-dimensional scene files: any text loads or is refused, always ends,
// and never writes past the scene's or the terrain renderer's slots.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include <unistd.h>

#include "host/files/Files.h"
#include "scenery/Landscape3D.h"
#include "scenery/SplatTerrainRenderer.h"
#include "world/SceneBase.h"

namespace {

// An empty folder, so that no name in the input finds a file to open.
const std::string& emptyFolder()
{
    static const std::string folder = [] {
        const std::filesystem::path p =
            std::filesystem::temp_directory_path() / ("scenefile-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        return p.string();
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const vx::ScopedDirectory inside(emptyFolder());
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::string label;
    int capacity = 0;
    if (!(in >> label >> capacity))
        return 0;
    vx::SceneBase scene(capacity, vx::SceneSetup());
    vx::attachSplatRenderer(scene);
    std::vector<vx::SceneSoundRecord> sounds;
    vx::LandscapeLoadOptions options;
    options.a8l8Supported = [] { return true; };
    options.soundRecords = &sounds;
    vx::readSceneFile(in, scene, emptyFolder(), options);

    const vx::SplatTerrainRenderer& terrain = *scene.splatRenderer;
    if (terrain.layerCount < 0 || terrain.layerCount > vx::SPLAT_LAYERS ||
        terrain.patches.size() > std::size_t(vx::SplatTerrainRenderer::MAX_PATCHES) ||
        sounds.size() > std::size_t(vx::SCENE_SOUND_SOURCES) ||
        scene.objects.size() > std::size_t(vx::SceneBase::MAX_OBJECTS))
        std::abort();
    for (int list = 0; list < vx::START_LIST_COUNT; ++list) {
        if (scene.startCounts[list] < 0 || scene.startCounts[list] > vx::START_LIST_CAPACITY)
            std::abort();
    }
    return 0;
}
