// Scene object blocks: any text is read or refused without reading past it,
// and a block that was read writes a block that reads back with the same flags.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "world/WorldObject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    // As the landscape loader does: label, keyword, block, until a block fails.
    for (int blocks = 0; blocks < 64; ++blocks) {
        std::string label, keyword;
        if (!(in >> label >> keyword))
            break;
        vx::WorldObject object;
        object.objectType = vx::objectTypeFromName(keyword);
        if (!object.readSceneBlock(in, nullptr))
            break;
        if (object.scale.x < 0.05f || object.scale.y < 0.05f || object.scale.z < 0.05f)
            std::abort();

        std::ostringstream out;
        object.writeSceneObject(out);
        std::istringstream again(out.str());
        vx::WorldObject copy;
        if (!(again >> label >> keyword) || !copy.readSceneBlock(again, nullptr))
            std::abort();
        if (copy.alphaBlend != object.alphaBlend || copy.alphaTest != object.alphaTest
            || copy.twoSided != object.twoSided || copy.specular != object.specular
            || copy.terrainFlag != object.terrainFlag || copy.modelFileName != object.modelFileName)
            std::abort();
    }
    return 0;
}
