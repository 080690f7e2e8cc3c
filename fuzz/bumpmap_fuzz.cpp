// Bump maps as the landscape loader reads them: an image file of any size and
// kind becomes the ground's bump samples, and every height read from them is
// finite and within half the scale either side of the ground.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/Canvas.h"
#include "support/FuzzSupport.h"
#include "world/GroundModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vx::GraphicsDevice* graphics = vx::fuzz::graphics();
    if (!graphics)
        return 0;
    const std::string file = vx::fuzz::scratchFolder("bumpmap") + "/bumpmap.bmp";
    vx::fuzz::writeFile(file, data, size);
    vx::Canvas* canvas = nullptr;
    if (vx::gfxFailed(vx::createCanvasFromBitmap(&canvas, graphics, file)))
        return 0;
    const float scale = 0.25f;
    vx::GroundModel ground(4, -100, 100, -100, 100);
    ground.loadBumpMap(canvas, scale);
    delete canvas;
    for (float x = -150; x <= 150; x += 7.3f)
        for (float z = -150; z <= 150; z += 11.1f) {
            const float h = ground.bumpHeightAt(x, z);
            if (!std::isfinite(h) || std::fabs(h) > 0.5f * scale)
                std::abort();
        }
    return 0;
}
