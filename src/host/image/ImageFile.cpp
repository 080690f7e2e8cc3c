/*
 * Turns the bytes of a picture file into rows of 0xAARRGGBB pixels, top row first. loadImageFile
 * reads the whole file into memory, decodeImage picks a decoder from the first bytes, and that
 * decoder checks sizes against the buffer and the image limits. BMP and TGA are parsed here by
 * hand, while PNG and JPEG go through libpng and libjpeg, whose errors come back by a long jump to
 * a cleanup block. Each decoder writes to the caller's Image only after its last check, so a
 * refused file leaves the old contents in place.
 */
#include "host/image/ImageFile.h"

#include "host/files/ByteOrder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

namespace vx {

namespace {

// The arguments are 64 bits wide so that the product can't wrap. The edge limit alone is not
// enough: 16384 x 16384 is 2^28 texels against a limit of 2^26, which 8192 x 8192 just meets.
bool sizeAllowed(uint64_t w, uint64_t h)
{
    return w > 0 && h > 0 && w <= MAX_IMAGE_EDGE && h <= MAX_IMAGE_EDGE && w * h <= MAX_IMAGE_TEXELS;
}

} // namespace

// ---- BMP ----------------------------------------------------------------------

namespace {

constexpr uint32_t BMP_RGB = 0, BMP_BITFIELDS = 3, BMP_ALPHABITFIELDS = 6;

// One channel of a bit-field pixel: a run of 1 to 8 bits, scaled to 8.
struct BmpChannel {
    uint32_t mask = 0, shift = 0, max = 0;

