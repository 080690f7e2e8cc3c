#include "host/image/ImageFile.h"

#include "host/files/ByteOrder.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include <jpeglib.h>
#include <png.h>

namespace vx {

namespace {

bool sizeAllowed(uint64_t w, uint64_t h)
{
    return w > 0 && h > 0 && w <= MAX_IMAGE_EDGE && h <= MAX_IMAGE_EDGE && w * h <= MAX_IMAGE_TEXELS;
}

} // namespace

// ---- BMP ----------------------------------------------------------------------

GfxResult decodeBmp(const uint8_t* data, size_t size, Image& out)
{
    if (size < 54 || data[0] != 'B' || data[1] != 'M')
        return GFXERR_INVALIDDATA;
    const uint32_t pixelOffset = readLe32(data + 10);
    const uint32_t headerSize = readLe32(data + 14);
    if (headerSize < 40 || headerSize > size - 14)
        return GFXERR_INVALIDDATA;
    const int32_t width = int32_t(readLe32(data + 18));
    const int32_t rawHeight = int32_t(readLe32(data + 22));
    const uint32_t planes = readLe16(data + 26), bits = readLe16(data + 28), compression = readLe32(data + 30);
    uint32_t paletteCount = readLe32(data + 46);
    // Negative heights store the top row first.
    const bool topDown = rawHeight < 0;
    const int64_t height = topDown ? -int64_t(rawHeight) : rawHeight;
    if (planes != 1 || width <= 0 || !sizeAllowed(uint64_t(width), uint64_t(height)))
        return GFXERR_INVALIDDATA;
    if (!(compression == 0 || (compression == 3 && bits == 32)) || (bits != 8 && bits != 24 && bits != 32))
        return GFXERR_INVALIDDATA;
    uint32_t palette[256] = {};
    if (bits == 8) {
        if (paletteCount == 0)
            paletteCount = 256;
        if (paletteCount > 256)
            return GFXERR_INVALIDDATA;
        const uint64_t paletteAt = 14 + uint64_t(headerSize) + (compression == 3 ? 12 : 0);
        if (paletteAt + uint64_t(paletteCount) * 4 > size)
            return GFXERR_INVALIDDATA;
        for (uint32_t i = 0; i < paletteCount; ++i) {
            const uint8_t* e = data + paletteAt + i * 4;
            palette[i] = 0xFF000000u | uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
        }
    }
    const uint64_t stride = ((uint64_t(width) * bits + 31) / 32) * 4;
    if (pixelOffset < 14 + headerSize || uint64_t(pixelOffset) + stride * uint64_t(height) > size)
        return GFXERR_INVALIDDATA;
    out.width = uint32_t(width);
    out.height = uint32_t(height);
    out.pixels.assign(uint64_t(width) * uint64_t(height), 0);
    for (int64_t row = 0; row < height; ++row) {
        const uint8_t* src = data + pixelOffset + uint64_t(row) * stride;
        const int64_t y = topDown ? row : height - 1 - row;
        uint32_t* dst = out.pixels.data() + uint64_t(y) * uint64_t(width);
        for (int32_t x = 0; x < width; ++x) {
            if (bits == 8) {
                dst[x] = src[x] < paletteCount ? palette[src[x]] : 0xFF000000u;
            } else {
                const uint8_t* p = src + x * (bits / 8);
                // 32-bit bitmaps keep no meaningful alpha.
                dst[x] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            }
        }
    }
    return GFX_OK;
}

// ---- TGA ----------------------------------------------------------------------

GfxResult decodeTga(const uint8_t* data, size_t size, Image& out)
{
    if (size < 18)
        return GFXERR_INVALIDDATA;
    const uint32_t idLength = data[0], mapType = data[1], type = data[2];
    const uint32_t mapLength = readLe16(data + 5), mapEntryBits = data[7];
    const uint32_t width = readLe16(data + 12), height = readLe16(data + 14), bits = data[16], descriptor = data[17];
    if ((type != 2 && type != 10) || (bits != 24 && bits != 32) || mapType > 1 || !sizeAllowed(width, height))
        return GFXERR_INVALIDDATA;
    uint64_t at = 18 + uint64_t(idLength);
    if (mapType == 1)
        at += uint64_t(mapLength) * ((mapEntryBits + 7) / 8);
    if (at > size)
        return GFXERR_INVALIDDATA;
    const uint32_t bpp = bits / 8;
    const uint64_t count = uint64_t(width) * height;
    std::vector<uint32_t> pixels(count);
    auto readPixel = [&](const uint8_t* p) {
        const uint32_t a = bpp == 4 ? p[3] : 0xFF;
        return a << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    };
    if (type == 2) {
        if (at + count * bpp > size)
            return GFXERR_INVALIDDATA;
        for (uint64_t i = 0; i < count; ++i)
            pixels[i] = readPixel(data + at + i * bpp);
    } else {
        uint64_t i = 0;
        while (i < count) {
            if (at >= size)
                return GFXERR_INVALIDDATA;
            const uint8_t packet = data[at++];
            const uint64_t run = (packet & 0x7F) + 1u;
            if (i + run > count)
                return GFXERR_INVALIDDATA;
            if (packet & 0x80) {
                if (at + bpp > size)
                    return GFXERR_INVALIDDATA;
                const uint32_t c = readPixel(data + at);
                at += bpp;
                for (uint64_t k = 0; k < run; ++k)
                    pixels[i++] = c;
            } else {
                if (at + run * bpp > size)
                    return GFXERR_INVALIDDATA;
                for (uint64_t k = 0; k < run; ++k, at += bpp)
                    pixels[i++] = readPixel(data + at);
            }
        }
    }
    out.width = width;
    out.height = height;
    // Bit 5 of the descriptor marks the top row first; otherwise rows run upwards.
    if (descriptor & 0x20) {
        out.pixels = std::move(pixels);
    } else {
        out.pixels.resize(count);
        for (uint32_t y = 0; y < height; ++y)
            std::memcpy(&out.pixels[uint64_t(y) * width], &pixels[uint64_t(height - 1 - y) * width], width * 4);
    }
    return GFX_OK;
}

// ---- PNG ----------------------------------------------------------------------

GfxResult decodePng(const uint8_t* data, size_t size, Image& out)
{
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return GFXERR_INVALIDDATA;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size))
        return GFXERR_INVALIDDATA;
    if (!sizeAllowed(image.width, image.height)) {
        png_image_free(&image);
        return GFXERR_INVALIDDATA;
    }
    // BGRA bytes are 0xAARRGGBB words on a little-endian machine.
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> pixels(uint64_t(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return GFXERR_INVALIDDATA;
    }
    out.width = image.width;
    out.height = image.height;
    out.pixels = std::move(pixels);
    return GFX_OK;
}

