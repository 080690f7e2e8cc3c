/*
 * Converts texels between 0xAARRGGBB words and the packed formats, and keeps surfaces, textures
 * and buffers lockable by the CPU while GL holds what is drawn. An ordinary texture keeps a CPU
 * copy of its levels: a lock hands out that copy, refreshed from GL if GL's is newer, and a
 * writable unlock uploads it. A render target keeps no such copy, so a lock reads the pixels back
 * and a writable unlock sends the changes. Surfaces made by a texture share its reference count
 * and GL name. Resources share a GfxContext, whose alive flag decides whether GL may still be
 * called and whose stats they adjust as they come and go.
 */
#include "host/gfx/GfxDevice.h"
#include "host/gfx/GfxGl.h"

#include <algorithm>
#include <cstring>

namespace vx {

// ---- formats ----------------------------------------------------------------

int formatBytesPerPixel(GfxFormat format)
{
    // Zero doubles as the answer "not lockable": lockRect refuses a format that gets it, which
    // covers the depth formats.
    switch (format) {
    case FMT_A8R8G8B8:
    case FMT_X8R8G8B8:
        return 4;
    case FMT_R8G8B8:
        return 3;
    case FMT_R5G6B5:
    case FMT_X1R5G5B5:
    case FMT_A1R5G5B5:
    case FMT_A4R4G4B4:
    case FMT_A8L8:
    case FMT_V8U8:
        return 2;
    case FMT_L8:
        return 1;
    default:
        return 0;
    }
}

bool formatIsDepth(GfxFormat format) { return format == FMT_D16 || format == FMT_D24S8; }

bool glPixelFormat(GfxFormat format, GlPixelFormat& out)
{
    // The internal format is GL's own storage, while format and type describe the bytes in our
    // memory, so the same pair serves for upload and read-back. On false, out is left as it was.
    switch (format) {
    case FMT_A8R8G8B8: out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE}; return true;
    // The X formats get GL formats without alpha, so sampled alpha reads 1.
    case FMT_X8R8G8B8: out = {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE}; return true;
    case FMT_R8G8B8: out = {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE}; return true;
    // With GL_RGB and a plain packed type the first component, red, takes the top bits. The 1555
    // and 4444 formats reach the same kind of layout the other way round: BGRA with a _REV type
    // puts blue lowest and alpha highest.
    case FMT_R5G6B5: out = {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}; return true;
    case FMT_X1R5G5B5: out = {GL_RGB8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV}; return true;
    case FMT_A1R5G5B5: out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV}; return true;
    case FMT_A4R4G4B4: out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV}; return true;
    case FMT_L8: out = {GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE}; return true;
    case FMT_A8L8: out = {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE}; return true;
    // A signed normalised format, so that a stored byte of 0 samples as 0 and negative offsets
    // survive.
    case FMT_V8U8: out = {GL_RG8_SNORM, GL_RG, GL_BYTE}; return true;
    default: return false;
    }
}

namespace {

// The top bits are repeated in the freed low bits so that the range stays full: 31 becomes 248 | 7
// = 255 and 0 stays 0. A plain shift would leave white at 248.
inline uint32_t expand5(uint32_t v) { return (v << 3) | (v >> 2); }
inline uint32_t expand6(uint32_t v) { return (v << 2) | (v >> 4); }
inline uint32_t expand4(uint32_t v) { return (v << 4) | v; }

} // namespace

