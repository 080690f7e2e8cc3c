#pragma once
// A hidden window with a windowed device and renderer on the headless GL
// driver, and pixel read-back from what it renders.

#include "support/HiddenGraphics.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vx::test {

// The surface as 0xAARRGGBB words, top row first.
inline std::vector<std::uint32_t> readSurfacePixels(GfxSurface* surface)
{
    const GfxSurfaceDesc& d = surface->desc();
    std::vector<std::uint32_t> out(std::size_t(d.width) * d.height);
    GfxLockedRect locked;
    EXPECT_EQ(surface->lockRect(locked, nullptr, LOCK_READONLY), GFX_OK);
    for (std::uint32_t y = 0; y < d.height; ++y)
        unpackPixels(static_cast<const std::uint8_t*>(locked.bits) + std::size_t(y) * std::uint32_t(locked.pitch),
                     d.width, d.format, &out[std::size_t(y) * d.width]);
    surface->unlockRect();
    return out;
}

} // namespace vx::test
