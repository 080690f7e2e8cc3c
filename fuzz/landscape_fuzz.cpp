// A three-dimensional landscape folder as the flight loads it: a generated
// field (terrain patches, splat pictures, a building mesh with its shape file,
// a bump map and a sound) under the scene file "field.scn" and any further
// files of the input (see writeFiles). The loader gives a scene or none, the
// current folder is the same afterwards, and a scene's objects and start
// lists stay within their bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "host/audio/AudioDevice.h"
#include "host/files/Files.h"
#include "host/xfile/MeshBuilder.h"
#include "host/xfile/XFile.h"
#include "platform/SoundDevice.h"
#include "scenery/Landscape3D.h"
#include "screens/GeneratedField.h"
#include "../tools/common/WaveFiles.h"
#include "support/FuzzSupport.h"
#include "world/PhysicsWorld.h"
#include "world/Scene.h"

namespace {

const std::string& landscapeFolder()
{
    static const std::string folder = [] {
        const std::string f = vx::fuzz::scratchFolder("landscape");
        vx::test::writeGeneratedField(f, "generated", 2, 100.0f, 4);
        vx::MeshBuilder builder;
        builder.addBox({-2, 0, -2}, {2, 3, 2}, builder.addMaterial(vx::MeshBuilder::plainMaterial({0.8f, 0.7f, 0.6f, 1})));
        vx::writeXFile(f + "/hut.x", builder.take());
        vx::fuzz::writeFile(f + "/hut.shp", "SHAPES: 2\nGENERIC 4\n"
                                            "    POINT: 2 3 -2\n    POINT: 2 0 -2\n    POINT: -2 0 -2\n"
                                            "    POINT: -2 3 -2\n    POINT: 2 3 2\n    POINT: 2 0 2\n"
                                            "    POINT: -2 0 2\n    POINT: -2 3 2\n"
                                            "    PLANES_ENABLED: 1 1 1 1 0 1\n"
                                            "SPHERE 0\n    CENTER_POSITION: 0 3 0\n    RADIUS: 1\n");
        vx::test::writeBmp(f + "/bumpmap.bmp", 16, 16, [](int x, int y) { return 0xFF000000u | uint32_t(x * 16 + y) << 16; });
        std::filesystem::create_directories(f + "/sounds");
        vxtools::Samples tone(2205);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = i % 50 < 25 ? 0.3 : -0.3;
        for (const char* name : {"wind.wav", "bulletFire.wav", "watersplash.wav"})
            vxtools::writeWave(f + "/sounds/" + name, tone);
        return f;
    }();
    return folder;
}

vx::SoundDevice* sound()
{
    static vx::SoundDevice* device = [] {
        auto* d = new vx::SoundDevice(nullptr);
        int32_t result = 0;
        if (std::unique_ptr<vx::AudioDevice> loopback = vx::AudioDevice::openLoopback(22050, result))
            d->initWithDevice(std::move(loopback));
        return d;
    }();
    return device;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!vx::fuzz::graphics())
        return 0;
    const std::string& folder = landscapeFolder();
    const std::vector<std::string> files = vx::fuzz::writeFiles(folder, data, size);
    const vx::ScopedDirectory inLandscape(folder);
    vx::createPhysicsWorld();
    {
        vx::SceneSetup setup;
        setup.terrainDetail = true;
        setup.terrainBumpmapping = true;
        vx::LandscapeLoadOptions options;
        options.a8l8Supported = [] { return true; };
        std::unique_ptr<vx::Scene> scene = vx::loadLandscape3D("field.scn", setup, sound(), options);
        if (vx::currentDirectory() != folder)
            std::abort();
        if (scene) {
            if (scene->objects.size() > std::size_t(vx::SceneBase::MAX_OBJECTS))
                std::abort();
            for (int list = 0; list < vx::START_LIST_COUNT; ++list)
                if (scene->startCounts[list] < 0 || scene->startCounts[list] > vx::START_LIST_CAPACITY)
                    std::abort();
        }
    }
    vx::destroyPhysicsWorld();
    vx::fuzz::removeFiles(files);
    return 0;
}