// Packs count words into consecutive texels with no row padding. Out must have room for count
// times formatBytesPerPixel bytes; a format not handled here writes nothing. Narrow channels are
// truncated: 0xFF8040 in R5G6B5 gives 31, 32 and 8, the word 0xFC08, and unpackPixels turns that
// into 0xFF8242.
void packPixels(const uint32_t* argb, uint32_t count, GfxFormat format, uint8_t* out)
{
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t c = argb[i];
        const uint32_t a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        uint32_t w = 0;
        switch (format) {
        case FMT_A8R8G8B8:
        case FMT_X8R8G8B8:
            out[0] = uint8_t(b), out[1] = uint8_t(g), out[2] = uint8_t(r), out[3] = uint8_t(a);
            out += 4;
            continue;
        case FMT_R8G8B8:
            out[0] = uint8_t(b), out[1] = uint8_t(g), out[2] = uint8_t(r);
            out += 3;
            continue;
        // The weights add up to 256, so the shift by 8 brings the sum back to a byte, and 128
        // rounds it. White stays 255; pure red gives (255 * 54 + 128) >> 8 = 54.
        case FMT_L8:
            *out++ = uint8_t((r * 54 + g * 183 + b * 19 + 128) >> 8);
            continue;
        case FMT_R5G6B5: w = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3; break;
        case FMT_X1R5G5B5: w = (r >> 3) << 10 | (g >> 3) << 5 | b >> 3; break;
        case FMT_A1R5G5B5: w = (a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3; break;
        case FMT_A4R4G4B4: w = (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4; break;
        case FMT_A8L8: w = a << 8 | ((r * 54 + g * 183 + b * 19 + 128) >> 8); break;
        // Signed offsets from a colour image: red is u, green is v, 128 is zero.
        case FMT_V8U8: w = ((g - 128) & 0xFF) << 8 | ((r - 128) & 0xFF); break;
        default: return;
        }
        // The 16-bit cases meet here and store the low byte first, whatever the byte order of the
        // machine. The byte-wise formats have already moved out and continued.
        out[0] = uint8_t(w), out[1] = uint8_t(w >> 8);
        out += 2;
    }
}

// The inverse of packPixels, as far as the bits kept allow. Formats without alpha come back
// opaque, with 0xFF in the top byte, and an unhandled format leaves argb untouched.
void unpackPixels(const uint8_t* in, uint32_t count, GfxFormat format, uint32_t* argb)
{
    // The word only for 16-bit formats: an L8 row's last texel has no second byte.
    const bool wordTexels = formatBytesPerPixel(format) == 2;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t a = 0xFF, r = 0, g = 0, b = 0;
        const uint32_t w = wordTexels ? uint32_t(in[0]) | uint32_t(in[1]) << 8 : 0;
        switch (format) {
        case FMT_A8R8G8B8:
        case FMT_X8R8G8B8:
            b = in[0], g = in[1], r = in[2], a = format == FMT_A8R8G8B8 ? in[3] : 0xFF;
            in += 4;
            break;
        case FMT_R8G8B8:
            b = in[0], g = in[1], r = in[2];
            in += 3;
            break;
        case FMT_L8:
            r = g = b = in[0];
            in += 1;
            break;
        case FMT_R5G6B5: r = expand5(w >> 11), g = expand6((w >> 5) & 63), b = expand5(w & 31), in += 2; break;
        case FMT_X1R5G5B5:
        case FMT_A1R5G5B5:
            r = expand5((w >> 10) & 31), g = expand5((w >> 5) & 31), b = expand5(w & 31);
            // One bit of alpha can only mean clear or opaque, so it widens to 0 or 0xFF; the X
            // format ignores the bit.
            a = format == FMT_A1R5G5B5 ? ((w >> 15) ? 0xFF : 0) : 0xFF;
            in += 2;
            break;
        case FMT_A4R4G4B4:
            a = expand4(w >> 12), r = expand4((w >> 8) & 15), g = expand4((w >> 4) & 15), b = expand4(w & 15);
            in += 2;
            break;
        case FMT_A8L8: r = g = b = w & 0xFF, a = w >> 8, in += 2; break;
        // Adding 128 modulo 256 undoes the bias of packPixels: the byte 0x80, which is -128,
        // becomes 0, a zero offset becomes 128 and 127 becomes 255. Blue was not stored and reads
        // 0.
        case FMT_V8U8: r = ((w & 0xFF) + 128) & 0xFF, g = ((w >> 8) + 128) & 0xFF, b = 0, in += 2; break;
        default: return;
        }
        argb[i] = a << 24 | r << 16 | g << 8 | b;
    }
}

