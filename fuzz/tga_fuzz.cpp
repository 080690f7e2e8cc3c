// Untrusted bytes through the tga decoder: it must refuse or decode, never crash.
#include "host/image/ImageFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vx::Image image;
    if (vx::decodeTga(data, size, image) == vx::GFX_OK && image.pixels.size() != size_t(image.width) * image.height)
        __builtin_trap();
    return 0;
}