// ---- JPEG ---------------------------------------------------------------------

namespace {

struct JpegError {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void jpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void jpegQuiet(j_common_ptr, int) {}

} // namespace

GfxResult decodeJpeg(const uint8_t* data, size_t size, Image& out)
{
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return GFXERR_INVALIDDATA;
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = jpegFail;
    error.base.emit_message = jpegQuiet;
    // Only plain data lives across the jump; the pixels are written through a pointer.
    std::vector<uint32_t>* pixels = new std::vector<uint32_t>();
    std::vector<uint8_t>* row = new std::vector<uint8_t>();
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        delete pixels;
        delete row;
        return GFXERR_INVALIDDATA;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    if (!sizeAllowed(info.image_width, info.image_height))
        jpegFail(reinterpret_cast<j_common_ptr>(&info));
    jpeg_start_decompress(&info);
    const uint32_t w = info.output_width, h = info.output_height;
    pixels->assign(uint64_t(w) * h, 0);
    row->resize(size_t(w) * 3);
    while (info.output_scanline < h) {
        const uint32_t y = info.output_scanline;
        JSAMPROW rows[1] = {row->data()};
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            jpegFail(reinterpret_cast<j_common_ptr>(&info));
        uint32_t* dst = pixels->data() + uint64_t(y) * w;
        for (uint32_t x = 0; x < w; ++x)
            dst[x] = 0xFF000000u | uint32_t((*row)[x * 3]) << 16 | uint32_t((*row)[x * 3 + 1]) << 8 | (*row)[x * 3 + 2];
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    out.width = w;
    out.height = h;
    out.pixels = std::move(*pixels);
    delete pixels;
    delete row;
    return GFX_OK;
}

// ---- by content ---------------------------------------------------------------

GfxResult decodeImage(const uint8_t* data, size_t size, Image& out)
{
    if (size >= 2 && data[0] == 'B' && data[1] == 'M')
        return decodeBmp(data, size, out);
    if (size >= 8 && png_sig_cmp(data, 0, 8) == 0)
        return decodePng(data, size, out);
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8)
        return decodeJpeg(data, size, out);
    return decodeTga(data, size, out);
}

GfxResult loadImageFile(const std::string& fileName, Image& out)
{
    std::ifstream in(fileName, std::ios::binary);
    if (fileName.empty() || !in)
        return GFXERR_NOTFOUND;
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    if (length <= 0 || length > (std::streamoff(256) << 20))
        return GFXERR_INVALIDDATA;
    in.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), length))
        return GFXERR_INVALIDDATA;
    return decodeImage(bytes.data(), bytes.size(), out);
}

} // namespace vx