// Adds up the bytes of one vertex from its format flags. Position, normal, diffuse and one texture
// set give 12 + 12 + 4 + 8 = 36. A position type other than the two below adds nothing.
uint32_t fvfVertexSize(uint32_t fvf)
{
    uint32_t size = 0;
    switch (fvf & FVF_POSITION_MASK) {
    case FVF_XYZ: size = 12; break;
    case FVF_XYZRHW: size = 16; break;
    default: break;
    }
    if (fvf & FVF_NORMAL)
        size += 12;
    if (fvf & FVF_PSIZE)
        size += 4;
    if (fvf & FVF_DIFFUSE)
        size += 4;
    if (fvf & FVF_SPECULAR)
        size += 4;
    // A texture coordinate set counts as 8 bytes, two floats; the number of sets is a field inside
    // the flags, not a flag per set.
    size += 8 * ((fvf & FVF_TEXCOUNT_MASK) >> FVF_TEXCOUNT_SHIFT);
    return size;
}

// ---- reference counting -----------------------------------------------------

uint32_t GfxResource::addRef()
{
    // A surface inside a texture has no life of its own, so its references are counted on the
    // texture. Holding one level therefore keeps the whole texture.
    if (container_)
        return container_->addRef();
    return ++refs_;
}

uint32_t GfxResource::release()
{
    if (container_)
        return container_->release();
    // The count is kept in a local because refs_ is gone once the object has deleted itself. After
    // a return of 0 the caller must not touch the pointer again, nor those of the texture's
    // surfaces.
    const uint32_t left = --refs_;
    if (left == 0)
        delete this;
    return left;
}

uint32_t GfxResource::referenceCount() const { return container_ ? container_->referenceCount() : refs_; }

// ---- surfaces ---------------------------------------------------------------

GfxSurface::GfxSurface(std::shared_ptr<GfxContext> context, Kind kind, const GfxSurfaceDesc& desc)
    : context_(std::move(context)), kind_(kind), desc_(desc)
{
}

GfxSurface::~GfxSurface()
{
    // The statistics are corrected even when the device has gone, but GL names are deleted only
    // while the context is alive. A texture's level does not own the name it carries; the texture
    // deletes that.
    if (context_ && ownsGlObject_)
        context_->stats.textureGlBytes -= uint64_t(desc_.width) * desc_.height * 4;
    if (context_ && context_->alive && ownsGlObject_) {
        if (glTexture_)
            glDeleteTextures(1, &glTexture_);
        if (glRenderbuffer_)
            glDeleteRenderbuffers(1, &glRenderbuffer_);
    }
}

GfxResult GfxSurface::getDesc(GfxSurfaceDesc& desc) const
{
    desc = desc_;
    return GFX_OK;
}

