#pragma once
// Decoding of the image files the content uses: .bmp (8, 24 and 32 bits, both
// row orders), .tga (24 and 32 bits, plain and run-length), .png and .jpg.
// Every decoder takes untrusted bytes: a short, truncated or lying file gives
// GFXERR_INVALIDDATA and never reads outside the buffer.

#include "host/gfx/GfxTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vx {

struct Image {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0xAARRGGBB, top row first
};

// Images larger than this in either direction, or in texels, are refused.
constexpr uint32_t MAX_IMAGE_EDGE = 16384;
constexpr uint64_t MAX_IMAGE_TEXELS = uint64_t(64) << 20;

GfxResult decodeBmp(const uint8_t* data, size_t size, Image& out);
GfxResult decodeTga(const uint8_t* data, size_t size, Image& out);
GfxResult decodePng(const uint8_t* data, size_t size, Image& out);
GfxResult decodeJpeg(const uint8_t* data, size_t size, Image& out);
// By content: BMP, PNG and JPEG by their signatures, anything else as TGA.
GfxResult decodeImage(const uint8_t* data, size_t size, Image& out);
// Reads a file (relative names from the current directory) and decodes it.
GfxResult loadImageFile(const std::string& fileName, Image& out);

} // namespace vx
