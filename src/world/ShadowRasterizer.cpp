/*
 * Turns projected triangles into a one-bit-per-texel mask and the mask into grey texels. A caller
 * clears the mask, rasterizes one or more meshes, which add up by OR, and then calls one of the
 * fill methods. The two blurred fills unpack the mask to bytes and look box sums up in a table,
 * while the plain one expands the mask four bits at a time. The tables are built once in the
 * constructor, and each fill holds the texture lock only for its own duration.
 */
#include "world/ShadowRasterizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#include "host/gfx/GfxDevice.h"
#include "platform/Mesh.h"

namespace vx {

namespace {

constexpr std::uint32_t ALL_BITS = 0xFFFFFFFFu;

// The bits of a word from bit i up, and up to bit i.
constexpr auto makeMasks(bool fromBit)
{
    // For i = 3 the two masks are 0xFFFFFFF8 and 0x0000000F. Both shifts stay within 0 to 31, as a
    // shift by 32 would be undefined.
    std::array<std::uint32_t, 32> m{};
    for (int i = 0; i < 32; ++i)
        m[std::size_t(i)] = fromBit ? ALL_BITS << i : ALL_BITS >> (31 - i);
    return m;
}
constexpr std::array<std::uint32_t, 32> SPAN_START = makeMasks(true);
constexpr std::array<std::uint32_t, 32> SPAN_END = makeMasks(false);

// x of the edge from `from` to `to` (from above to below) on row y.
int edgeX(ShadowPoint from, ShadowPoint to, int y)
{
    // The rows of the two ends must differ, or this divides by zero. The products are 64-bit so
    // that they can't overflow, and the division drops the fraction: from (10, 0) to (20, 4), row
    // 1 gives 10 + 10 / 4 = 12.
    const std::int64_t k = y - from.y;
    return int(from.x + k * (std::int64_t(to.x) - from.x) / (std::int64_t(to.y) - from.y));
}

// A projected coordinate rounded to a texel and kept inside the border;
// also what a NaN becomes, so that no conversion leaves the int range.
int texelCoordinate(float v, int size)
{
    const float rounded = v + 0.5f;
    const float high = float(size - 2);
    // Written as a negated comparison because a NaN fails every comparison and so lands here too.
    // With size 128 the results run from 1 to 126.
    if (!(rounded >= 1.0f))
        return 1;
    if (rounded > high)
        return size - 2;
    return int(rounded);
}

// Holds level 0 locked for its lifetime. A null bits pointer means that a check or the lock
// failed, and callers must test it before using row().
struct LockedLevel {
    LockedLevel(GfxTexture* t, int size) : texture(t)
    {
        GfxSurfaceDesc desc;
        // The fills write size rows of size bytes, so a smaller level would be overrun, and a
        // format other than one byte per texel would be misread.
        if (!texture || size <= 0 || texture->getLevelDesc(0, desc) != GFX_OK || desc.format != FMT_L8 ||
            int(desc.width) < size || int(desc.height) < size)
            return;
        if (texture->lockRect(0, locked, nullptr, 0) == GFX_OK)
            bits = static_cast<std::uint8_t*>(locked.bits);
    }
    ~LockedLevel()
    {
        if (bits)
            texture->unlockRect(0);
    }
    LockedLevel(const LockedLevel&) = delete;
    LockedLevel& operator=(const LockedLevel&) = delete;
    // Rows are pitch bytes apart, which may be more than the width.
    std::uint8_t* row(int y) const { return bits + std::ptrdiff_t(y) * locked.pitch; }