// Gives the caller a pointer to the texel at the rectangle's top left corner, and the pitch of a
// full row. One lock at a time per surface: a second one fails until unlockRect. The pointer goes
// into memory_ or the texture's copy, depending on the kind.
GfxResult GfxSurface::lockRect(GfxLockedRect& locked, const GfxRect* rect, uint32_t flags)
{
    const int bpp = formatBytesPerPixel(desc_.format);
    if (locked_ || bpp == 0 || kind_ == Kind::Depth)
        return GFXERR_INVALIDCALL;
    GfxRect r{0, 0, int32_t(desc_.width), int32_t(desc_.height)};
    if (rect) {
        // Right and bottom are exclusive, so they may equal the surface's size. Empty and inverted
        // rectangles are refused.
        if (rect->left < 0 || rect->top < 0 || rect->right > r.right || rect->bottom > r.bottom ||
            rect->left >= rect->right || rect->top >= rect->bottom)
            return GFXERR_INVALIDCALL;
        r = *rect;
    }
    uint8_t* base = nullptr;
    int32_t pitch = int32_t(desc_.width) * bpp;
    switch (kind_) {
    case Kind::Memory:
        base = memory_.data();
        break;
    case Kind::TextureLevel:
        // Must come before the caller sees the bits: otherwise it would edit an old copy, and
        // unlockRect would upload that over what GL has drawn.
        owner_->fetchIfGlNewer(face_, level_);
        base = owner_->levelBits(face_, level_);
        pitch = int32_t(owner_->levelPitch(level_));
        break;
    case Kind::ColourTarget: {
        if (!context_->alive)
            return GFXERR_DEVICELOST;
        // Rows come back in memory order, which is already top row first;
        // 0xAARRGGBB words are the 32-bit formats' own layout.
        const size_t pixels = size_t(desc_.width) * desc_.height;
        // Scratch space for formats that need packing after the read. Four-byte formats are read
        // straight into memory_, and this stays empty.
        std::vector<uint32_t> argb(bpp == 4 ? 0 : pixels);
        memory_.resize(pixels * size_t(bpp));
        GLint previous = 0;
        // The read framebuffer in use is put back below, so a lock in the middle of a frame leaves
        // the drawing state as it found it.
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, context_->utilityFramebuffer);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, glTarget_, glTexture_, GLint(level_));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, GLsizei(desc_.width), GLsizei(desc_.height), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     bpp == 4 ? static_cast<void*>(memory_.data()) : argb.data());
        ++context_->stats.readBacks;
        context_->stats.readBackPixels += pixels;
        // Detached again because GL keeps a deleted texture's storage while a framebuffer that is
        // not bound still refers to it.
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
        if (bpp != 4)
            packPixels(argb.data(), uint32_t(pixels), desc_.format, memory_.data());
        // What GL holds now, kept so that sendChangedPixels can tell which pixels the caller
        // altered. A read-only lock sends nothing back and is spared the copy.
        if (!(flags & LOCK_READONLY))
            fetched_ = memory_;
        base = memory_.data();
        break;
    }
    case Kind::Depth:
        return GFXERR_INVALIDCALL;
    }
    locked.pitch = pitch;
    // Even with a rectangle the pitch is that of the whole surface. In a 16-bit surface 256 wide,
    // left 10 and top 4 give 4 * 512 + 10 * 2 = 2068 bytes past the base.
    locked.bits = base + size_t(r.top) * size_t(pitch) + size_t(r.left) * size_t(bpp);
    locked_ = true;
    lockReadOnly_ = (flags & LOCK_READONLY) != 0;
    return GFX_OK;
}

GfxResult GfxSurface::unlockRect()
{
    if (!locked_)
        return GFXERR_INVALIDCALL;
    locked_ = false;
    // A read-only lock ends here, so whatever the caller wrote into the bits does not reach GL.
    if (lockReadOnly_)
        return GFX_OK;
    if (kind_ == Kind::TextureLevel) {
        owner_->upload(face_, level_);
    } else if (kind_ == Kind::ColourTarget && context_->alive) {
        sendChangedPixels();
    }
    return GFX_OK;
}