    bool set(uint32_t m)
    {
        // A zero mask is accepted and means the channel is absent; read then returns the caller's
        // default and never divides by the zero max.
        mask = m;
        if (m == 0)
            return true;
        shift = uint32_t(__builtin_ctz(m));
        const uint32_t run = m >> shift;
        // A run of ones plus one is a power of two and shares no bit with it: 0xFF & 0x100 is 0. A
        // mask with a hole such as 5 fails, because 5 & 6 is 4.
        if ((run & (run + 1)) != 0 || run > 0xFF)
            return false;
        max = run;
        return true;
    }
    uint32_t read(uint32_t pixel, uint32_t absent) const
    {
        if (mask == 0)
            return absent;
        // Adding max / 2 rounds to nearest. With a 5-bit channel, max is 31 and the value 16 gives
        // (4080 + 15) / 31 = 132; 0 and 31 map to 0 and 255 exactly.
        return (((pixel & mask) >> shift) * 255 + max / 2) / max;
    }
};

} // namespace

GfxResult decodeBmp(const uint8_t* data, size_t size, Image& out)
{
    // 54 bytes are the file header of 14 and the smallest accepted info header of 40, so the fixed
    // fields below can be read without further checks and size - 14 can't wrap.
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
    // Widened before the sign change, since the lowest int32_t has no positive counterpart. A
    // height of 0 passes through here and is refused by sizeAllowed.
    const int64_t height = topDown ? -int64_t(rawHeight) : rawHeight;
    if (planes != 1 || width <= 0 || !sizeAllowed(uint64_t(width), uint64_t(height)))
        return GFXERR_INVALIDDATA;
    const bool bitFields = compression == BMP_BITFIELDS || compression == BMP_ALPHABITFIELDS;
    if (!(compression == BMP_RGB || (bitFields && bits == 32)) || (bits != 8 && bits != 24 && bits != 32))
        return GFXERR_INVALIDDATA;
    // Plain 32-bit bitmaps are BGR with an unused byte; bit-field ones say
    // where each channel lies, in the header (version 2 and later) or in the
    // words after a 40-byte one.
    BmpChannel red, green, blue, alpha;
    uint64_t headerEnd = 14 + uint64_t(headerSize);
    if (bits == 32 && !bitFields) {
        // alpha keeps its zero mask, so the unused fourth byte is ignored and these pixels come
        // out opaque.
        red.set(0x00FF0000u), green.set(0x0000FF00u), blue.set(0x000000FFu);
    } else if (bitFields) {
        // The masks begin at byte 54 in both layouts: straight after a 40-byte header, or 40 bytes
        // into a longer one. With a 40-byte header and three masks, headerEnd moves from 54 to 66.
        const uint32_t maskCount = compression == BMP_ALPHABITFIELDS || headerSize >= 56 ? 4 : 3;
        headerEnd = std::max<uint64_t>(headerEnd, 54 + maskCount * 4);
        if (headerEnd > size)
            return GFXERR_INVALIDDATA;
        const uint32_t r = readLe32(data + 54), g = readLe32(data + 58), b = readLe32(data + 62);
        const uint32_t a = maskCount == 4 ? readLe32(data + 66) : 0;
        // The colour masks must be present, and no two channels may share a bit; only alpha may be
        // missing.
        if (!red.set(r) || !green.set(g) || !blue.set(b) || !alpha.set(a) || r == 0 || g == 0 || b == 0 ||
            (r & g) || (r & b) || (g & b) || (a & (r | g | b)))
            return GFXERR_INVALIDDATA;
    }
    uint32_t palette[256] = {};
    if (bits == 8) {
        // A count of 0 stands for the full 256 entries. The upper limit also keeps the loop below
        // inside the palette array.
        if (paletteCount == 0)
            paletteCount = 256;
        if (paletteCount > 256)
            return GFXERR_INVALIDDATA;
        if (headerEnd + uint64_t(paletteCount) * 4 > size)
            return GFXERR_INVALIDDATA;
        for (uint32_t i = 0; i < paletteCount; ++i) {
            const uint8_t* e = data + headerEnd + i * 4;
            // Entries are stored blue, green, red and a fourth byte that is not used; alpha is set
            // to opaque.
            palette[i] = 0xFF000000u | uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
        }
    }
    // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits need 9 bytes, and (72 + 31) /
    // 32 * 4 gives 12.
    const uint64_t stride = ((uint64_t(width) * bits + 31) / 32) * 4;
    // Done in 64 bits and before the pixels are allocated, so a header that promises more rows
    // than the file holds costs no memory. The padding of the last row has to be present too.
    if (pixelOffset < headerEnd || uint64_t(pixelOffset) + stride * uint64_t(height) > size)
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
                // An index beyond the stored palette gives opaque black instead of failing the
                // file.
                dst[x] = src[x] < paletteCount ? palette[src[x]] : 0xFF000000u;
            } else if (bits == 24) {
                const uint8_t* p = src + x * 3;
                dst[x] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            } else {
                const uint32_t p = readLe32(src + x * 4);
                dst[x] = alpha.read(p, 0xFF) << 24 | red.read(p, 0) << 16 | green.read(p, 0) << 8 | blue.read(p, 0);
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
    // Only true-colour images are taken, type 2 plain and type 10 run-length. A colour map may
    // still be present and is skipped below.
    if ((type != 2 && type != 10) || (bits != 24 && bits != 32) || mapType > 1 || !sizeAllowed(width, height))
        return GFXERR_INVALIDDATA;
    uint64_t at = 18 + uint64_t(idLength);
    // Map entries take whole bytes: 256 entries of 15 bits occupy 256 * 2 = 512.
    if (mapType == 1)
        at += uint64_t(mapLength) * ((mapEntryBits + 7) / 8);
    // Has to come before size - at below, which would wrap if the headers ran past the end.
    if (at > size)
        return GFXERR_INVALIDDATA;
    const uint32_t bpp = bits / 8;
    const uint64_t count = uint64_t(width) * height;
    // What the data can hold at most, checked before the pixels are made: a
    // packet of 1 + bpp bytes covers at most 128 pixels.
    const uint64_t available = size - at;
    // For run-length data of 3-byte pixels, 400 remaining bytes hold at most 100 packets and so
    // 12800 pixels; a header that claims more is refused here.
    if (type == 2 ? count * bpp > available : count > available / (1 + bpp) * 128)
        return GFXERR_INVALIDDATA;
    std::vector<uint32_t> pixels(count);
    auto readPixel = [&](const uint8_t* p) {
        const uint32_t a = bpp == 4 ? p[3] : 0xFF;
        return a << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    };
    if (type == 2) {
        for (uint64_t i = 0; i < count; ++i)
            pixels[i] = readPixel(data + at + i * bpp);
    } else {
        uint64_t i = 0;
        // Packets are counted against the whole image, not against a row, so a run may continue
        // into the next row. Bytes left over after the last pixel are ignored.
        while (i < count) {
            if (at >= size)
                return GFXERR_INVALIDDATA;
            const uint8_t packet = data[at++];
            // The low seven bits hold the length minus one and the top bit the kind: 0x83 repeats
            // one pixel 4 times, 0x03 is followed by 4 separate pixels.
            const uint64_t run = (packet & 0x7F) + 1u;
            // Checked before any pixel is written, since the loops below store run pixels without
            // looking at count.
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
    // Bit 5 of the descriptor marks the top row first, bit 4 the right column
    // first; otherwise rows run upwards from the left.
    const bool topFirst = descriptor & 0x20, rightFirst = descriptor & 0x10;
    out.pixels.resize(count);
    for (uint32_t y = 0; y < height; ++y) {
        // For a file that starts at the bottom, output row 0 of a 4-row image comes from stored
        // row 3.
        const uint32_t* src = &pixels[uint64_t(topFirst ? y : height - 1 - y) * width];
        uint32_t* dst = &out.pixels[uint64_t(y) * width];
        if (rightFirst)
            std::reverse_copy(src, src + width, dst);
        else
            std::copy(src, src + width, dst);
    }
    return GFX_OK;
}

// ---- PNG ----------------------------------------------------------------------

namespace {

struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t at;
};

void pngRead(png_structp png, png_bytep out, png_size_t length)
{
    PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // at never passes size, so the subtraction can't wrap, as at + length might with a huge
    // length. png_error doesn't return, so the copy below is not reached.
    if (length > source->size - source->at)
        png_error(png, "read past the end");
    std::memcpy(out, source->data + source->at, length);
    source->at += length;
}

// libpng requires that an error handler doesn't return; this one jumps to the setjmp in decodePng
// and drops the message.
void pngFail(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void pngQuiet(png_structp, png_const_charp) {}

} // namespace

// The regular decoder rather than the simplified one: that one gets interlaced
// 16-bit files wrong and converts by the gamma chunk, while textures take the
// stored samples as every other format gives them.
GfxResult decodePng(const uint8_t* data, size_t size, Image& out)
{
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return GFXERR_INVALIDDATA;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngQuiet);
    if (!png)
        return GFX_E_OUTOFMEMORY;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return GFX_E_OUTOFMEMORY;
    }
    PngSource source{data, size, 0};
    // Only plain data lives across the jump; the pixels are written through a pointer.
    std::vector<uint32_t>* pixels = new std::vector<uint32_t>();
    std::vector<png_bytep>* rows = new std::vector<png_bytep>();
    // Any libpng error from here on arrives in this block. The jump doesn't run destructors for
    // the code it leaves, so the library state and both vectors are freed by hand, here and again
    // on the normal path.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        delete pixels;
        delete rows;
        return GFXERR_INVALIDDATA;
    }
    png_set_read_fn(png, &source, pngRead);
    png_read_info(png, info);
    const uint32_t w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    // The header is known by now but no pixel memory has been taken yet, so an oversized picture
    // stops before the large allocation.
    if (!sizeAllowed(w, h))
        png_error(png, "size");
    const int colourType = png_get_color_type(png, info);
    // Scales with rounding instead of dropping the low byte: the sample 0x12FF becomes 0x13, not
    // 0x12.
    if (png_get_bit_depth(png, info) == 16)
        png_set_scale_16(png);
    // These steps bring every colour type to 8-bit colour, with transparency from a tRNS chunk
    // turned into real alpha. They have to be requested before png_read_update_info, which works
    // out the resulting row layout.
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // BGRA bytes are 0xAARRGGBB words on a little-endian machine.
    png_set_bgr(png);
    // Adds an opaque fourth byte to pixels that have no alpha and leaves the others as they are.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The rows are about to be written straight into 32-bit pixels, so each must be exactly 4
    // bytes a pixel, 400 for a width of 100. Any other layout would write over neighbouring rows
    // or past the end.
    if (png_get_rowbytes(png, info) != size_t(w) * 4)
        png_error(png, "layout");
    pixels->assign(uint64_t(w) * h, 0);
    rows->resize(h);
    // The row pointers lead into the pixel vector, so it must not be resized until png_read_image
    // is done.
    for (uint32_t y = 0; y < h; ++y)
        (*rows)[y] = reinterpret_cast<png_bytep>(pixels->data() + uint64_t(y) * w);
    png_read_image(png, rows->data());
    // Reads on to the closing chunk, so a file cut off after its last row still fails and its
    // pixels are discarded.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    out.width = w;
    out.height = h;
    out.pixels = std::move(*pixels);
    delete pixels;
    delete rows;
    return GFX_OK;
}

