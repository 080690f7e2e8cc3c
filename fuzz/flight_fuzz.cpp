// Flying a damaged model: whatever a model file that loads holds, a second
// of steps with the sticks moving keeps every body finite and never stops
// the physics engine.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "aircraft/BodyPart.h"
#include "aircraft/FlyingModel.h"
#include "world/PhysicsWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The world has to exist before the model makes its bodies. The inner block ends the model's
    // life before destroyPhysicsWorld runs.
    vx::createPhysicsWorld();
    {
        std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
        std::string magic;
        vx::FlyingModel model;
        // The order of the tests matters: reading the magic word leaves the stream at the text
        // parseModelFile goes on from, and part 0 is asked for only after a parse that returned 0.
        if (in >> magic && magic == vx::MODEL_FILE_MAGIC && model.parseModelFile(in, nullptr) == 0 &&
            model.getPart(0)) {
            model.resetModel();
            model.placeAt({0, 50, 0});
            model.startEngines();
            model.setModelVelocity({0, 0, 10});
            for (int step = 0; step < 100; ++step) {
                // Each channel gets its own sawtooth within -1000 to 1000. At step 10, channel 2
                // gets (370 + 422) % 2001 - 1000 = -208.
                for (int c = 0; c < vx::ServoMixer::CHANNEL_COUNT; ++c)
                    model.servoMixer.setControlInput(c, ((step * 37 + c * 211) % 2001) - 1000);
                model.stepModel(0.01f, 1, 0, 2, 1.225f);
                dWorldQuickStep(vx::physicsWorld, 0.01);
                model.checkPartStresses();
                model.stepJoints(0.01f, true);
                model.updateWorldMatrices();
                model.updateCollisionShapes();
            }
            const vx::Vector3 p = model.getModelPosition();
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                std::abort();
        }
    }
    vx::destroyPhysicsWorld();
    return 0;
}
