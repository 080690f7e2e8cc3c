// Model files: any text loads or is refused without aborting the physics
// engine, and a loaded model can be placed and measured.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "aircraft/BodyPart.h"
#include "aircraft/FlyingModel.h"
#include "host/math/Matrix.h"
#include "world/PhysicsWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A world per input, so the bodies of refused files do not pile up.
    vx::createPhysicsWorld();
    {
        std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
        std::string magic;
        vx::FlyingModel model;
        if (in >> magic && magic == vx::MODEL_FILE_MAGIC) {
            const int result = model.parseModelFile(in, nullptr);
            if (result == 0 && !model.getPart(0))
                std::abort();
            if (model.numParts > vx::FlyingModel::MAX_PARTS || model.engineCount > vx::FlyingModel::MAX_ENGINES)
                std::abort();
            if (model.getPart(0)) {
                for (int i = 0; i < model.numParts; ++i) {
                    vx::BodyPart* part = model.getPart(i);
                    if (part->inputCount < 0 || part->inputCount > vx::BodyPart::MAX_INPUTS)
                        std::abort();
                    dMass m;
                    dBodyGetMass(part->bodyId, &m);
                    if (!(m.mass > 0))
                        std::abort();
                    part->inputValue(0);
                    part->inputValue(vx::BodyPart::MAX_INPUTS - 1);
                }
                model.placeAt({0, 10, 0});
                model.setModelOrientation(vx::matrixRotationY(0.5f));
                model.computeModelBounds();
                model.lowestPoint();
                model.resetModel();
                model.checkPartStresses();
                model.detachPart(model.numParts - 1);
            }
        }
    }
    vx::destroyPhysicsWorld();
    return 0;
}
