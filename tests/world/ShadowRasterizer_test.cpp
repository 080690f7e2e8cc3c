// The shadow mask: spans of integer triangles against a point-in-triangle
// oracle, the winding rule, clamping into the inner square, and the mask
// made into the texels of each level on a real device.
#include "support/SharedGraphics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "host/math/Math.h"
#include "host/random/Random.h"
#include "platform/Mesh.h"
#include "widgets/UiTexture.h"
#include "world/ShadowRasterizer.h"
#include "world/ShadowTextureSet.h"

namespace vx {
namespace {

using test::SharedGraphics;

// Twice the signed area of the triangle a, b, (x, y): zero on the line through a and b, with
// opposite signs on its two sides. From (0, 0) to (4, 0), the point (0, 2) gives 4 * 2 - 0 = 8.
// The operands are widened to 64 bits before the multiplication, so the products are not formed in
// int.
std::int64_t edgeSide(ShadowPoint a, ShadowPoint b, int x, int y)
{
    return (std::int64_t(b.x) - a.x) * (std::int64_t(y) - a.y) - (std::int64_t(b.y) - a.y) * (std::int64_t(x) - a.x);
}

// The winding rule as the rasterizer is expected to apply it. The comparison is strict, so a
// triangle with no area is accepted and can draw a line or a single texel. (4,4), (6,4), (6,6)
// compares -4 > 0 and is accepted; (4,4), (4,20), (20,20) compares 0 > -256 and is rejected.
bool accepted(ShadowPoint a, ShadowPoint b, ShadowPoint c)
{
    return !((std::int64_t(a.x) - b.x) * (std::int64_t(c.y) - b.y) > (std::int64_t(a.y) - b.y) * (std::int64_t(c.x) - b.x));
}

// Closed point-in-triangle test of either winding; the box keeps a
// degenerate triangle to its segment rather than its whole line.
bool inside(ShadowPoint a, ShadowPoint b, ShadowPoint c, int x, int y)
{
    if (x < std::min({a.x, b.x, c.x}) || x > std::max({a.x, b.x, c.x}) || y < std::min({a.y, b.y, c.y}) ||
        y > std::max({a.y, b.y, c.y}))
        return false;
    // The three signs must agree, whichever sign it is, so the answer does not depend on the
    // winding. Zero fits both groups, which puts edges and corners inside.
    const std::int64_t e0 = edgeSide(a, b, x, y), e1 = edgeSide(b, c, x, y), e2 = edgeSide(c, a, x, y);
    return (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
}

// The exact extent of the triangle on row y; false when the row misses it.
bool rowExtent(ShadowPoint a, ShadowPoint b, ShadowPoint c, int y, double& lo, double& hi)
{
    // The range starts inverted. If no edge touches the row it stays inverted, and the final
    // comparison reports a miss.
    lo = 1e30, hi = -1e30;
    const ShadowPoint p[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
        const ShadowPoint s = p[k], e = p[(k + 1) % 3];
        if (y < std::min(s.y, e.y) || y > std::max(s.y, e.y))
            continue;
        // A level edge would divide by zero in the interpolation below, so both of its ends enter
        // the range directly.
        if (s.y == e.y) {
            lo = std::min({lo, double(s.x), double(e.x)});
            hi = std::max({hi, double(s.x), double(e.x)});
            continue;
        }
        // Where the edge crosses the row, kept as a fraction: from (0, 0) to (10, 4), row 1 gives
        // 0 + 1 * 10 / 4 = 2.5.
        const double x = s.x + double(y - s.y) * (e.x - s.x) / double(e.y - s.y);
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    return lo <= hi;
}

TEST(ShadowRasterizer, RandomTrianglesCoverEveryInnerTexelAndStayWithinATexelOfTheEdges)
{
    // The fixed seed makes a failing trial number reproducible.
    RandomGenerator random(20261219);
    // The sizes cover a row shorter than one 32-bit word (16), a whole number of words (64), and
    // rows whose last word is partly used (40 takes 2 words, 100 takes 4).
    for (const int size : {16, 40, 64, 100}) {
        ShadowRasterizer r(size);
        ASSERT_EQ(r.wordsPerRow(), (size + 31) / 32);
        int drawn = 0;
        for (int trial = 0; trial < 400; ++trial) {
            // A few points outside the mask too: rows and columns off it are skipped.
            const auto coordinate = [&] { return random.next() % (size + 8) - 4; };
            // Braced initialisers are evaluated left to right, so the draws go to a.x, a.y, b.x
            // and so on in a fixed order, and the seed gives the same triangles with any compiler.
            const ShadowPoint a{coordinate(), coordinate()}, b{coordinate(), coordinate()},
                c{coordinate(), coordinate()};
            // Triangles add to the mask, so bits of the previous trial would otherwise count
            // against this one.
            r.clearMask();
            r.rasterizeTriangle(a, b, c);
            const bool front = accepted(a, b, c);
            drawn += front;
            for (int y = 0; y < size; ++y) {
                double lo = 0, hi = 0;
                const bool onRow = rowExtent(a, b, c, y, lo, hi);
                for (int x = 0; x < size; ++x) {
                    const bool bit = r.maskBit(x, y);
                    if (!front) {
                        ASSERT_FALSE(bit) << "rejected winding drew " << x << "," << y;
                        continue;
                    }
                    // The two checks are deliberately uneven: a texel inside the exact triangle
                    // has to be set, while a set texel may lie outside it by less than one column.
                    // With lo = 2.5, column 2 passes and column 1 fails.
                    if (inside(a, b, c, x, y)) {
                        ASSERT_TRUE(bit) << "size " << size << " trial " << trial << " missed " << x << "," << y;
                    }
                    if (bit) {
                        ASSERT_TRUE(onRow) << x << "," << y;
                        ASSERT_GT(x, lo - 1.0) << "trial " << trial << " row " << y;
                        ASSERT_LT(x, hi + 1.0) << "trial " << trial << " row " << y;
                    }
                }
            }
        }
        // Guards against an empty success: without enough accepted triangles the coverage checks
        // above would hardly run.
        EXPECT_GT(drawn, 100) << "both windings come up";
    }
}

// A square of the mask covered from (x0, y0) to (x1, y1) inclusive, as two triangles.
void coverSquare(ShadowRasterizer& r, int x0, int y0, int x1, int y1)
{
    // Both halves are listed in the accepted winding and share the diagonal from (x0, y0) to (x1,
    // y1). Swapping two corners of either one would leave that half undrawn.
    r.rasterizeTriangle({x0, y0}, {x1, y0}, {x1, y1});
    r.rasterizeTriangle({x0, y0}, {x1, y1}, {x0, y1});
}

// One row of the table below: what to draw into a fresh mask, which writer turns it into texels,
// and the texels that should come out darker than white.
struct TexelCase {
    const char* name;
    int size;
    int level; // which writer: 0, 1, or 2 for the plain one
    std::function<void(ShadowRasterizer&)> draw;
    // Texels other than 255 as (x, y, value); every other texel is 255.
    std::vector<std::array<int, 3>> dark;
};

// Lists a rectangle of texels sharing one value, both corners included, in the form the dark list
// takes.
std::vector<std::array<int, 3>> block(int x0, int y0, int x1, int y1, int value)
{
    std::vector<std::array<int, 3>> out;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            out.push_back({x, y, value});
    return out;
}

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the raw
// bytes of the struct. It has to stay in the namespace of TexelCase.
void PrintTo(const TexelCase& c, std::ostream* out) { *out << c.name; }

class ShadowTexels : public ::testing::TestWithParam<TexelCase> {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the body can use the
        // device pointer without checking it.
        ASSERT_TRUE(SharedGraphics::instance().open(64, 64));
        graphics = SharedGraphics::instance().graphics.get();
    }
    // Borrowed from the shared graphics object, which keeps ownership.
    GraphicsDevice* graphics = nullptr;
};

TEST_P(ShadowTexels, MaskBecomesTheLevelsTexels)
{
    const TexelCase& c = GetParam();
    GfxTexture* texture = nullptr;
    // The texture has a single level of the case's size. The level field therefore picks the
    // filter, not the destination: each writer fills level 0 here.
    ASSERT_EQ(graphics->device()->createTexture(std::uint32_t(c.size), std::uint32_t(c.size), 1, 0, FMT_L8,
                                                POOL_MANAGED, &texture),
              GFX_OK);
    UiTexture owned(texture, graphics->device());
    ShadowRasterizer r(c.size);
    c.draw(r);
    if (c.level == 0)
        r.fillTextureLevel0(texture);
    else if (c.level == 1)
        r.fillTextureLevel1(texture);
    else
        r.fillTextureLevelN(texture);

    // White is the default, and the dark list overwrites single entries, so a texel darkened by
    // mistake outside the list is caught too.
    std::vector<int> expected(std::size_t(c.size * c.size), 255);
    for (const auto& [x, y, value] : c.dark)
        expected[std::size_t(y * c.size + x)] = value;
    GfxLockedRect locked;
    ASSERT_EQ(texture->lockRect(0, locked, nullptr, LOCK_READONLY), GFX_OK);
    int wrong = 0;
    for (int y = 0; y < c.size; ++y) {
        // Rows are stepped by the pitch, in bytes, because a locked row may be longer than the
        // texels it holds.
        const auto* row = static_cast<const std::uint8_t*>(locked.bits) + y * locked.pitch;
        for (int x = 0; x < c.size; ++x) {
            // The counter moves on every mismatch, but just the first eight are reported in
            // detail. These failures are not fatal, so the loop always reaches the unlock.
            if (int(row[x]) != expected[std::size_t(y * c.size + x)] && wrong++ < 8)
                ADD_FAILURE() << "texel " << x << "," << y << " is " << int(row[x]) << " not "
                              << expected[std::size_t(y * c.size + x)];
        }
    }
    texture->unlockRect(0);
    EXPECT_EQ(wrong, 0);
}

// Texture column = size - 1 - mask column. A full 32 mask at level 0 keeps a white border two
// texels wide (2 to 29 are dark); the other writers keep one texel (1 to 14 of 16). A point in
// column 0 lands on texel 31, its five-wide fall-off starts at 29, and the border hides the rest.
// Columns 30 to 33 of a 64 mask mirror onto themselves, since 63 - 30 = 33, and lie in two words,
// 30 and 31 in the first.
INSTANTIATE_TEST_SUITE_P(
    Levels, ShadowTexels,
    ::testing::Values(
        TexelCase{"emptyMaskStaysWhite", 32, 0, [](ShadowRasterizer&) {}, {}},
        TexelCase{"fullFiveByFiveAtLevel0", 32, 0, [](ShadowRasterizer& r) { coverSquare(r, 0, 0, 31, 31); },
                  block(2, 2, 29, 29, 194)},
        TexelCase{"fullThreeByThreeAtLevel1", 16, 1, [](ShadowRasterizer& r) { coverSquare(r, 0, 0, 15, 15); },
                  block(1, 1, 14, 14, 198)},
        TexelCase{"fullPlainLevel", 16, 2, [](ShadowRasterizer& r) { coverSquare(r, 0, 0, 15, 15); },
                  block(1, 1, 14, 14, 191)},
        // Column 0 of the mask is column size - 1 of the texture: its fall-off
        // reaches the texels two and one columns in from that side.
        TexelCase{"columnZeroMirroredAtLevel0", 32, 0, [](ShadowRasterizer& r) { r.rasterizeTriangle({0, 10}, {0, 10}, {0, 10}); },
                  block(29, 8, 29, 12, 253)},
        TexelCase{"columnZeroMirroredAtLevel1", 16, 1, [](ShadowRasterizer& r) { r.rasterizeTriangle({0, 7}, {0, 7}, {0, 7}); },
                  block(14, 6, 14, 8, 249)},
        TexelCase{"columnOneMirroredAtThePlainLevel", 32, 2, [](ShadowRasterizer& r) { r.rasterizeTriangle({1, 5}, {1, 5}, {1, 5}); },
                  {{30, 5, 191}}},
        // A span across the word boundary of a 64 mask.
        TexelCase{"spanAcrossWords", 64, 2, [](ShadowRasterizer& r) { r.rasterizeTriangle({30, 9}, {33, 9}, {30, 9}); },
                  block(30, 9, 33, 9, 191)},
        TexelCase{"rejectedWindingLeavesItWhite", 32, 2,
                  [](ShadowRasterizer& r) { r.rasterizeTriangle({4, 4}, {4, 20}, {20, 20}); }, {}},
        TexelCase{"smallTriangleMirrored", 32, 2,
                  [](ShadowRasterizer& r) { r.rasterizeTriangle({4, 4}, {6, 4}, {6, 6}); },
                  {{27, 4, 191}, {26, 4, 191}, {25, 4, 191}, {26, 5, 191}, {25, 5, 191}, {25, 6, 191}}}),
    [](const auto& info) { return info.param.name; });

TEST(ShadowRasterizer, MeshFacesAreClampedIntoTheInnerSquareAndTwoSidedTakesBothWindings)
{
    ASSERT_TRUE(SharedGraphics::instance().open(64, 64));
    Renderer* renderer = SharedGraphics::instance().renderer.get();
    // One face far beyond the mask on every side, one small face of the rejected winding.
    const MeshVertex v[6] = {{-100, -100, 0, 0, 0, -1, 0, 0}, {500, -100, 0, 0, 0, -1, 0, 0},
                             {500, 500, 0, 0, 0, -1, 0, 0},   {4, 4, 0, 0, 0, -1, 0, 0},
                             {4, 8, 0, 0, 0, -1, 0, 0},       {8, 8, 0, 0, 0, -1, 0, 0}};
    const std::uint16_t idx[6] = {0, 1, 2, 3, 4, 5};
    MeshMaterial material;
    std::unique_ptr<Mesh> mesh;
    ASSERT_EQ(createMeshFromArrays(mesh, renderer, v, idx, 6, 6, &material, 1), 0);

    ShadowRasterizer r(32);
    // One-sided, so the second face, (4,4), (4,8), (8,8), is dropped by the winding rule.
    r.rasterizeMesh(mesh.get(), Matrix::identity(), false);
    // The clamped face runs from (1, 1) to (30, 1) to (30, 30): still a span on every inner row.
    for (int y = 1; y <= 30; ++y) {
        // Row y of the clamped face spans columns y to 30, so these two probes are the ends of the
        // span, and columns 0 and 31 are the border beside it.
        EXPECT_TRUE(r.maskBit(30, y)) << y;
        EXPECT_TRUE(r.maskBit(y, y)) << y;
        EXPECT_FALSE(r.maskBit(31, y)) << y;
        EXPECT_FALSE(r.maskBit(0, y)) << y;
    }
    for (int x = 0; x < 32; ++x) {
        EXPECT_FALSE(r.maskBit(x, 0)) << x;
        EXPECT_FALSE(r.maskBit(x, 31)) << x;
    }
    // The large face starts at column 7 on row 7. Column 5 is more than one texel away from it, so
    // this bit can come from the small face alone.
    EXPECT_FALSE(r.maskBit(5, 7)) << "the other winding is left out one-sided";

    r.clearMask();
    // Clearing is checked on whole words, which includes any bits beyond the last column.
    EXPECT_TRUE(std::all_of(r.mask().begin(), r.mask().end(), [](std::uint32_t w) { return w == 0; }));
    r.rasterizeMesh(mesh.get(), Matrix::identity(), true);
    EXPECT_TRUE(r.maskBit(5, 7)) << "two-sided takes it reversed";
    // The matrix moves the faces: 10 rows down the small face covers row 17.
    r.clearMask();
    // The small face becomes (4,14), (4,18), (8,18), covering columns 4 to 7 on row 17. The probe
    // (5, 17) is again left of the large face's diagonal, so it tests the small face.
    r.rasterizeMesh(mesh.get(), matrixTranslation(0, 10, 0), true);
    EXPECT_FALSE(r.maskBit(5, 7));
    EXPECT_TRUE(r.maskBit(5, 17));
}

TEST(ShadowTextureSet, LevelsHalveFromTheSetSize)
{
    ASSERT_TRUE(SharedGraphics::instance().open(64, 64));
    GraphicsDevice* graphics = SharedGraphics::instance().graphics.get();
    for (const int size : {128, 256}) {
        std::unique_ptr<ShadowTextureSet> set(createShadowTextureSet(graphics, size));
        ASSERT_NE(set, nullptr) << size;
        for (int k = 0; k < ShadowTextureSet::LEVELS; ++k) {
            // A set of 128 has edges 128, 64, 32 and 16, with 4, 2, 1 and 1 mask words per row.
            const int edge = size >> k;
            EXPECT_EQ(set->levelSize(k), edge);
            ASSERT_NE(set->textures[std::size_t(k)], nullptr);
            EXPECT_EQ(set->textures[std::size_t(k)]->textureWidth(), edge);
            GfxSurfaceDesc desc;
            ASSERT_EQ(set->textures[std::size_t(k)]->texture()->getLevelDesc(0, desc), GFX_OK);
            EXPECT_EQ(desc.format, FMT_L8);
            // The levels are separate textures with one level each, not one texture with a mip
            // chain.
            EXPECT_EQ(set->textures[std::size_t(k)]->texture()->levelCount(), 1u);
            EXPECT_EQ(set->rasterizers[std::size_t(k)]->wordsPerRow(), (edge + 31) / 32);
        }
        // An index just past the last level answers 0 instead of reading beyond the arrays.
        EXPECT_EQ(set->levelSize(4), 0);
    }
    // Too small for four levels, or no device: no set.
    EXPECT_EQ(createShadowTextureSet(graphics, 4), nullptr);
    // Halving 4 gives 2, 1 and then 0 for the fourth level, which is why that size is refused. A
    // null device is refused by the same null result, so callers have one thing to check.
    EXPECT_EQ(createShadowTextureSet(nullptr, 128), nullptr);
}

} // namespace
} // namespace vx
