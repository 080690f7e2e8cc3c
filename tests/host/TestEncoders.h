/*
 * Encodes 0xAARRGGBB pixels, or palette indices, into complete PNG and JPEG files held in byte
 * vectors. makePng uses libpng's simplified interface, while makePngAs and makePalettePng drive
 * the regular writer through a callback that appends to the output vector. The regular writer
 * needs its steps in order: header and optional chunks, then png_write_info, the rows, and
 * png_write_end. makeJpeg drops alpha and is lossy, so its output suits approximate comparison.
 */
#pragma once
// PNG and JPEG encoders for decoder tests and fuzz seeds.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace vx::test {

// pixels 0xAARRGGBB, top row first.
inline std::vector<uint8_t> makePng(uint32_t w, uint32_t h, const std::vector<uint32_t>& pixels)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    // On a little-endian machine the word 0x80FF0000 lies in memory as 00 00 FF 80, which is blue,
    // green, red, alpha. The words can therefore be passed without conversion.
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    // With a null buffer this call just reports the size needed. The second call writes the file
    // and updates size, to which the vector is then trimmed.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::vector<uint8_t> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    out.resize(size);
    return out;
}

struct PngLayout {
    int colourType = PNG_COLOR_TYPE_RGB_ALPHA; // gray, gray+alpha, RGB or RGBA
    int bitDepth = 8;                          // 8 or 16
    bool interlaced = false;
    double gamma = 0; // written as a gamma chunk when not 0
};

// Through libpng's regular writer, so interlacing, 16-bit samples and the
// gamma chunk are written as other programs write them. 16-bit samples are
// the 8-bit ones times 257; grey takes the green channel.
inline std::vector<uint8_t> makePngAs(uint32_t w, uint32_t h, const std::vector<uint32_t>& pixels,
                                      const PngLayout& layout)
{
    // The null handlers leave libpng's default error handling in place, and no setjmp is set up
    // here, so an encoding error ends the program instead of returning.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<uint8_t> out;
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* o = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, w, h, layout.bitDepth, layout.colourType,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Must come before png_write_info, which writes the chunks that precede the picture data.
    if (layout.gamma != 0)
        png_set_gAMA(png, info, layout.gamma);
    png_write_info(png, info);
    const bool grey = !(layout.colourType & PNG_COLOR_MASK_COLOR);
    const bool alpha = layout.colourType & PNG_COLOR_MASK_ALPHA;
    std::vector<std::vector<uint8_t>> rows(h);
    std::vector<png_bytep> rowPointers(h);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t c = pixels[size_t(y) * w + x];
            std::vector<uint8_t> samples;
            if (grey)
                samples.push_back(uint8_t(c >> 8));
            else
                samples.insert(samples.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
            if (alpha)
                samples.push_back(uint8_t(c >> 24));
            for (uint8_t v : samples) {
                rows[y].push_back(v);
                // Repeating the byte gives the value times 257, so 0x12 becomes 0x1212, and the
                // byte order of the sample does not matter.
                if (layout.bitDepth == 16)
                    rows[y].push_back(v);
            }
        }
        // Taken once the row is complete, since push_back may move its storage.
        rowPointers[y] = rows[y].data();
    }
    // Also runs the seven passes of an interlaced file, so the rows are supplied just once, at
    // full size.
    png_write_image(png, rowPointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// An indexed picture as paint programs save them: 1, 2, 4 or 8 bits an index
// into a palette of 0xAARRGGBB entries (alpha through a transparency chunk).
inline std::vector<uint8_t> makePalettePng(uint32_t w, uint32_t h, const std::vector<uint8_t>& indices,
                                           const std::vector<uint32_t>& palette, int bitDepth)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<uint8_t> out;
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* o = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, w, h, bitDepth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours;
    std::vector<png_byte> alphas;
    for (uint32_t c : palette) {
        colours.push_back({png_byte(c >> 16), png_byte(c >> 8), png_byte(c)});
        alphas.push_back(png_byte(c >> 24));
    }
    png_set_PLTE(png, info, colours.data(), int(colours.size()));
    png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
    png_write_info(png, info);
    // Lets the rows hold one index a byte and has libpng pack them: at 2 bits, indices 0, 3, 2, 1
    // become the byte 0x39. Indices must fit the bit depth.
    png_set_packing(png);
    std::vector<png_bytep> rows(h);
    // libpng takes pointers to non-const rows, so they point into a copy of the caller's indices.
    std::vector<uint8_t> copy(indices);
    for (uint32_t y = 0; y < h; ++y)
        rows[y] = copy.data() + size_t(y) * w;
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

inline std::vector<uint8_t> makeJpeg(uint32_t w, uint32_t h, const std::vector<uint32_t>& pixels)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // The library allocates the output buffer and may replace it as it grows. It belongs to this
    // function, which frees it at the end.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = w;
    info.image_height = h;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Needs the input colour space set above, and resets the quality, so jpeg_set_quality has to
    // follow.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(size_t(w) * 3);
    // jpeg_write_scanlines advances next_scanline, which both ends the loop and selects the source
    // row.
    while (info.next_scanline < h) {
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t c = pixels[size_t(info.next_scanline) * w + x];
            row[x * 3] = uint8_t(c >> 16), row[x * 3 + 1] = uint8_t(c >> 8), row[x * 3 + 2] = uint8_t(c);
        }
        JSAMPROW r[1] = {row.data()};
        jpeg_write_scanlines(&info, r, 1);
    }
    jpeg_finish_compress(&info);
    // Buffer and size are final only after jpeg_finish_compress, and the bytes must be copied
    // before the buffer is freed.
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

} // namespace vx::test