void GfxSurface::sendChangedPixels()
{
    // A page that drew a frame of lines on the back buffer changed a few rows
    // and columns of it: the rest is what GL holds already. Rows that changed
    // in the same columns go back as one rectangle. A 16-bit target goes back
    // whole, as each of its pixels lost bits on the way out.
    const uint32_t bpp = uint32_t(formatBytesPerPixel(desc_.format));
    const size_t pitch = size_t(desc_.width) * bpp;
    // Columns x0 to x1 and rows top to bottom, with x1 and bottom exclusive.
    struct Band {
        uint32_t x0, x1, top, bottom;
    };
    std::vector<Band> bands;
    // Comparing needs the fetched copy, four-byte pixels and pixelsStayInGl. Without them one band
    // covers the whole surface.
    if (bpp != 4 || !context_->pixelsStayInGl) {
        bands.push_back({0, desc_.width, 0, desc_.height});
    } else {
        for (uint32_t y = 0; y < desc_.height; ++y) {
            const uint8_t* now = memory_.data() + y * pitch;
            const uint8_t* was = fetched_.data() + y * pitch;
            if (std::memcmp(now, was, pitch) == 0)
                continue;
            size_t first = 0, last = pitch;
            // Neither scan needs a bounds check: memcmp has just shown that at least one byte of
            // the row differs, and both stop there.
            while (now[first] == was[first])
                ++first;
            while (now[last - 1] == was[last - 1])
                --last;
            // Byte positions are widened to whole pixels, rounding down on the left and up on the
            // right. If bytes 42 to 49 changed, first is 42 and last 50, which gives x0 = 10 and
            // x1 = 13: pixels 10, 11 and 12.
            const uint32_t x0 = uint32_t(first / bpp), x1 = uint32_t((last + bpp - 1) / bpp);
            // A band grows only when this row follows directly on its last one with the same
            // columns. An unchanged row in between, or a different span, starts a new band.
            if (!bands.empty() && bands.back().bottom == y && bands.back().x0 == x0 && bands.back().x1 == x1)
                bands.back().bottom = y + 1;
            else
                bands.push_back({x0, x1, y, y + 1});
        }
    }
    fetched_.clear();
    if (bands.empty())
        return;
    // A cube face is named as the target of the upload, but the binding point is the cube map as a
    // whole.
    const GLenum bindTarget = glTarget_ == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP;
    GLint previous = 0;
    glGetIntegerv(bindTarget == GL_TEXTURE_2D ? GL_TEXTURE_BINDING_2D : GL_TEXTURE_BINDING_CUBE_MAP, &previous);
    glBindTexture(bindTarget, glTexture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    std::vector<uint32_t> argb;
    for (const Band& band : bands) {
        const uint32_t width = band.x1 - band.x0, height = band.bottom - band.top;
        argb.resize(size_t(width) * height);
        // Rows are gathered tightly, without the surface's pitch, as GL is told of no row length.
        // For X8R8G8B8 this also sets alpha to 0xFF, whatever the caller left in the fourth byte.
        for (uint32_t y = 0; y < height; ++y)
            unpackPixels(memory_.data() + (band.top + y) * pitch + size_t(band.x0) * bpp, width, desc_.format,
                         argb.data() + size_t(y) * width);
        glTexSubImage2D(glTarget_, GLint(level_), GLint(band.x0), GLint(band.top), GLsizei(width), GLsizei(height),
                        GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb.data());
        ++context_->stats.uploads;
        context_->stats.uploadedBytes += argb.size() * 4;
    }
    glBindTexture(bindTarget, GLuint(previous));
}

// ---- textures ---------------------------------------------------------------

GfxBaseTexture::GfxBaseTexture(std::shared_ptr<GfxContext> context, uint32_t width, uint32_t height, uint32_t levels,
                               uint32_t usage, GfxFormat format, GfxPool pool)
    : context_(std::move(context)), width_(width), height_(height), levels_(levels), usage_(usage), format_(format),
      pool_(pool)
{
}

GfxBaseTexture::~GfxBaseTexture()
{
    // The faces are counted from the copies that createStorage made, so a texture that never got
    // storage subtracts nothing. The sums must mirror the additions there.
    for (uint32_t face = 0; face < texels_.size() / std::max(1u, levels_); ++face)
        for (uint32_t level = 0; level < levels_; ++level) {
            context_->stats.textureCopyBytes -= texels_[face * levels_ + level].size();
            context_->stats.textureGlBytes -= uint64_t(levelWidth(level)) * levelHeight(level) * 4;
        }
    // The surfaces carry this texture's address and GL name, so they go before the name is
    // deleted.
    surfaces_.clear();
    if (context_ && context_->alive && glName_)
        glDeleteTextures(1, &glName_);
}

// Each level halves the one before, but no side drops below 1: level 7 of a 256 by 64 texture is 2
// by 1.
uint32_t GfxBaseTexture::levelWidth(uint32_t level) const { return std::max(1u, width_ >> level); }
uint32_t GfxBaseTexture::levelHeight(uint32_t level) const { return std::max(1u, height_ >> level); }
uint32_t GfxBaseTexture::levelPitch(uint32_t level) const
{
    return levelWidth(level) * uint32_t(formatBytesPerPixel(format_));
}
// The texels_, glNewer_ and surfaces_ arrays share this index, levels within faces: with 4 levels,
// face 2 level 1 is entry 9.
uint8_t* GfxBaseTexture::levelBits(uint32_t face, uint32_t level) { return texels_[face * levels_ + level].data(); }

// Makes the GL texture, and for each face and level a surface, a CPU copy and a flag. It appends
// to the arrays, so it must run once per texture, with the context current.
void GfxBaseTexture::createStorage()
{
    const bool cube = type() == RTYPE_CUBETEXTURE;
    const GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    const bool renderTarget = (usage_ & USAGE_RENDERTARGET) != 0;
    glGenTextures(1, &glName_);
    GLint previous = 0;
    glGetIntegerv(cube ? GL_TEXTURE_BINDING_CUBE_MAP : GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(target, glName_);
    glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    // GL expects a chain down to 1 by 1 unless told otherwise, and would treat a shorter one as
    // incomplete when sampling with mipmaps.
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, GLint(levels_ - 1));
    GlPixelFormat pf{};
    glPixelFormat(format_, pf);
    // Render targets are stored as RGBA8 whatever format they report. The surface's lock and
    // unlock convert to and from the reported one.
    if (renderTarget)
        pf = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
    for (uint32_t face = 0; face < faceCount(); ++face) {
        const GLenum faceTarget = cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
        for (uint32_t level = 0; level < levels_; ++level) {
            GfxSurfaceDesc d;
            d.format = format_;
            d.type = RTYPE_SURFACE;
            d.usage = usage_;
            d.pool = pool_;
            d.width = levelWidth(level);
            d.height = levelHeight(level);
            d.size = d.width * d.height * uint32_t(formatBytesPerPixel(format_));
            std::unique_ptr<GfxSurface> s(new GfxSurface(
                context_, renderTarget ? GfxSurface::Kind::ColourTarget : GfxSurface::Kind::TextureLevel, d));
            s->owner_ = this;
            s->face_ = face;
            s->level_ = level;
            s->glTexture_ = glName_;
            s->glTarget_ = faceTarget;
            s->setContainer(this);
            // A render target gets an empty copy, which is how upload and fetchIfGlNewer know to
            // leave it alone. Other levels start as zero bytes, and GL is given the same.
            texels_.emplace_back(renderTarget ? 0 : d.size);
            glNewer_.push_back(0);
            context_->stats.textureCopyBytes += texels_.back().size();
            // Counted as four bytes a texel for any format; the destructor subtracts by the same
            // formula.
            context_->stats.textureGlBytes += uint64_t(d.width) * d.height * 4;
            // Rows in the copies have no padding. With GL's default alignment of 4, a 3-texel L8
            // row would be taken as 4 bytes and the read would run past the end.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(faceTarget, GLint(level), pf.internalFormat, GLsizei(d.width), GLsizei(d.height), 0, pf.format,
                         pf.type, renderTarget ? nullptr : texels_.back().data());
            surfaces_.push_back(std::move(s));
        }
    }
    glBindTexture(target, GLuint(previous));
}

