#pragma once
// Writers (and, for the contact sheet, readers) of the two picture formats the
// simulator opens: uncompressed 32-bit Truevision TGA with straight alpha and
// the standard bottom-left origin, and 24-bit BI_RGB Windows bitmaps.
// Pixels are passed as rows top first, 4 bytes a pixel in B, G, R, A order.

#include "ByteFiles.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vxtools {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgra; // top row first, straight (not premultiplied) alpha
};

inline std::vector<std::uint8_t> encodeTga(const Picture& p) {
    std::vector<std::uint8_t> out;
    out.reserve(18 + p.bgra.size());
    out.push_back(0); // no image id
    out.push_back(0); // no colour map
    out.push_back(2); // uncompressed true colour
    for (int i = 0; i < 5; ++i)
        out.push_back(0);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<unsigned>(p.width));
    put16(out, static_cast<unsigned>(p.height));
    out.push_back(32);
    out.push_back(8); // 8 alpha bits, origin bottom-left
    for (int y = p.height - 1; y >= 0; --y) {
        auto row = p.bgra.begin() + static_cast<std::ptrdiff_t>(y) * p.width * 4;
        out.insert(out.end(), row, row + p.width * 4);
    }
    return out;
}

inline std::vector<std::uint8_t> encodeBmp(const Picture& p) {
    const std::uint32_t stride = (static_cast<std::uint32_t>(p.width) * 3 + 3) & ~3u;
    const std::uint32_t dataSize = stride * static_cast<std::uint32_t>(p.height);
    std::vector<std::uint8_t> out;
    out.reserve(54 + dataSize);
    out.push_back('B');
    out.push_back('M');
    put32(out, 54 + dataSize);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(p.width));
    put32(out, static_cast<std::uint32_t>(p.height)); // positive: bottom-up rows
    put16(out, 1);
    put16(out, 24);
    put32(out, 0); // BI_RGB
    put32(out, dataSize);
    put32(out, 2835); // 72 dpi
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    for (int y = p.height - 1; y >= 0; --y) {
        const std::uint8_t* row = p.bgra.data() + static_cast<std::size_t>(y) * p.width * 4;
        std::uint32_t written = 0;
        for (int x = 0; x < p.width; ++x, written += 3) {
            out.push_back(row[x * 4 + 0]);
            out.push_back(row[x * 4 + 1]);
            out.push_back(row[x * 4 + 2]);
        }
        for (; written < stride; ++written)
            out.push_back(0);
    }
    return out;
}

inline unsigned get16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8);
}

inline std::uint32_t get32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return get16(b, at) | (static_cast<std::uint32_t>(get16(b, at + 2)) << 16);
}

// Reads back only what the writers above produce (and the same layouts from
// other tools); anything else yields false.
inline bool decodePicture(const std::vector<std::uint8_t>& b, bool isBmp, Picture& p) {
    if (isBmp) {
        if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || get16(b, 28) != 24 || get32(b, 30) != 0)
            return false;
        int w = static_cast<int>(get32(b, 18));
        int h = static_cast<int>(get32(b, 22));
        std::uint32_t offset = get32(b, 10);
        if (w <= 0 || h <= 0 || w > 8192 || h > 8192)
            return false;
        std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t{3};
        if (offset + stride * h > b.size())
            return false;
        p.width = w;
        p.height = h;
        p.bgra.assign(static_cast<std::size_t>(w) * h * 4, 255);
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* src = b.data() + offset + stride * (h - 1 - y);
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    p.bgra[(static_cast<std::size_t>(y) * w + x) * 4 + c] = src[x * 3 + c];
        }
        return true;
    }
    if (b.size() < 18 || b[1] != 0 || b[2] != 2 || (b[16] != 32 && b[16] != 24))
        return false;
    int w = static_cast<int>(get16(b, 12));
    int h = static_cast<int>(get16(b, 14));
    int bpp = b[16] / 8;
    bool topFirst = (b[17] & 0x20) != 0;
    std::size_t offset = 18 + b[0];
    if (w <= 0 || h <= 0 || offset + static_cast<std::size_t>(w) * h * bpp > b.size())
        return false;
    p.width = w;
    p.height = h;
    p.bgra.assign(static_cast<std::size_t>(w) * h * 4, 255);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = b.data() + offset + static_cast<std::size_t>(topFirst ? y : h - 1 - y) * w * bpp;
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < bpp; ++c)
                p.bgra[(static_cast<std::size_t>(y) * w + x) * 4 + c] = src[x * bpp + c];
    }
    return true;
}

} // namespace vxtools
