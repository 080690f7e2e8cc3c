/*
 * Builds small BMP and TGA images as byte vectors from 0xAARRGGBB pixels and saves such bytes to
 * disk. Both builders append little-endian header fields through put16 and put32, then emit the
 * rows in the order the header declares. Neither checks the pixel count, so the caller must pass
 * at least w * h values.
 */
#pragma once
// Writers of small image files for decoder and cache tests.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace vx::test {

// Low byte first, with bits above the sixteenth dropped: 0x1234 becomes 0x34, 0x12.
inline void put16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8));
}
inline void put32(std::vector<uint8_t>& b, uint32_t v)
{
    put16(b, v & 0xFFFF), put16(b, v >> 16);
}

// pixels: 0xAARRGGBB, top row first. bits 8 uses a palette of the distinct colours.
inline std::vector<uint8_t> makeBmp(uint32_t w, uint32_t h, const std::vector<uint32_t>& pixels, int bits, bool topDown)
{
    // Colours are kept in order of first appearance. Indices are one byte, so an 8-bit image may
    // hold at most 256 distinct colours.
    std::vector<uint32_t> palette;
    if (bits == 8)
        for (uint32_t c : pixels) {
            bool seen = false;
            for (uint32_t p : palette)
                seen = seen || p == c;
            if (!seen)
                palette.push_back(c);
        }
    // Rows are padded to a multiple of four bytes: 3 pixels at 24 bits are 9 bytes and give a
    // stride of 12.
    const uint32_t stride = ((w * uint32_t(bits) + 31) / 32) * 4;
    // The two headers take 14 + 40 bytes and a palette entry four, so two colours put the pixels
    // at 62.
    const uint32_t offset = 54 + uint32_t(palette.size()) * 4;
    std::vector<uint8_t> b = {'B', 'M'};
    put32(b, offset + stride * h);
    put32(b, 0);
    put32(b, offset);
    put32(b, 40);
    put32(b, w);
    // A negative height marks rows stored top first.
    put32(b, topDown ? uint32_t(-int32_t(h)) : h);
    put16(b, 1);
    put16(b, uint32_t(bits));
    put32(b, 0);
    put32(b, stride * h);
    put32(b, 2835), put32(b, 2835);
    put32(b, uint32_t(palette.size()));
    put32(b, 0);
    // The fourth byte of an entry is reserved, so alpha is cleared here, though colours that
    // differ only in alpha still get separate entries.
    for (uint32_t p : palette)
        put32(b, p & 0xFFFFFF);
    for (uint32_t row = 0; row < h; ++row) {
        const uint32_t y = topDown ? row : h - 1 - row;
        const size_t start = b.size();
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t c = pixels[y * w + x];
            if (bits == 8) {
                uint8_t index = 0;
                while (palette[index] != c)
                    ++index;
                b.push_back(index);
            } else {
                b.push_back(uint8_t(c)), b.push_back(uint8_t(c >> 8)), b.push_back(uint8_t(c >> 16));
                if (bits == 32)
                    b.push_back(uint8_t(c >> 24));
            }
        }
        while (b.size() - start < stride)
            b.push_back(0);
    }
    return b;
}

inline std::vector<uint8_t> makeTga(uint32_t w, uint32_t h, const std::vector<uint32_t>& pixels, int bits, bool rle,
                                    bool topDown)
{
    std::vector<uint8_t> b = {0, 0, uint8_t(rle ? 10 : 2), 0, 0, 0, 0, 0};
    put16(b, 0), put16(b, 0), put16(b, w), put16(b, h);
    b.push_back(uint8_t(bits));
    // Bit 0x20 puts the origin at the top, and the low bits give the number of alpha bits.
    b.push_back(uint8_t((topDown ? 0x20 : 0) | (bits == 32 ? 8 : 0)));
    // Pixels in file order, which lets a run continue across the end of a row.
    std::vector<uint32_t> ordered;
    for (uint32_t row = 0; row < h; ++row) {
        const uint32_t y = topDown ? row : h - 1 - row;
        for (uint32_t x = 0; x < w; ++x)
            ordered.push_back(pixels[y * w + x]);
    }
    auto putPixel = [&](uint32_t c) {
        b.push_back(uint8_t(c)), b.push_back(uint8_t(c >> 8)), b.push_back(uint8_t(c >> 16));
        if (bits == 32)
            b.push_back(uint8_t(c >> 24));
    };
    if (!rle) {
        for (uint32_t c : ordered)
            putPixel(c);
        return b;
    }
    // Runs of equal pixels as repeat packets, everything else as raw packets of one.
    for (size_t i = 0; i < ordered.size();) {
        size_t run = 1;
        // The packet header has seven bits for the length minus one, hence the limit of 128. Five
        // equal pixels become 0x84 and one pixel.
        while (i + run < ordered.size() && run < 128 && ordered[i + run] == ordered[i])
            ++run;
        if (run > 1) {
            b.push_back(uint8_t(0x80 | (run - 1)));
            putPixel(ordered[i]);
        } else {
            b.push_back(0);
            putPixel(ordered[i]);
        }
        i += run;
    }
    return b;
}

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace vx::test