// Sends a level's CPU copy to GL in full, even after a lock of a small rectangle, since the
// rectangle is not remembered.
void GfxBaseTexture::upload(uint32_t face, uint32_t level)
{
    if (!context_->alive || texels_[face * levels_ + level].empty())
        return;
    const bool cube = type() == RTYPE_CUBETEXTURE;
    const GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    GlPixelFormat pf{};
    glPixelFormat(format_, pf);
    GLint previous = 0;
    glGetIntegerv(cube ? GL_TEXTURE_BINDING_CUBE_MAP : GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(target, glName_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D, GLint(level), 0, 0,
                    GLsizei(levelWidth(level)), GLsizei(levelHeight(level)), pf.format, pf.type,
                    texels_[face * levels_ + level].data());
    glBindTexture(target, GLuint(previous));
    ++context_->stats.uploads;
    context_->stats.uploadedBytes += texels_[face * levels_ + level].size();
}

// Refreshes the CPU copy if glNewer_ marks the level. The flag is cleared only when the read goes
// ahead, and the copy keeps its size, so pointers into it stay valid.
void GfxBaseTexture::fetchIfGlNewer(uint32_t face, uint32_t level)
{
    const uint32_t i = face * levels_ + level;
    if (!glNewer_[i] || !context_->alive || texels_[i].empty())
        return;
    glNewer_[i] = 0;
    const bool cube = type() == RTYPE_CUBETEXTURE;
    GlPixelFormat pf{};
    glPixelFormat(format_, pf);
    GLint previous = 0;
    glGetIntegerv(cube ? GL_TEXTURE_BINDING_CUBE_MAP : GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, glName_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D, GLint(level), pf.format, pf.type,
                  texels_[i].data());
    glBindTexture(cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, GLuint(previous));
    ++context_->stats.readBacks;
    context_->stats.readBackPixels += uint64_t(levelWidth(level)) * levelHeight(level);
}

GfxResult GfxTexture::getLevelDesc(uint32_t level, GfxSurfaceDesc& desc) const
{
    if (level >= levels_)
        return GFXERR_INVALIDCALL;
    desc = surfaces_[level]->desc_;
    return GFX_OK;
}

// The reference is taken on the texture, which is where the surface's own release() goes, so the
// caller can balance this call through either. A failed call takes none.
GfxResult GfxTexture::getSurfaceLevel(uint32_t level, GfxSurface** surface)
{
    if (!surface || level >= levels_)
        return GFXERR_INVALIDCALL;
    addRef();
    *surface = surfaces_[level].get();
    return GFX_OK;
}

// The locked state lives in the level's surface, so different levels can be locked at the same
// time, but one level not twice, whether through here or the surface.
GfxResult GfxTexture::lockRect(uint32_t level, GfxLockedRect& locked, const GfxRect* rect, uint32_t flags)
{
    if (level >= levels_)
        return GFXERR_INVALIDCALL;
    return surfaces_[level]->lockRect(locked, rect, flags);
}

GfxResult GfxTexture::unlockRect(uint32_t level)
{
    if (level >= levels_)
        return GFXERR_INVALIDCALL;
    return surfaces_[level]->unlockRect();
}

GfxResult GfxCubeTexture::getLevelDesc(uint32_t level, GfxSurfaceDesc& desc) const
{
    if (level >= levels_)
        return GFXERR_INVALIDCALL;
    // Entry level without a face offset is face 0; the six faces have the same description.
    desc = surfaces_[level]->desc_;
    return GFX_OK;
}

GfxResult GfxCubeTexture::getCubeMapSurface(GfxCubeFace face, uint32_t level, GfxSurface** surface)
{
    // Faces are numbered in GL's order, from positive x on, because createStorage adds the number
    // to that first target.
    if (!surface || face > 5 || level >= levels_)
        return GFXERR_INVALIDCALL;
    addRef();
    *surface = surfaces_[face * levels_ + level].get();
    return GFX_OK;
}

GfxResult GfxCubeTexture::lockRect(GfxCubeFace face, uint32_t level, GfxLockedRect& locked, const GfxRect* rect,
                                   uint32_t flags)
{
    if (face > 5 || level >= levels_)
        return GFXERR_INVALIDCALL;
    return surfaces_[face * levels_ + level]->lockRect(locked, rect, flags);
}

GfxResult GfxCubeTexture::unlockRect(GfxCubeFace face, uint32_t level)
{
    if (face > 5 || level >= levels_)
        return GFXERR_INVALIDCALL;
    return surfaces_[face * levels_ + level]->unlockRect();
}

// ---- buffers ----------------------------------------------------------------

GfxBuffer::GfxBuffer(std::shared_ptr<GfxContext> context, uint32_t size) : context_(std::move(context)), data_(size)
{
    context_->stats.bufferBytes += size;
}

GfxBuffer::~GfxBuffer() { context_->stats.bufferBytes -= data_.size(); }

// Hands out a pointer into the buffer's own memory; no GL call is involved and the last parameter
// is ignored. An offset equal to the size passes with size 0 and yields an empty range. Since the
// offset is checked first, the subtraction below cannot wrap: in 100 bytes, offset 80 with size 30
// is refused because only 20 are left.
GfxResult GfxBuffer::lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t)
{
    if (!data || locked_ || offset > data_.size())
        return GFXERR_INVALIDCALL;
    // Size 0 locks everything from the offset, as the callers expect.
    if (size != 0 && size > data_.size() - offset)
        return GFXERR_INVALIDCALL;
    *data = data_.data() + offset;
    locked_ = true;
    return GFX_OK;
}

GfxResult GfxBuffer::unlock()
{
    if (!locked_)
        return GFXERR_INVALIDCALL;
    locked_ = false;
    return GFX_OK;
}

} // namespace vx
