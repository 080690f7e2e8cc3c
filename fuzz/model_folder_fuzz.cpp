// A model folder as the aircraft page and the flight load it: the model file
// "m.zqm" with the meshes and shape files its parts name, all from one input
// (see writeFiles). The loader refuses or loads, the current folder is the
// same afterwards, and a loaded model can be placed and measured.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "aircraft/FlyingModel.h"
#include "host/files/Files.h"
#include "host/math/Matrix.h"
#include "shell/Globals.h"
#include "support/FuzzSupport.h"
#include "world/PhysicsWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!vx::fuzz::graphics())
        return 0;
    const std::string& root = vx::fuzz::scratchFolder("modelfolder");
    const std::string folder = root + "/m";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    vx::fuzz::writeFiles(folder, data, size);

    const vx::ScopedDirectory inModels(root);
    vx::createPhysicsWorld();
    {
        vx::FlyingModel model;
        const int result = model.loadModelFile("m", vx::renderer, nullptr);
        if (vx::currentDirectory() != root)
            std::abort();
        if (result == 0) {
            if (!model.getPart(0) || model.numParts > vx::FlyingModel::MAX_PARTS)
                std::abort();
            model.placeAt({0, 10, 0});
            model.setModelOrientation(vx::matrixRotationY(0.5f));
            model.computeModelBounds();
            model.lowestPoint();
            model.resetModel();
        } else if (result != vx::MODEL_FILE_ERROR || model.getPart(0)) {
            std::abort();
        }
    }
    vx::destroyPhysicsWorld();
    return 0;
}