    GfxTexture* texture;
    GfxLockedRect locked{};
    std::uint8_t* bits = nullptr;
};

} // namespace

// The word count rounds up: 128 texels take 4 words, 33 take 2. It is computed from size_, which
// must therefore stay declared before words_.
ShadowRasterizer::ShadowRasterizer(int size)
    : size_(std::max(size, 0)), words_((size_ + 31) / 32)
{
    mask_.assign(std::size_t(words_) * std::size_t(size_), 0);
    coverage_.assign(std::size_t(size_) * std::size_t(size_), 0);
    buildTexelTables(DARKNESS);
}

ShadowRasterizer::~ShadowRasterizer() = default;

void ShadowRasterizer::buildTexelTables(int darkness)
{
    const int covered = 255 - darkness;
    for (int nibble = 0; nibble < 16; ++nibble) {
        // Bit 0 stands for the first texel of the four: with darkness 64, nibble 5 becomes 191,
        // 255, 191, 255.
        for (int bit = 0; bit < 4; ++bit)
            expansion_[nibble][bit] = std::uint8_t((nibble >> bit) & 1 ? covered : 255);
    }
    // The fractions are single-precision constants, as the tables were always made.
    for (int n = 0; n < 10; ++n)
        fallOff10_[n] = std::uint8_t(255 - int(float(darkness * n) * 0.1f));
    // The index is the number of covered texels under the box, here 0 to 25. A full box gives 255
    // - int(61.5) = 194, a little lighter than the 191 of a plain covered texel.
    for (int n = 0; n < 26; ++n)
        fallOff26_[n] = std::uint8_t(255 - int(float(darkness * n) * 0.0384615f));
}

bool ShadowRasterizer::maskBit(int x, int y) const
{
    if (x < 0 || y < 0 || x >= size_ || y >= size_)
        return false;
    // Texel 37 is bit 5 of word 1.
    return (mask_[std::size_t(y) * std::size_t(words_) + std::size_t(x >> 5)] >> (x & 31)) & 1u;
}

void ShadowRasterizer::clearMask() { std::fill(mask_.begin(), mask_.end(), 0u); }

// Both ends are inclusive, and bits are only ever added, so overlapping triangles merge.
void ShadowRasterizer::fillSpan(int y, int x0, int x1)
{
    x0 = std::max(x0, 0);
    x1 = std::min(x1, size_ - 1);
    if (y < 0 || y >= size_ || x0 > x1)
        return;
    std::uint32_t* row = mask_.data() + std::size_t(y) * std::size_t(words_);
    const int first = x0 >> 5, last = x1 >> 5;
    // Within one word both limits apply at once: x 4 to 9 sets 0x3F0.
    if (first == last) {
        row[first] |= SPAN_START[std::size_t(x0 & 31)] & SPAN_END[std::size_t(x1 & 31)];
        return;
    }
    row[first] |= SPAN_START[std::size_t(x0 & 31)];
    for (int w = first + 1; w < last; ++w)
        row[w] = ALL_BITS;
    row[last] |= SPAN_END[std::size_t(x1 & 31)];
}

void ShadowRasterizer::rasterizeTriangle(ShadowPoint a, ShadowPoint b, ShadowPoint c)
{
    // Must come before the sort, which loses the winding. With y downwards, (0, 0), (10, 0), (10,
    // 10) is kept and its reverse dropped. A triangle without area passes, so a face seen edge-on
    // still leaves a line.
    if ((std::int64_t(a.x) - b.x) * (std::int64_t(c.y) - b.y) > (std::int64_t(a.y) - b.y) * (std::int64_t(c.x) - b.x))
        return;
    // Top to bottom; a horizontal edge adds only its end points to its row.
    if (b.y < a.y)
        std::swap(a, b);
    if (c.y < a.y)
        std::swap(a, c);
    if (c.y < b.y)
        std::swap(b, c);
    // All three points share a row here, and edgeX could not divide by the zero height.
    if (a.y == c.y) {
        fillSpan(a.y, std::min({a.x, b.x, c.x}), std::max({a.x, b.x, c.x}));
        return;
    }
    const int top = std::max(a.y, 0), bottom = std::min(c.y, size_ - 1);
    for (int y = top; y <= bottom; ++y) {
        // The edge from a to c crosses every row, and the other side changes edges at b. Row b.y
        // uses b itself, so a horizontal edge never reaches edgeX.
        const int longEdge = edgeX(a, c, y);
        int shortEdge = b.x;
        if (y < b.y)
            shortEdge = edgeX(a, b, y);
        else if (y > b.y)
            shortEdge = edgeX(b, c, y);
        fillSpan(y, std::min(longEdge, shortEdge), std::max(longEdge, shortEdge));
    }
}

void ShadowRasterizer::rasterizeMesh(const Mesh* mesh, const Matrix& matrix, bool twoSided)
{
    // Below three texels the inner square is empty.
    if (!mesh || !mesh->meshPointer() || size_ < 3)
        return;
    const XMesh& x = *mesh->meshPointer();
    const auto vertices = x.vertices();
    const auto indices = x.indices();
    const std::size_t faces = std::min(std::size_t(x.faceCount()), indices.size() / 3);
    for (std::size_t f = 0; f < faces; ++f) {
        ShadowPoint p[3];
        bool valid = true;
        for (int k = 0; k < 3; ++k) {
            const std::uint16_t index = indices[f * 3 + std::size_t(k)];
            // A face with an index past the vertices is skipped whole; the rest still count.
            if (index >= vertices.size()) {
                valid = false;
                break;
            }
            const MeshVertex& v = vertices[index];
            const Vector3 t = vector3TransformCoord(Vector3(v.x, v.y, v.z), matrix);
            p[k] = ShadowPoint{texelCoordinate(t.x, size_), texelCoordinate(t.y, size_)};
        }
        if (!valid)
            continue;
        rasterizeTriangle(p[0], p[1], p[2]);
        // Reversing the points flips the winding, so whichever way the face turns, one of the two
        // calls fills it.
        if (twoSided)
            rasterizeTriangle(p[2], p[1], p[0]);
    }
}

// Unpacks to 0 or 1 per byte so that texels can be summed, and does the mirroring, so the blur
// needs none.
void ShadowRasterizer::fillCoverage()
{
    for (int y = 0; y < size_; ++y) {
        std::uint8_t* row = coverage_.data() + std::size_t(y) * std::size_t(size_);
        for (int x = 0; x < size_; ++x)
            row[size_ - 1 - x] = maskBit(x, y) ? 1 : 0;
    }
}

// The fall-off table needs an entry for each sum from 0 to (2 * radius + 1) squared.
void ShadowRasterizer::fillBlurred(GfxTexture* texture, int radius, const std::uint8_t* fallOff)
{
    LockedLevel level(texture, size_);
    if (!level.bits)
        return;
    fillCoverage();
    // Box sums in two passes: across each row, then down each column.
    const std::size_t n = std::size_t(size_);
    // Splitting the box saves reads: radius 2 takes 5 + 5 per texel instead of 25. A row sum is at
    // most 5 and fits a byte.
    std::vector<std::uint8_t> across(n * n, 0);
    for (int y = 0; y < size_; ++y) {
        const std::uint8_t* c = coverage_.data() + std::size_t(y) * n;
        std::uint8_t* out = across.data() + std::size_t(y) * n;
        for (int x = radius; x < size_ - radius; ++x) {
            int sum = 0;
            for (int k = -radius; k <= radius; ++k)
                sum += c[x + k];
            out[x] = std::uint8_t(sum);
        }
    }
    for (int y = 0; y < size_; ++y) {
        std::uint8_t* row = level.row(y);
        for (int x = 0; x < size_; ++x) {
            // Besides making the white border, this keeps y + k and the row sums inside the
            // arrays.
            if (x < radius || y < radius || x >= size_ - radius || y >= size_ - radius) {
                row[x] = 255;
                continue;
            }
            int sum = 0;
            for (int k = -radius; k <= radius; ++k)
                sum += across[std::size_t(y + k) * n + std::size_t(x)];
            row[x] = fallOff[sum];
        }
    }
}

void ShadowRasterizer::fillTextureLevel0(GfxTexture* texture) { fillBlurred(texture, 2, fallOff26_); }

void ShadowRasterizer::fillTextureLevel1(GfxTexture* texture) { fillBlurred(texture, 1, fallOff10_); }

// Reads the mask directly, without the coverage bytes the blurred fills need.
void ShadowRasterizer::fillTextureLevelN(GfxTexture* texture)
{
    LockedLevel level(texture, size_);
    if (!level.bits)
        return;
    for (int y = 0; y < size_; ++y) {
        std::uint8_t* row = level.row(y);
        const std::uint32_t* words = mask_.data() + std::size_t(y) * std::size_t(words_);
        int x = 0;
        // Four texels a nibble, each row mirrored.
        for (; x + 4 <= size_; x += 4) {
            // x is a multiple of 4, so a nibble never straddles two words: x = 36 reads word 1
            // from bit 4.
            const std::uint8_t* texels = expansion_[(words[x >> 5] >> (x & 31)) & 0xFu];
            for (int b = 0; b < 4; ++b)
                row[size_ - 1 - x - b] = texels[b];
        }
        // Takes the texels left over when the size is no multiple of 4, using bit 0 of entry 0 or
        // 1.
        for (; x < size_; ++x)
            row[size_ - 1 - x] = expansion_[maskBit(x, y) ? 1 : 0][0];
        // Points passed straight to rasterizeTriangle aren't clamped and can cover the edge, so
        // the border is forced to white.
        row[0] = 255;
        row[size_ - 1] = 255;
    }
    std::memset(level.row(0), 255, std::size_t(size_));
    std::memset(level.row(size_ - 1), 255, std::size_t(size_));
}

} // namespace vx
