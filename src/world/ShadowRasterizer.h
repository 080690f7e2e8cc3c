#pragma once
// The bit mask of one shadow level: a caster's mesh, projected from the sun
// into texel coordinates, is filled into it triangle by triangle with integer
// spans a 32-bit word at a time; the mask then becomes the level's L8 texture
// (white lit, grey shadowed), blurred at the two largest levels.

#include <cstdint>
#include <vector>

#include "host/math/Matrix.h"

namespace vx {

class GfxTexture;
class Mesh;

struct ShadowPoint {
    int x = 0;
    int y = 0;
};

class ShadowRasterizer {
public:
    // A fully covered texel is 255 - DARKNESS.
    static constexpr int DARKNESS = 64;

    explicit ShadowRasterizer(int size);
    virtual ~ShadowRasterizer();
    ShadowRasterizer(const ShadowRasterizer&) = delete;
    ShadowRasterizer& operator=(const ShadowRasterizer&) = delete;

    int size() const { return size_; }
    // Words of one mask row; a row always has room for every texel.
    int wordsPerRow() const { return words_; }
    bool maskBit(int x, int y) const;
    const std::vector<std::uint32_t>& mask() const { return mask_; }

    void clearMask();
    // Every face under the matrix (into texel coordinates), its points rounded
    // and clamped to the inner square [1, size - 2]; two-sided also takes each
    // face in the reverse order.
    void rasterizeMesh(const Mesh* mesh, const Matrix& matrix, bool twoSided);
    // Nothing for the other winding; rows outside the mask are skipped.
    void rasterizeTriangle(ShadowPoint a, ShadowPoint b, ShadowPoint c);

    // The mask, each row mirrored, into level 0 of the texture: a 5 x 5
    // fall-off with a two-texel white border, a 3 x 3 one with a one-texel
    // border, or plain texels with a one-texel border. Nothing when the
    // texture is smaller than the mask or is no L8 texture.
    void fillTextureLevel0(GfxTexture* texture);
    void fillTextureLevel1(GfxTexture* texture);
    void fillTextureLevelN(GfxTexture* texture);

private:
    void buildTexelTables(int darkness);
    void fillSpan(int y, int x0, int x1);
    void fillCoverage();
    void fillBlurred(GfxTexture* texture, int radius, const std::uint8_t* fallOff);

    std::vector<std::uint32_t> mask_;
    int size_ = 0;
    int words_ = 0;
    std::vector<std::uint8_t> coverage_;
    std::uint8_t expansion_[16][4] = {};
    std::uint8_t fallOff10_[10] = {};
    std::uint8_t fallOff26_[26] = {};
};

} // namespace vx