// ---- JPEG ---------------------------------------------------------------------

namespace {

struct JpegError {
    // Must stay the first member: libjpeg hands back a pointer to base, and jpegFail casts it to
    // the whole JpegError to reach jump.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void jpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// libjpeg pads a file that ends early with an end marker and only warns; a
// truncated picture is refused like every other damaged file.
void jpegWarning(j_common_ptr info, int level)
{
    // Negative levels are warnings and the rest is tracing. Other warnings are passed over in
    // silence and decoding goes on.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        jpegFail(info);
}

} // namespace

GfxResult decodeJpeg(const uint8_t* data, size_t size, Image& out)
{
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return GFXERR_INVALIDDATA;
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.base);
    // Set after jpeg_std_error, which fills in all the handlers and would overwrite these two. The
    // default error_exit ends the process.
    error.base.error_exit = jpegFail;
    error.base.emit_message = jpegWarning;
    // Only plain data lives across the jump; the pixels are written through a pointer.
    std::vector<uint32_t>* pixels = new std::vector<uint32_t>();
    std::vector<uint8_t>* row = new std::vector<uint8_t>();
    // Armed before the first library call that can fail. As with PNG, the vectors are deleted by
    // hand because the jump runs no destructors.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        delete pixels;
        delete row;
        return GFXERR_INVALIDDATA;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    // Belongs between the two calls: jpeg_read_header sets the default and jpeg_start_decompress
    // uses the value. Greyscale files then also arrive as three bytes a pixel, as the row buffer
    // expects.
    info.out_color_space = JCS_RGB;
    if (!sizeAllowed(info.image_width, info.image_height))
        jpegFail(reinterpret_cast<j_common_ptr>(&info));
    jpeg_start_decompress(&info);
    const uint32_t w = info.output_width, h = info.output_height;
    pixels->assign(uint64_t(w) * h, 0);
    row->resize(size_t(w) * 3);
    while (info.output_scanline < h) {
        // Taken before the read, because jpeg_read_scanlines advances output_scanline.
        const uint32_t y = info.output_scanline;
        JSAMPROW rows[1] = {row->data()};
        // A read that returned no row would leave output_scanline where it was and the loop would
        // not end, so it counts as a failure.
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            jpegFail(reinterpret_cast<j_common_ptr>(&info));
        uint32_t* dst = pixels->data() + uint64_t(y) * w;
        for (uint32_t x = 0; x < w; ++x)
            dst[x] = 0xFF000000u | uint32_t((*row)[x * 3]) << 16 | uint32_t((*row)[x * 3 + 1]) << 8 | (*row)[x * 3 + 2];
    }
    // Still reads input up to the end marker, so it can fail by the jump; this is why the result
    // is handed over only afterwards.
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
    // The signatures take no usable TGA away: their second byte is the TGA map type, which
    // decodeTga accepts only as 0 or 1, and here it is 'M', 'P' or 0xD8.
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
    // A failed tellg gives -1 and is caught together with the empty file. The upper limit is 256
    // << 20 = 268435456 bytes, tested before the buffer is allocated.
    if (length <= 0 || length > (std::streamoff(256) << 20))
        return GFXERR_INVALIDDATA;
    in.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    // A read that comes up short, for example because the file shrank after it was measured, is
    // refused, so a partly filled buffer is not decoded.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), length))
        return GFXERR_INVALIDDATA;
    return decodeImage(bytes.data(), bytes.size(), out);
}

} // namespace vx
