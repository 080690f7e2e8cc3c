/*
 * Runs a fixed-function drawing interface, with render states, texture stages, lights and
 * vertex-format flags, on OpenGL's fixed pipeline in an SDL window. Setters mostly record values
 * and raise dirty flags; draw() turns them into GL state just before it issues geometry. Rendering
 * goes to a framebuffer object whose images keep their top row at GL's y = 0, and present() flips
 * the back buffer into the window. initialise() has to succeed before drawing, since it makes the
 * targets. Surfaces, textures and buffers are reference counted and share the context with its
 * counters.
 */
#include "host/gfx/GfxDevice.h"
#include "host/gfx/GfxGl.h"
#include "host/window/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstring>

namespace vx {

namespace {

// Values above CMP_ALWAYS would read past the table, so they become GL_ALWAYS and the test passes.
// Slot 0 holds GL_NEVER, so a value of 0 gives a test that fails.
GLenum glCompare(uint32_t f)
{
    static const GLenum table[] = {GL_NEVER, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return f <= CMP_ALWAYS ? table[f] : GL_ALWAYS;
}

// Values without a case fall back to GL_ONE, so the call made with the result is still legal in
// GL.
GLenum glBlendFactor(uint32_t b)
{
    switch (b) {
    case BLEND_ZERO: return GL_ZERO;
    case BLEND_ONE: return GL_ONE;
    case BLEND_SRCCOLOR: return GL_SRC_COLOR;
    case BLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case BLEND_SRCALPHA: return GL_SRC_ALPHA;
    case BLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case BLEND_DESTALPHA: return GL_DST_ALPHA;
    case BLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case BLEND_DESTCOLOR: return GL_DST_COLOR;
    case BLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case BLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

// The saturating and wrapping operations are easily swapped: GL_INCR stops at the largest value,
// while GL_INCR_WRAP goes from 255 to 0 in an 8-bit stencil buffer. Values without a case keep the
// stored stencil.
GLenum glStencilOperation(uint32_t op)
{
    switch (op) {
    case STENCILOP_ZERO: return GL_ZERO;
    case STENCILOP_REPLACE: return GL_REPLACE;
    case STENCILOP_INCRSAT: return GL_INCR;
    case STENCILOP_DECRSAT: return GL_DECR;
    case STENCILOP_INVERT: return GL_INVERT;
    case STENCILOP_INCR: return GL_INCR_WRAP;
    case STENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

// For a coordinate of 1.25, repeating samples 0.25, mirroring 0.75 and clamping the edge texel.
// Values without a case repeat.
GLenum glAddress(uint32_t a)
{
    switch (a) {
    case TADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case TADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case TADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case TADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

// Unpacks 0xAARRGGBB into red, green, blue and alpha, each from 0 to 1. 0x80FF0000 gives 1, 0, 0
// and 128 / 255, about 0.502.
void colourToFloats(GfxColour c, float out[4])
{
    out[0] = float((c >> 16) & 0xFF) / 255.0f;
    out[1] = float((c >> 8) & 0xFF) / 255.0f;
    out[2] = float(c & 0xFF) / 255.0f;
    out[3] = float(c >> 24) / 255.0f;
}

// The number of vertices, or of indices in an indexed draw, that the primitives use up. Strips and
// fans share vertices, so 4 triangles take 12 in a list but 6 in a strip. An unknown type gives 0,
// which the public draw calls refuse.
uint32_t indexCount(GfxPrimitiveType type, uint32_t primitives)
{
    switch (type) {
    case PT_POINTLIST: return primitives;
    case PT_LINELIST: return primitives * 2;
    case PT_LINESTRIP: return primitives + 1;
    case PT_TRIANGLELIST: return primitives * 3;
    case PT_TRIANGLESTRIP:
    case PT_TRIANGLEFAN: return primitives + 2;
    default: return 0;
    }
}

// Triangle lists take the default. Unknown types do not get this far, because indexCount() gives 0
// for them.
GLenum glPrimitive(GfxPrimitiveType type)
{
    switch (type) {
    case PT_POINTLIST: return GL_POINTS;
    case PT_LINELIST: return GL_LINES;
    case PT_LINESTRIP: return GL_LINE_STRIP;
    case PT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case PT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

// Our clip space is x right, y up, depth 0..1 with pixel centres at integers;
// GL's is depth -1..1 with pixel centres at half-integers, and every target is
// stored with its top row at GL's y = 0. This takes one to the other.
Matrix clipToGl(uint32_t width, uint32_t height)
{
    // Vectors are rows on the left of the matrix, so row 3 is added in proportion to w. A pixel is
    // 2 / width wide in clip space, which makes 1 / width half a pixel, 0.00125 at a width of 800.
    // Depth becomes 2z - w: for w = 1, the values 0, 0.5 and 1 go to -1, 0 and 1.
    Matrix c;
    c.m[0][0] = 1;
    c.m[1][1] = -1;
    c.m[2][2] = 2;
    c.m[3][0] = 1.0f / float(width);
    c.m[3][1] = 1.0f / float(height);
    c.m[3][2] = -1;
    c.m[3][3] = 1;
    return c;
}

// The texture matrix GL needs for a stage's transform flags. Two-component
// coordinates enter the transform as (u, v, 1, 0), so a translation of them
// sits in the third row, as the callers write it.
Matrix glTextureMatrix(const Matrix& t, uint32_t flags, bool generated)
{
    Matrix a = Matrix::identity();
    if (!generated) {
        // GL hands in (s, t, 0, 1): swap the last two components.
        a.m[2][2] = 0, a.m[3][3] = 0, a.m[2][3] = 1, a.m[3][2] = 1;
    }
    // The swap acts first: (s, t, 0, 1) becomes (s, t, 1, 0) and then meets t, whose third row so
    // acts as the translation. If t.m[2][0] is 0.25, at.m[3][0] is 0.25 and s comes out 0.25
    // larger.
    const Matrix at = matrixMultiply(a, t);
    // The low byte of the flags counts the output components. With a count of 3 and projection,
    // column 2 moves to q and is cleared in its old place, so GL divides s and t by the third
    // component. With a count of 4 the divisor is column 3, which the copying loop leaves out.
    const uint32_t count = flags & 0xFF;
    const bool projected = (flags & TTFF_PROJECTED) != 0 && count >= 2;
    Matrix out;
    for (int r = 0; r < 4; ++r) {
        for (uint32_t c = 0; c < std::min(count, 3u); ++c)
            out.m[r][c] = at.m[r][c];
        // GL always divides by q: the projected coordinate goes there, or 1.
        if (projected) {
            out.m[r][3] = at.m[r][count - 1];
            if (count - 1 < 3)
                out.m[r][count - 1] = 0;
        } else {
            out.m[r][3] = r == 3 ? 1.0f : 0.0f;
        }
    }
    return out;
}

// Red and green of stage 0's texture form a vector d, which a 2 by 2 matrix, passed as (m00, m01,
// m10, m11), turns into an offset for stage 1's lookup. With m00 = m11 = 0.1 and zeros elsewhere,
// d = (0.5, -1) moves the lookup by (0.05, -0.1). A baseOp of 2 takes the base texture alone;
// other values multiply it by the vertex colour.
const char* const BUMP_SHADER = R"(
#version 120
uniform sampler2D bumpMap;
uniform sampler2D baseMap;
uniform vec4 bumpMatrix;
uniform int baseOp;
uniform int fogOn;
void main()
{
    vec2 d = texture2D(bumpMap, gl_TexCoord[0].xy / gl_TexCoord[0].w).rg;
    vec2 offset = vec2(bumpMatrix.x * d.x + bumpMatrix.z * d.y, bumpMatrix.y * d.x + bumpMatrix.w * d.y);
    vec4 t = texture2D(baseMap, gl_TexCoord[1].xy / gl_TexCoord[1].w + offset);
    vec4 c = baseOp == 2 ? t : t * gl_Color;
    if (fogOn != 0) {
        float f = clamp((gl_Fog.end - gl_FogFragCoord) * gl_Fog.scale, 0.0, 1.0);
        c.rgb = mix(gl_Fog.color.rgb, c.rgb, f);
    }
    gl_FragColor = c;
}
)";

} // namespace

// ---- construction -------------------------------------------------------------

GfxDevice::GfxDevice(std::shared_ptr<GfxContext> context, Window* window, uint32_t adapter, const GfxPresentParameters& p)
    : context_(std::move(context)), window_(window), adapter_(adapter), params_(p)
{
    // The API's defaults, so getters report them before anything is set.
    auto& rs = renderStates_;
    // Depth testing starts switched on only when a depth buffer is made along with the device.
    rs[RS_ZENABLE] = p.enableAutoDepthStencil ? ZB_TRUE : ZB_FALSE;
    rs[RS_FILLMODE] = FILL_SOLID;
    rs[RS_SHADEMODE] = SHADE_GOURAUD;
    rs[RS_ZWRITEENABLE] = 1;
    rs[RS_LASTPIXEL] = 1;
    rs[RS_SRCBLEND] = BLEND_ONE;
    rs[RS_DESTBLEND] = BLEND_ZERO;
    rs[RS_CULLMODE] = CULL_CCW;
    rs[RS_ZFUNC] = CMP_LESSEQUAL;
    rs[RS_ALPHAFUNC] = CMP_ALWAYS;
    // Float states are kept as the float's bit pattern in the same 32-bit slots as the integers,
    // so they have to be read with bitsFloat(). A plain conversion of 1.0f would store the integer
    // 1 instead.
    rs[RS_FOGSTART] = floatBits(0.0f);
    rs[RS_FOGEND] = floatBits(1.0f);
    rs[RS_FOGDENSITY] = floatBits(1.0f);
    rs[RS_STENCILFAIL] = rs[RS_STENCILZFAIL] = rs[RS_STENCILPASS] = STENCILOP_KEEP;
    rs[RS_STENCILFUNC] = CMP_ALWAYS;
    rs[RS_STENCILMASK] = rs[RS_STENCILWRITEMASK] = 0xFFFFFFFFu;
    rs[RS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    rs[RS_CLIPPING] = 1;
    rs[RS_LIGHTING] = 1;
    rs[RS_COLORVERTEX] = 1;
    rs[RS_LOCALVIEWER] = 1;
    rs[RS_DIFFUSEMATERIALSOURCE] = MCS_COLOR1;
    rs[RS_SPECULARMATERIALSOURCE] = MCS_COLOR2;
    rs[RS_POINTSIZE] = floatBits(1.0f);
    rs[RS_MULTISAMPLEANTIALIAS] = 1;
    rs[RS_MULTISAMPLEMASK] = 0xFFFFFFFFu;
    rs[RS_COLORWRITEENABLE] = COLORWRITEENABLE_ALL;
    rs[RS_BLENDOP] = BLENDOP_ADD;
    for (uint32_t s = 0; s < MAX_TEXTURE_STAGES; ++s) {
        auto& t = stageStates_[s];
        // Only stage 0 starts enabled. applyStages() stops at the first disabled stage, so a later
        // one has no effect until those before it have an operation and a texture.
        t[TSS_COLOROP] = s == 0 ? TOP_MODULATE : TOP_DISABLE;
        t[TSS_COLORARG1] = TA_TEXTURE;
        t[TSS_COLORARG2] = TA_CURRENT;
        t[TSS_ALPHAOP] = s == 0 ? TOP_SELECTARG1 : TOP_DISABLE;
        t[TSS_ALPHAARG1] = TA_TEXTURE;
        t[TSS_ALPHAARG2] = TA_CURRENT;
        // Stage s reads texture coordinate set s until told otherwise.
        t[TSS_TEXCOORDINDEX] = s;
        t[TSS_ADDRESSU] = t[TSS_ADDRESSV] = t[TSS_ADDRESSW] = TADDRESS_WRAP;
        t[TSS_MAGFILTER] = t[TSS_MINFILTER] = TEXF_POINT;
        t[TSS_MIPFILTER] = TEXF_NONE;
        t[TSS_MAXANISOTROPY] = 1;
        t[TSS_COLORARG0] = t[TSS_ALPHAARG0] = TA_CURRENT;
        t[TSS_RESULTARG] = TA_CURRENT;
        textureTransforms_[s] = Matrix::identity();
    }
}

// Needs a current GL context. A failure returns at once and leaves whatever was made so far to the
// destructor, which tests each member before releasing it.
GfxResult GfxDevice::initialise()
{
    glGenFramebuffers(1, &framebuffer_);
    glGenFramebuffers(1, &context_->utilityFramebuffer);

    GfxSurfaceDesc d;
    d.format = params_.backBufferFormat;
    d.usage = USAGE_RENDERTARGET;
    d.width = params_.backBufferWidth;
    d.height = params_.backBufferHeight;
    GfxSurface* colour = nullptr;
    GfxResult r = createRenderTarget(d.width, d.height, d.format, 0, true, &colour);
    if (gfxFailed(r))
        return r;
    backBuffer_ = colour;
    // The back buffer and the current target are separate references to one surface, so
    // setRenderTarget() can drop the second without ending the back buffer's life. The depth
    // surface below is held twice for the same reason.
    renderTarget_ = backBuffer_;
    renderTarget_->addRef();
    if (params_.enableAutoDepthStencil) {
        r = createDepthStencilSurface(d.width, d.height, params_.autoDepthStencilFormat, 0, &autoDepth_);
        if (gfxFailed(r))
            return r;
        depthStencil_ = autoDepth_;
        depthStencil_->addRef();
    }
    bindTarget();
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return GFXERR_NOTAVAILABLE;

    // A driver that rejects the shader does not stop the device. bumpProgram_ stays 0,
    // getDeviceCaps() leaves the bump operation out and applyBumpProgram() declines.
    GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(shader, 1, &BUMP_SHADER, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) {
        bumpProgram_ = glCreateProgram();
        glAttachShader(bumpProgram_, shader);
        glLinkProgram(bumpProgram_);
        glGetProgramiv(bumpProgram_, GL_LINK_STATUS, &ok);
        if (!ok) {
            glDeleteProgram(bumpProgram_);
            bumpProgram_ = 0;
        } else {
            // The order of these names fixes the indices into bumpLocations_ that
            // applyBumpProgram() uses.
            const char* names[] = {"bumpMap", "baseMap", "bumpMatrix", "baseOp", "fogOn"};
            for (int i = 0; i < 5; ++i)
                bumpLocations_[i] = glGetUniformLocation(bumpProgram_, names[i]);
        }
    }
    // A shader attached to a program is only marked for deletion here and goes away with the
    // program.
    glDeleteShader(shader);

    // GL pads rows to four bytes by default. With an alignment of 1, a row of three 16-bit pixels
    // counts as 6 bytes instead of 8.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The specular colour is added after texturing; inside the combiners, a dark texture would dim
    // the highlights too.
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glHint(GL_FOG_HINT, GL_NICEST);
    glFogi(GL_FOG_COORD_SRC, GL_FRAGMENT_DEPTH);
    viewport_ = {0, 0, d.width, d.height, 0.0f, 1.0f};
    return GFX_OK;
}

// References are dropped while the context still exists, since a last release may have GL objects
// to delete. Clearing alive then tells objects that share context_ and outlive the device that GL
// is gone; copyRects(), for one, tests it before copying in GL.
GfxDevice::~GfxDevice()
{
    for (auto& t : textures_)
        if (t)
            t->release();
    if (stream_)
        stream_->release();
    if (indices_)
        indices_->release();
    for (GfxSurface* s : {renderTarget_, depthStencil_, backBuffer_, autoDepth_})
        if (s)
            s->release();
    // SDL must not be left using a cursor that is about to be freed, so the default one takes over
    // first.
    if (cursor_) {
        SDL_SetCursor(SDL_GetDefaultCursor());
        SDL_FreeCursor(static_cast<SDL_Cursor*>(cursor_));
    }
    if (bumpProgram_)
        glDeleteProgram(bumpProgram_);
    // A query that is still running is ended before its name is deleted.
    countSamples(false);
    if (sampleQuery_)
        glDeleteQueries(1, &sampleQuery_);
    if (framebuffer_)
        glDeleteFramebuffers(1, &framebuffer_);
    if (context_->utilityFramebuffer)
        glDeleteFramebuffers(1, &context_->utilityFramebuffer);
    context_->alive = false;
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_->gl));
    if (!params_.windowed)
        SDL_SetWindowFullscreen(context_->window, 0);
}

// ---- presentation and device state --------------------------------------------

GfxResult GfxDevice::testCooperativeLevel() const
{
    // A loss is told in two steps. The answer is GFXERR_DEVICELOST until present() has returned
    // that error once, and GFXERR_DEVICENOTRESET from then on.
    if (lost_)
        return lostReported_ ? GFXERR_DEVICENOTRESET : GFXERR_DEVICELOST;
    return GFX_OK;
}

void GfxDevice::markLost() { lost_ = true; }

GfxResult GfxDevice::getDeviceCaps(GfxCaps& caps) const
{
    caps = {};
    caps.deviceType = DEVTYPE_HAL;
    caps.adapterOrdinal = adapter_;
    caps.cursorCaps = CURSORCAPS_COLOR;
    caps.primitiveMiscCaps = PRIMITIVEMISCCAPS_CULLCCW;
    caps.rasterCaps = RASTERCAPS_FOGTABLE | RASTERCAPS_ZBIAS;
    caps.textureCaps = PTEXTURECAPS_ALPHA | PTEXTURECAPS_PROJECTED | PTEXTURECAPS_CUBEMAP | PTEXTURECAPS_MIPMAP |
                       PTEXTURECAPS_MIPCUBEMAP;
    caps.stencilCaps = STENCILCAPS_ALL;
    // The bump operation is offered only when its shader was built, so a caller that looks at the
    // caps will not pick an effect that applyStages() would draw untextured.
    caps.textureOpCaps = 0x03FFFFFFu & ~(bumpProgram_ ? 0u : TEXOPCAPS_BUMPENVMAP);
    GLint size = 0, units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    caps.maxTextureWidth = caps.maxTextureHeight = uint32_t(size);
    caps.maxTextureBlendStages = MAX_TEXTURE_STAGES;
    // Both the driver's texture units and the size of the stage arrays set a limit here.
    caps.maxSimultaneousTextures = uint32_t(std::min(units, MAX_TEXTURE_STAGES));
    caps.maxActiveLights = 8;
    caps.maxUserClipPlanes = 6;
    caps.maxPrimitiveCount = 0xFFFFF;
    caps.maxVertexIndex = 0xFFFFFF;
    caps.maxStreams = 1;
    // The same limit that applyRenderStates() clamps point sizes to.
    caps.maxPointSize = 64;
    return GFX_OK;
}

GfxResult GfxDevice::getDisplayMode(GfxDisplayMode& mode) const
{
    mode = {params_.backBufferWidth, params_.backBufferHeight, params_.fullScreenRefreshRate, params_.backBufferFormat};
    return GFX_OK;
}

GfxResult GfxDevice::present()
{
    // In a window the back buffer has to match the client area. A resize from 800 by 600 to 1024
    // by 768 marks the device lost instead of stretching the picture, and as nothing here clears
    // the flag, further calls fail too.
    if (!lost_ && params_.windowed) {
        int w = 0, h = 0;
        window_->clientSize(w, h);
        if (uint32_t(w) != params_.backBufferWidth || uint32_t(h) != params_.backBufferHeight)
            lost_ = true;
    }
    if (lost_) {
        lostReported_ = true;
        return GFXERR_DEVICELOST;
    }
    // The back buffer holds its top row at GL's y = 0; the window wants it at the top.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    // Borrowing framebuffer_ for reading replaces its colour attachment, which may have been
    // another target. Setting targetDirty_ below makes bindTarget() attach the current one again.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backBuffer_->glTexture_, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // A blit obeys the scissor test, which would cut the picture.
    glDisable(GL_SCISSOR_TEST);
    const GLint w = GLint(params_.backBufferWidth), h = GLint(params_.backBufferHeight);
    // The destination runs from y = h down to 0, so source row 0 lands at the top of the window.
    glBlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    SDL_GL_SwapWindow(context_->window);
    targetDirty_ = true;
    bindTarget();
    return GFX_OK;
}

// Binds the framebuffer on each call, as other code may have bound another, but rewrites the
// attachments only when targetDirty_ is set. Code that changes renderTarget_, depthStencil_ or the
// attachments has to set that flag, or drawing goes on into the old images.
void GfxDevice::bindTarget()
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    if (!targetDirty_)
        return;
    targetDirty_ = false;
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, renderTarget_->glTarget_, renderTarget_->glTexture_,
                           GLint(renderTarget_->level_));
    GLuint depth = 0, stencil = 0;
    // For FMT_D24S8 one packed renderbuffer serves both attachments. Other formats get no stencil,
    // and the name 0 detaches what was there before.
    if (depthStencil_) {
        depth = depthStencil_->glRenderbuffer_;
        stencil = depthStencil_->desc_.format == FMT_D24S8 ? depth : 0;
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil);
}

uint32_t GfxDevice::targetWidth() const { return renderTarget_->desc_.width; }
uint32_t GfxDevice::targetHeight() const { return renderTarget_->desc_.height; }

// Index 0 is the one back buffer there is. The reference added here belongs to the caller, who has
// to release it.
GfxResult GfxDevice::getBackBuffer(uint32_t index, GfxSurface** surface)
{
    if (!surface || index != 0)
        return GFXERR_INVALIDCALL;
    backBuffer_->addRef();
    *surface = backBuffer_;
    return GFX_OK;
}

// A null colour surface keeps the present target, while a null depth surface takes depth away.
// Both kinds are checked before anything changes, so a refused call leaves the old targets in
// place.
GfxResult GfxDevice::setRenderTarget(GfxSurface* colour, GfxSurface* depth)
{
    if (colour && colour->kind_ != GfxSurface::Kind::ColourTarget)
        return GFXERR_INVALIDCALL;
    if (depth && depth->kind_ != GfxSurface::Kind::Depth)
        return GFXERR_INVALIDCALL;
    if (colour) {
        // Retaining the new surface before releasing the old one keeps it alive when the same
        // surface is set again.
        colour->addRef();
        renderTarget_->release();
        renderTarget_ = colour;
    }
    if (depth)
        depth->addRef();
    if (depthStencil_)
        depthStencil_->release();
    depthStencil_ = depth;
    targetDirty_ = true;
    ++context_->stats.targetSwitches;
    // Setting a target resets the viewport to the whole of it.
    viewport_ = {0, 0, targetWidth(), targetHeight(), 0.0f, 1.0f};
    return GFX_OK;
}

GfxResult GfxDevice::getRenderTarget(GfxSurface** surface)
{
    if (!surface)
        return GFXERR_INVALIDCALL;
    renderTarget_->addRef();
    *surface = renderTarget_;
    return GFX_OK;
}

GfxResult GfxDevice::getDepthStencilSurface(GfxSurface** surface)
{
    if (!surface)
        return GFXERR_INVALIDCALL;
    // Having no depth surface is a normal state, so it gets an error of its own, apart from that
    // for a null argument.
    if (!depthStencil_)
        return GFXERR_NOTFOUND;
    depthStencil_->addRef();
    *surface = depthStencil_;
    return GFX_OK;
}

GfxResult GfxDevice::beginScene()
{
    // Scenes do not nest: a second begin without an end between them is refused, as is an end
    // without a begin.
    if (inScene_)
        return GFXERR_INVALIDCALL;
    inScene_ = true;
    return GFX_OK;
}

GfxResult GfxDevice::endScene()
{
    if (!inScene_)
        return GFXERR_INVALIDCALL;
    inScene_ = false;
    return GFX_OK;
}

// Clears the chosen buffers inside the viewport, over the whole of it or over each rectangle cut
// to it. Asking for depth or stencil that the current depth surface lacks is refused before any GL
// state is touched.
GfxResult GfxDevice::clear(uint32_t rectCount, const GfxRect* rects, uint32_t flags, GfxColour colour, float z,
                           uint32_t stencil)
{
    if ((flags & (CLEAR_ZBUFFER | CLEAR_STENCIL)) && !depthStencil_)
        return GFXERR_INVALIDCALL;
    if ((flags & CLEAR_STENCIL) && depthStencil_->desc_.format != FMT_D24S8)
        return GFXERR_INVALIDCALL;
    bindTarget();
    GLbitfield mask = 0;
    if (flags & CLEAR_TARGET) {
        float c[4];
        colourToFloats(colour, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        // glClear obeys the write masks, so one left by the last draw would block part of the
        // clear. The masks needed are opened here, and renderStatesDirty_ below makes the next
        // draw put its own back.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & CLEAR_ZBUFFER) {
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
        glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & CLEAR_STENCIL) {
        glClearStencil(GLint(stencil & 0xFF));
        glStencilMask(0xFF);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    renderStatesDirty_ = true;
    glEnable(GL_SCISSOR_TEST);
    const int vx0 = int(viewport_.x), vy0 = int(viewport_.y);
    const int vx1 = vx0 + int(viewport_.width), vy1 = vy0 + int(viewport_.height);
    // Target rows and GL's y run the same way here, so no flip is needed. In a viewport from (100,
    // 100) to (300, 300), the rectangle (50, 150) to (200, 400) clears (100, 150) to (200, 300),
    // which is 100 by 150 pixels. A rectangle wholly outside is skipped and not counted.
    auto clearBox = [&](int x0, int y0, int x1, int y1) {
        x0 = std::max(x0, vx0), y0 = std::max(y0, vy0), x1 = std::min(x1, vx1), y1 = std::min(y1, vy1);
        if (x1 <= x0 || y1 <= y0)
            return;
        glScissor(x0, y0, x1 - x0, y1 - y0);
        glClear(mask);
        ++context_->stats.clears;
        context_->stats.clearedPixels += uint64_t(x1 - x0) * uint64_t(y1 - y0);
    };
    if (rectCount == 0 || !rects)
        clearBox(vx0, vy0, vx1, vy1);
    else
        for (uint32_t i = 0; i < rectCount; ++i)
            clearBox(rects[i].left, rects[i].top, rects[i].right, rects[i].bottom);
    glDisable(GL_SCISSOR_TEST);
    return GFX_OK;
}

// ---- state --------------------------------------------------------------------

GfxResult GfxDevice::setTransform(uint32_t state, const Matrix& m)
{
    // World, projection and texture matrices are read again at each draw and need no flag. The
    // view also goes into the lights and clip planes, which GL transforms once when they are set,
    // so a new view means sending them again.
    ++context_->stats.stateChanges;
    if (state == TS_WORLD)
        world_ = m;
    else if (state == TS_VIEW)
        view_ = m, lightsDirty_ = true;
    else if (state == TS_PROJECTION)
        projection_ = m;
    else if (state >= TS_TEXTURE0 && state < TS_TEXTURE0 + MAX_TEXTURE_STAGES)
        textureTransforms_[state - TS_TEXTURE0] = m;
    else
        return GFXERR_INVALIDCALL;
    return GFX_OK;
}

GfxResult GfxDevice::getTransform(uint32_t state, Matrix& m) const
{
    if (state == TS_WORLD)
        m = world_;
    else if (state == TS_VIEW)
        m = view_;
    else if (state == TS_PROJECTION)
        m = projection_;
    else if (state >= TS_TEXTURE0 && state < TS_TEXTURE0 + MAX_TEXTURE_STAGES)
        m = textureTransforms_[state - TS_TEXTURE0];
    else
        return GFXERR_INVALIDCALL;
    return GFX_OK;
}

GfxResult GfxDevice::setViewport(const GfxViewport& vp)
{
    ++context_->stats.stateChanges;
    // The sums are made in 64 bits so that a huge x cannot wrap round: 0xFFFFFFFF + 2 would be 1
    // in 32 bits and pass. Refusing an empty viewport also spares applyTransforms() a division by
    // zero.
    if (vp.width == 0 || vp.height == 0 || uint64_t(vp.x) + vp.width > targetWidth() ||
        uint64_t(vp.y) + vp.height > targetHeight() || vp.minZ < 0 || vp.maxZ > 1 || vp.minZ > vp.maxZ)
        return GFXERR_INVALIDCALL;
    viewport_ = vp;
    return GFX_OK;
}

GfxResult GfxDevice::getViewport(GfxViewport& vp) const
{
    vp = viewport_;
    return GFX_OK;
}

GfxResult GfxDevice::setMaterial(const GfxMaterial& m)
{
    ++context_->stats.stateChanges;
    material_ = m;
    materialDirty_ = true;
    return GFX_OK;
}

GfxResult GfxDevice::getMaterial(GfxMaterial& m) const
{
    m = material_;
    return GFX_OK;
}

GfxResult GfxDevice::setLight(uint32_t index, const GfxLight& light)
{
    ++context_->stats.stateChanges;
    if (light.type < LIGHT_POINT || light.type > LIGHT_DIRECTIONAL)
        return GFXERR_INVALIDCALL;
    // The index is a key, not a GL light number. The limit of eight applies only in applyLights(),
    // which deals out the GL units.
    lights_[index] = light;
    lightsDirty_ = true;
    return GFX_OK;
}

GfxResult GfxDevice::getLight(uint32_t index, GfxLight& light) const
{
    const auto it = lights_.find(index);
    if (it == lights_.end())
        return GFXERR_INVALIDCALL;
    light = it->second;
    return GFX_OK;
}

GfxResult GfxDevice::lightEnable(uint32_t index, bool enable)
{
    ++context_->stats.stateChanges;
    // Enabling a light never set gives it the default white directional light.
    if (enable && !lights_.count(index)) {
        GfxLight l;
        l.diffuse = {1, 1, 1, 0};
        l.direction = {0, 0, 1};
        lights_[index] = l;
    }
    // The switch is stored apart from the light, so turning a light off keeps its settings.
    lightEnabled_[index] = enable;
    lightsDirty_ = true;
    return GFX_OK;
}

GfxResult GfxDevice::getLightEnable(uint32_t index, bool& enable) const
{
    // A light that has no entry is an error, while one that was set but not enabled is reported as
    // off.
    if (!lights_.count(index))
        return GFXERR_INVALIDCALL;
    const auto it = lightEnabled_.find(index);
    enable = it != lightEnabled_.end() && it->second;
    return GFX_OK;
}

GfxResult GfxDevice::setClipPlane(uint32_t index, const float plane[4])
{
    ++context_->stats.stateChanges;
    if (index >= clipPlanes_.size())
        return GFXERR_INVALIDCALL;
    std::copy(plane, plane + 4, clipPlanes_[index].begin());
    // Clip planes share the lights' flag because applyLights() sends both through the view matrix.
    lightsDirty_ = true;
    return GFX_OK;
}

GfxResult GfxDevice::getClipPlane(uint32_t index, float plane[4]) const
{
    if (index >= clipPlanes_.size())
        return GFXERR_INVALIDCALL;
    std::copy(clipPlanes_[index].begin(), clipPlanes_[index].end(), plane);
    return GFX_OK;
}

GfxResult GfxDevice::setRenderState(uint32_t state, uint32_t value)
{
    ++context_->stats.stateChanges;
    if (state >= RS_COUNT)
        return GFXERR_INVALIDCALL;
    renderStates_[state] = value;
    renderStatesDirty_ = true;
    // These two states are sent by applyLights() rather than applyRenderStates(), so they need its
    // flag. The specular switch below decides which specular colour the material gets, hence the
    // material's flag.
    if (state == RS_AMBIENT || state == RS_LOCALVIEWER)
        lightsDirty_ = true;
    if (state == RS_SPECULARENABLE)
        materialDirty_ = true;
    return GFX_OK;
}

GfxResult GfxDevice::getRenderState(uint32_t state, uint32_t& value) const
{
    if (state >= RS_COUNT)
        return GFXERR_INVALIDCALL;
    value = renderStates_[state];
    return GFX_OK;
}

GfxResult GfxDevice::setTextureStageState(uint32_t stage, uint32_t type, uint32_t value)
{
    ++context_->stats.stateChanges;
    if (stage >= MAX_TEXTURE_STAGES || type >= TSS_COUNT)
        return GFXERR_INVALIDCALL;
    // No flag is needed, as applyStages() reads the stage states at each draw.
    stageStates_[stage][type] = value;
    return GFX_OK;
}

GfxResult GfxDevice::getTextureStageState(uint32_t stage, uint32_t type, uint32_t& value) const
{
    if (stage >= MAX_TEXTURE_STAGES || type >= TSS_COUNT)
        return GFXERR_INVALIDCALL;
    value = stageStates_[stage][type];
    return GFX_OK;
}

GfxResult GfxDevice::setTexture(uint32_t stage, GfxBaseTexture* texture)
{
    ++context_->stats.stateChanges;
    if (stage >= MAX_TEXTURE_STAGES)
        return GFXERR_INVALIDCALL;
    // The new texture is retained first, so setting the one already bound cannot free it. A null
    // texture empties the stage, and applyStages() stops there.
    if (texture)
        texture->addRef();
    if (textures_[stage])
        textures_[stage]->release();
    textures_[stage] = texture;
    return GFX_OK;
}

GfxResult GfxDevice::getTexture(uint32_t stage, GfxBaseTexture** texture) const
{
    if (stage >= MAX_TEXTURE_STAGES || !texture)
        return GFXERR_INVALIDCALL;
    *texture = textures_[stage];
    if (*texture)
        (*texture)->addRef();
    return GFX_OK;
}

// ---- resource creation --------------------------------------------------------

namespace {

// The number of mip levels down to 1 by 1, decided by the longer side. 256 by 64 is halved eight
// times, giving 9 levels; the shorter side reaches 0 on the way without upsetting the test.
uint32_t fullChain(uint32_t w, uint32_t h)
{
    uint32_t levels = 1;
    while ((w | h) > 1)
        w >>= 1, h >>= 1, ++levels;
    return levels;
}

// The formats and uses a texture may have.
bool textureRequestValid(uint32_t usage, GfxFormat format, GfxPool pool)
{
    GlPixelFormat pf{};
    if (!glPixelFormat(format, pf) || format == FMT_R8G8B8)
        return false;
    // A render target has to be in the default pool with at least two bytes a pixel, and not in
    // FMT_V8U8.
    return !(usage & USAGE_RENDERTARGET) || (pool == POOL_DEFAULT && formatBytesPerPixel(format) >= 2 && format != FMT_V8U8);
}

// Levels 0, or more than the full chain, mean the full chain.
uint32_t levelsOf(uint32_t levels, uint32_t width, uint32_t height)
{
    const uint32_t maxLevels = fullChain(width, height);
    return levels == 0 || levels > maxLevels ? maxLevels : levels;
}

} // namespace

GfxResult GfxDevice::createTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, GfxFormat format,
                                   GfxPool pool, GfxTexture** texture)
{
    if (!texture || width == 0 || height == 0 || width > 8192 || height > 8192 || !textureRequestValid(usage, format, pool))
        return GFXERR_INVALIDCALL;
    GfxTexture* t = new GfxTexture(context_, width, height, levelsOf(levels, width, height), usage, format, pool);
    t->createStorage();
    *texture = t;
    return GFX_OK;
}

GfxResult GfxDevice::createCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, GfxFormat format, GfxPool pool,
                                       GfxCubeTexture** texture)
{
    if (!texture || edge == 0 || edge > 4096 || !textureRequestValid(usage, format, pool))
        return GFXERR_INVALIDCALL;
    GfxCubeTexture* t = new GfxCubeTexture(context_, edge, edge, levelsOf(levels, edge, edge), usage, format, pool);
    t->createStorage();
    *texture = t;
    return GFX_OK;
}

GfxResult GfxDevice::createVertexBuffer(uint32_t length, uint32_t, uint32_t fvf, GfxPool, GfxVertexBuffer** vb)
{
    // The unnamed usage and pool parameters have no effect. A buffer may take up to 256 MiB.
    if (!vb || length == 0 || length > (256u << 20))
        return GFXERR_INVALIDCALL;
    *vb = new GfxVertexBuffer(context_, length, fvf);
    return GFX_OK;
}

GfxResult GfxDevice::createIndexBuffer(uint32_t length, uint32_t, GfxFormat format, GfxPool, GfxIndexBuffer** ib)
{
    if (!ib || length == 0 || length > (256u << 20) || (format != FMT_INDEX16 && format != FMT_INDEX32))
        return GFXERR_INVALIDCALL;
    *ib = new GfxIndexBuffer(context_, length, format);
    return GFX_OK;
}

// Makes a colour surface backed by its own GL texture. The storage is requested as GL_RGBA8
// whatever the format, hence four bytes a pixel in the counter, while d.size follows the format:
// 640 by 480 at 16 bits is 614400 bytes in d.size and 1228800 in the counter.
GfxResult GfxDevice::createRenderTarget(uint32_t width, uint32_t height, GfxFormat format, uint32_t, bool,
                                        GfxSurface** surface)
{
    if (!surface || width == 0 || height == 0 || width > 8192 || height > 8192 || formatBytesPerPixel(format) < 2 ||
        format == FMT_V8U8 || format == FMT_A8L8)
        return GFXERR_INVALIDCALL;
    GfxSurfaceDesc d;
    d.format = format;
    d.usage = USAGE_RENDERTARGET;
    d.width = width;
    d.height = height;
    d.size = width * height * uint32_t(formatBytesPerPixel(format));
    GfxSurface* s = new GfxSurface(context_, GfxSurface::Kind::ColourTarget, d);
    s->glTarget_ = GL_TEXTURE_2D;
    s->ownsGlObject_ = true;
    context_->stats.textureGlBytes += uint64_t(width) * height * 4;
    glGenTextures(1, &s->glTexture_);
    // The binding is put back afterwards, so making a target leaves the caller's bound texture
    // alone.
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, s->glTexture_);
    // The texture has one level. With GL's default maximum, a mipmapping filter would expect a
    // full chain and treat the texture as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    *surface = s;
    return GFX_OK;
}

GfxResult GfxDevice::createDepthStencilSurface(uint32_t width, uint32_t height, GfxFormat format, uint32_t,
                                               GfxSurface** surface)
{
    if (!surface || width == 0 || height == 0 || width > 8192 || height > 8192 || !formatIsDepth(format))
        return GFXERR_INVALIDCALL;
    GfxSurfaceDesc d;
    d.format = format;
    d.usage = USAGE_DEPTHSTENCIL;
    d.width = width;
    d.height = height;
    GfxSurface* s = new GfxSurface(context_, GfxSurface::Kind::Depth, d);
    s->ownsGlObject_ = true;
    context_->stats.textureGlBytes += uint64_t(width) * height * 4;
    glGenRenderbuffers(1, &s->glRenderbuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, s->glRenderbuffer_);
    // Only FMT_D24S8 gets stencil bits, which is the same test that bindTarget() and clear() make.
    glRenderbufferStorage(GL_RENDERBUFFER, format == FMT_D24S8 ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT16,
                          GLsizei(width), GLsizei(height));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    *surface = s;
    return GFX_OK;
}

GfxResult GfxDevice::createImageSurface(uint32_t width, uint32_t height, GfxFormat format, GfxSurface** surface)
{
    if (!surface || width == 0 || height == 0 || width > 16384 || height > 16384 || formatBytesPerPixel(format) == 0)
        return GFXERR_INVALIDCALL;
    GfxSurfaceDesc d;
    d.format = format;
    d.pool = POOL_SYSTEMMEM;
    d.width = width;
    d.height = height;
    // At four bytes a pixel the largest surface, 16384 by 16384, takes 2^30 bytes, which still
    // fits the 32-bit size.
    d.size = width * height * uint32_t(formatBytesPerPixel(format));
    GfxSurface* s = new GfxSurface(context_, GfxSurface::Kind::Memory, d);
    s->memory_.assign(d.size, 0);
    *surface = s;
    return GFX_OK;
}

// Copies rectangles between two different surfaces of one format, without scaling. Each goes to
// its entry in destPoints, or to its own position when there are none; a null list or a count of 0
// means the whole source. The copy is made inside GL where the conditions below allow it, else
// through locked memory.
GfxResult GfxDevice::copyRects(GfxSurface* source, const GfxRect* sourceRects, uint32_t count, GfxSurface* dest,
                               const GfxPoint* destPoints)
{
    if (!source || !dest || source == dest || source->desc_.format != dest->desc_.format ||
        source->kind_ == GfxSurface::Kind::Depth || dest->kind_ == GfxSurface::Kind::Depth)
        return GFXERR_INVALIDCALL;
    GfxRect whole{0, 0, int32_t(source->desc_.width), int32_t(source->desc_.height)};
    if (count == 0 || !sourceRects)
        count = 1, sourceRects = &whole;
    // Right and bottom edges lie outside the rectangle, so {0, 0, 64, 64} is 64 pixels wide; it
    // fits at x = 192 in a surface 256 wide but not at 193. Empty and inverted rectangles fail as
    // well.
    const auto inside = [&](const GfxRect& s, GfxPoint at) {
        return s.left >= 0 && s.top >= 0 && s.left < s.right && s.top < s.bottom &&
               s.right <= int32_t(source->desc_.width) && s.bottom <= int32_t(source->desc_.height) && at.x >= 0 &&
               at.y >= 0 && at.x + (s.right - s.left) <= int32_t(dest->desc_.width) &&
               at.y + (s.bottom - s.top) <= int32_t(dest->desc_.height);
    };
    // Reading a 32-bit target back and sending it again gives GL the same
    // texels it already has; 16-bit formats lose bits on the way, so they keep it.
    if (context_->pixelsStayInGl && context_->alive && source->kind_ == GfxSurface::Kind::ColourTarget &&
        dest->kind_ != GfxSurface::Kind::Memory && formatBytesPerPixel(source->desc_.format) == 4) {
        // All rectangles are checked before the first is copied, so a refusal on this path changes
        // nothing.
        for (uint32_t i = 0; i < count; ++i) {
            const GfxPoint at = destPoints ? destPoints[i] : GfxPoint{sourceRects[i].left, sourceRects[i].top};
            if (!inside(sourceRects[i], at))
                return GFXERR_INVALIDCALL;
        }
        for (uint32_t i = 0; i < count; ++i)
            copyInGl(source, sourceRects[i], dest,
                     destPoints ? destPoints[i] : GfxPoint{sourceRects[i].left, sourceRects[i].top});
        return GFX_OK;
    }
    GfxLockedRect from, to;
    // Both surfaces stay locked through the loop, and each way out has to undo the locks taken so
    // far.
    GfxResult r = source->lockRect(from, nullptr, LOCK_READONLY);
    if (gfxFailed(r))
        return r;
    r = dest->lockRect(to, nullptr, 0);
    if (gfxFailed(r)) {
        source->unlockRect();
        return r;
    }
    const int bpp = formatBytesPerPixel(source->desc_.format);
    for (uint32_t i = 0; i < count; ++i) {
        const GfxRect& s = sourceRects[i];
        const GfxPoint at = destPoints ? destPoints[i] : GfxPoint{s.left, s.top};
        // This path checks as it goes, so rectangles before the bad one have already been copied
        // when the error comes back. Leaving by break lets the unlocks below run.
        if (!inside(s, at)) {
            r = GFXERR_INVALIDCALL;
            break;
        }
        ++context_->stats.copies;
        context_->stats.copiedPixels += uint64_t(s.right - s.left) * uint64_t(s.bottom - s.top);
        // Rows are copied one by one because the two pitches may differ. At 4 bytes a pixel and a
        // pitch of 1024, pixel (10, 3) starts at byte 3 * 1024 + 40 = 3112.
        for (int32_t y = s.top; y < s.bottom; ++y)
            std::memcpy(static_cast<uint8_t*>(to.bits) + size_t(at.y + y - s.top) * size_t(to.pitch) + size_t(at.x) * size_t(bpp),
                        static_cast<const uint8_t*>(from.bits) + size_t(y) * size_t(from.pitch) + size_t(s.left) * size_t(bpp),
                        size_t(s.right - s.left) * size_t(bpp));
    }
    source->unlockRect();
    dest->unlockRect();
    return r;
}

// Attaches the source to the utility framebuffer and copies from there into the destination
// texture. It expects rectangles that copyRects() has checked, and puts back the read framebuffer
// and texture binding it found.
void GfxDevice::copyInGl(GfxSurface* source, const GfxRect& from, GfxSurface* dest, GfxPoint to)
{
    ++context_->stats.copies;
    context_->stats.copiedPixels += uint64_t(from.right - from.left) * uint64_t(from.bottom - from.top);
    // Both keep their top row at GL's y = 0, so rows copy straight across.
    GLint previousRead = 0, previousTexture = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, context_->utilityFramebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, source->glTarget_, source->glTexture_,
                           GLint(source->level_));
    // A cube face is copied to through its own target but bound through GL_TEXTURE_CUBE_MAP; a
    // plain texture uses one target for both.
    const bool cube = dest->glTarget_ != GL_TEXTURE_2D;
    const GLenum bind = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    glGetIntegerv(cube ? GL_TEXTURE_BINDING_CUBE_MAP : GL_TEXTURE_BINDING_2D, &previousTexture);
    glBindTexture(bind, dest->glTexture_);
    glCopyTexSubImage2D(dest->glTarget_, GLint(dest->level_), to.x, to.y, from.left, from.top, from.right - from.left,
                        from.bottom - from.top);
    glBindTexture(bind, GLuint(previousTexture));
    // Detached so that the utility framebuffer does not hold on to a texture that may be deleted
    // later.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previousRead));
    // Only a texture level has an owner to tell that its image in GL has changed; a render target
    // surface has none.
    if (dest->kind_ == GfxSurface::Kind::TextureLevel)
        dest->owner_->markGlNewer(dest->face_, dest->level_);
}

// ---- vertex input -------------------------------------------------------------

GfxResult GfxDevice::setVertexShader(uint32_t fvf)
{
    // A format without a size or a position is refused, as draw() reads a position at the start of
    // each vertex.
    if (fvfVertexSize(fvf) == 0 || !(fvf & FVF_POSITION_MASK))
        return GFXERR_INVALIDCALL;
    fvf_ = fvf;
    return GFX_OK;
}

GfxResult GfxDevice::getVertexShader(uint32_t& fvf) const
{
    fvf = fvf_;
    return GFX_OK;
}

GfxResult GfxDevice::setStreamSource(uint32_t stream, GfxVertexBuffer* vb, uint32_t stride)
{
    if (stream != 0)
        return GFXERR_INVALIDCALL;
    // Retained before the old one is released, in case it is the same buffer. The stride is
    // checked only when drawing, because the vertex format may still change.
    if (vb)
        vb->addRef();
    if (stream_)
        stream_->release();
    stream_ = vb;
    streamStride_ = stride;
    return GFX_OK;
}

GfxResult GfxDevice::setIndices(GfxIndexBuffer* ib, uint32_t baseVertexIndex)
{
    if (ib)
        ib->addRef();
    if (indices_)
        indices_->release();
    indices_ = ib;
    // The draw call applies the base by moving the vertex pointer, so the stored indices stay as
    // they are.
    baseVertexIndex_ = baseVertexIndex;
    return GFX_OK;
}

// Refuses a draw that would read past the vertex buffer. With 960 bytes at a stride of 24 there
// are 40 vertices, so one triangle from vertex 37 ends at 40 and passes, while one from 38 does
// not. draw() gets a pointer to the start vertex and counts from 0.
GfxResult GfxDevice::drawPrimitive(GfxPrimitiveType type, uint32_t startVertex, uint32_t primitiveCount)
{
    const uint32_t n = indexCount(type, primitiveCount);
    if (!stream_ || streamStride_ < fvfVertexSize(fvf_) || n == 0)
        return GFXERR_INVALIDCALL;
    const uint64_t available = stream_->size() / streamStride_;
    if (uint64_t(startVertex) + n > available)
        return GFXERR_INVALIDCALL;
    draw(type, primitiveCount, stream_->data() + size_t(startVertex) * streamStride_, streamStride_, n, nullptr,
         FMT_UNKNOWN);
    return GFX_OK;
}

// The two unnamed parameters are not used, since draw() finds the range of the indices itself. Two
// triangles from start index 6 with 16-bit indices need (6 + 6) * 2 = 24 bytes of the index
// buffer.
GfxResult GfxDevice::drawIndexedPrimitive(GfxPrimitiveType type, uint32_t, uint32_t, uint32_t startIndex,
                                          uint32_t primitiveCount)
{
    const uint32_t n = indexCount(type, primitiveCount);
    if (!stream_ || !indices_ || streamStride_ < fvfVertexSize(fvf_) || n == 0)
        return GFXERR_INVALIDCALL;
    const uint32_t indexSize = indices_->format() == FMT_INDEX16 ? 2 : 4;
    if ((uint64_t(startIndex) + n) * indexSize > indices_->size())
        return GFXERR_INVALIDCALL;
    const uint64_t available = stream_->size() / streamStride_;
    if (baseVertexIndex_ >= available)
        return GFXERR_INVALIDCALL;
    // Indices count from the base vertex, so their limit is what remains after it: 100 vertices
    // with a base of 60 allow indices 0 to 39.
    const uint32_t vertexCount = uint32_t(available - baseVertexIndex_);
    draw(type, primitiveCount, stream_->data() + size_t(baseVertexIndex_) * streamStride_, streamStride_, vertexCount,
         indices_->data() + size_t(startIndex) * indexSize, indices_->format());
    return GFX_OK;
}

// No size is known for the caller's memory, so it has to hold n vertices of the given stride and
// stay valid until the call returns.
GfxResult GfxDevice::drawPrimitiveUP(GfxPrimitiveType type, uint32_t primitiveCount, const void* vertices, uint32_t stride)
{
    const uint32_t n = indexCount(type, primitiveCount);
    if (!vertices || stride < fvfVertexSize(fvf_) || n == 0)
        return GFXERR_INVALIDCALL;
    draw(type, primitiveCount, static_cast<const uint8_t*>(vertices), stride, n, nullptr, FMT_UNKNOWN);
    return GFX_OK;
}

GfxResult GfxDevice::drawIndexedPrimitiveUP(GfxPrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                            uint32_t primitiveCount, const void* indices, GfxFormat indexFormat,
                                            const void* vertices, uint32_t stride)
{
    const uint32_t n = indexCount(type, primitiveCount);
    if (!vertices || !indices || stride < fvfVertexSize(fvf_) || n == 0 ||
        (indexFormat != FMT_INDEX16 && indexFormat != FMT_INDEX32))
        return GFXERR_INVALIDCALL;
    // Indices count from the start of the vertices, not from minIndex. With a minIndex of 10 and
    // 20 vertices the limit is 30, so 29 is the highest index accepted.
    draw(type, primitiveCount, static_cast<const uint8_t*>(vertices), stride, minIndex + vertexCount, indices,
         indexFormat);
    return GFX_OK;
}

// ---- drawing ------------------------------------------------------------------

void GfxDevice::applyRenderStates()
{
    // Sends the recorded states as one block once any of them has changed. Ambient light, the
    // specular switch and the texture factor are left to applyLights() and applyStages().
    if (!renderStatesDirty_)
        return;
    renderStatesDirty_ = false;
    const auto& rs = renderStates_;
    const bool depthTest = depthStencil_ && rs[RS_ZENABLE] != ZB_FALSE;
    depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    glDepthFunc(glCompare(rs[RS_ZFUNC]));
    glDepthMask(rs[RS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    glPolygonMode(GL_FRONT_AND_BACK, rs[RS_FILLMODE] == FILL_POINT ? GL_POINT
                                     : rs[RS_FILLMODE] == FILL_WIREFRAME ? GL_LINE : GL_FILL);
    glShadeModel(rs[RS_SHADEMODE] == SHADE_FLAT ? GL_FLAT : GL_SMOOTH);
    rs[RS_ALPHATESTENABLE] ? glEnable(GL_ALPHA_TEST) : glDisable(GL_ALPHA_TEST);
    // The reference is one byte scaled like a colour channel, so 0x80 becomes 128 / 255.
    glAlphaFunc(glCompare(rs[RS_ALPHAFUNC]), float(rs[RS_ALPHAREF] & 0xFF) / 255.0f);
    rs[RS_ALPHABLENDENABLE] ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    glBlendFunc(glBlendFactor(rs[RS_SRCBLEND]), glBlendFactor(rs[RS_DESTBLEND]));
    switch (rs[RS_BLENDOP]) {
    case BLENDOP_SUBTRACT: glBlendEquation(GL_FUNC_SUBTRACT); break;
    case BLENDOP_REVSUBTRACT: glBlendEquation(GL_FUNC_REVERSE_SUBTRACT); break;
    case BLENDOP_MIN: glBlendEquation(GL_MIN); break;
    case BLENDOP_MAX: glBlendEquation(GL_MAX); break;
    default: glBlendEquation(GL_FUNC_ADD); break;
    }
    // Window coordinates match ours (top row at y = 0), so a triangle that is
    // clockwise on the screen has positive area: GL's counter-clockwise.
    glFrontFace(GL_CCW);
    if (rs[RS_CULLMODE] == CULL_NONE) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        // Front faces are the ones clockwise on the screen, so culling clockwise triangles means
        // culling GL_FRONT.
        glCullFace(rs[RS_CULLMODE] == CULL_CW ? GL_FRONT : GL_BACK);
    }
    rs[RS_DITHERENABLE] ? glEnable(GL_DITHER) : glDisable(GL_DITHER);
    const bool stencil = rs[RS_STENCILENABLE] && depthStencil_ && depthStencil_->desc_.format == FMT_D24S8;
    stencil ? glEnable(GL_STENCIL_TEST) : glDisable(GL_STENCIL_TEST);
    glStencilFunc(glCompare(rs[RS_STENCILFUNC]), GLint(rs[RS_STENCILREF] & 0xFF), rs[RS_STENCILMASK]);
    glStencilOp(glStencilOperation(rs[RS_STENCILFAIL]), glStencilOperation(rs[RS_STENCILZFAIL]),
                glStencilOperation(rs[RS_STENCILPASS]));
    glStencilMask(rs[RS_STENCILWRITEMASK]);
    const uint32_t cw = rs[RS_COLORWRITEENABLE];
    // The bits stand for red, green, blue and alpha from the lowest up, so 7 writes the colour and
    // leaves alpha alone.
    glColorMask(cw & 1 ? GL_TRUE : GL_FALSE, cw & 2 ? GL_TRUE : GL_FALSE, cw & 4 ? GL_TRUE : GL_FALSE,
                cw & 8 ? GL_TRUE : GL_FALSE);
    rs[RS_NORMALIZENORMALS] ? glEnable(GL_NORMALIZE) : glDisable(GL_NORMALIZE);
    // GL adds the offset to the depth, where smaller is nearer, so the bias is negated to lift
    // polygons off coplanar ones. A bias of 4 gives -4 for both factors.
    const float bias = float(rs[RS_ZBIAS] & 0xFF);
    if (bias > 0) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-bias, -bias);
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    for (int i = 0; i < 6; ++i)
        (rs[RS_CLIPPLANEENABLE] >> i) & 1 ? glEnable(GLenum(GL_CLIP_PLANE0 + i)) : glDisable(GLenum(GL_CLIP_PLANE0 + i));
    float fog[4];
    colourToFloats(rs[RS_FOGCOLOR], fog);
    glFogfv(GL_FOG_COLOR, fog);
    // The table mode wins when both modes are set, and anything but the two exponential modes
    // becomes linear.
    const uint32_t fogMode = rs[RS_FOGTABLEMODE] != FOG_NONE ? rs[RS_FOGTABLEMODE] : rs[RS_FOGVERTEXMODE];
    glFogi(GL_FOG_MODE, fogMode == FOG_EXP ? GL_EXP : fogMode == FOG_EXP2 ? GL_EXP2 : GL_LINEAR);
    // Linear fog that starts where it ends is a step: clear nearer, full beyond.
    // GL would divide by the zero range; a range one step wide is that step.
    const float fogStart = bitsFloat(rs[RS_FOGSTART]);
    float fogEnd = bitsFloat(rs[RS_FOGEND]);
    if (fogEnd == fogStart)
        fogEnd = std::nextafter(fogStart, std::numeric_limits<float>::infinity());
    glFogf(GL_FOG_START, fogStart);
    glFogf(GL_FOG_END, fogEnd);
    glFogf(GL_FOG_DENSITY, bitsFloat(rs[RS_FOGDENSITY]));
    // GL rejects a size of 0 or less, so 1 is the smallest passed on.
    glPointSize(std::clamp(bitsFloat(rs[RS_POINTSIZE]), 1.0f, 64.0f));
}

void GfxDevice::applyLights()
{
    // In a draw this has to run before applyTransforms(), because sending lights leaves only the
    // view in the modelview matrix. The material has its own flag, so it can be sent alone without
    // touching that matrix.
    if (!lightsDirty_ && !materialDirty_)
        return;
    if (lightsDirty_) {
        lightsDirty_ = false;
        // Lights and clip planes are given in world space; GL takes them
        // through the modelview current when they are set.
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(&view_.m[0][0]);
        float ambient[4];
        colourToFloats(renderStates_[RS_AMBIENT], ambient);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, renderStates_[RS_LOCALVIEWER] ? GL_TRUE : GL_FALSE);
        int unit = 0;
        for (const auto& [index, on] : lightEnabled_) {
            // Units are filled without gaps, so enabled lights 3 and 7 on their own take units 0
            // and 1 between them. Once eight are in use, the rest are skipped.
            if (!on || unit >= 8)
                continue;
            // lightEnable() makes an entry in lights_ before it switches an index on, so this
            // lookup finds one.
            const GfxLight& l = lights_[index];
            const GLenum gl = GLenum(GL_LIGHT0 + unit++);
            glEnable(gl);
            glLightfv(gl, GL_DIFFUSE, &l.diffuse.r);
            glLightfv(gl, GL_SPECULAR, &l.specular.r);
            glLightfv(gl, GL_AMBIENT, &l.ambient.r);
            if (l.type == LIGHT_DIRECTIONAL) {
                // A fourth component of 0 makes the light directional, and GL wants the vector
                // towards the light. One shining along (0, -1, 0) is sent as (0, 1, 0, 0).
                const float p[4] = {-l.direction.x, -l.direction.y, -l.direction.z, 0};
                glLightfv(gl, GL_POSITION, p);
                // The unit may have held a point or spot light before, so the cone and the
                // attenuation are reset.
                glLightf(gl, GL_SPOT_CUTOFF, 180);
                glLightf(gl, GL_CONSTANT_ATTENUATION, 1);
                glLightf(gl, GL_LINEAR_ATTENUATION, 0);
                glLightf(gl, GL_QUADRATIC_ATTENUATION, 0);
            } else {
                const float p[4] = {l.position.x, l.position.y, l.position.z, 1};
                glLightfv(gl, GL_POSITION, p);
                glLightf(gl, GL_CONSTANT_ATTENUATION, l.attenuation0);
                glLightf(gl, GL_LINEAR_ATTENUATION, l.attenuation1);
                glLightf(gl, GL_QUADRATIC_ATTENUATION, l.attenuation2);
                if (l.type == LIGHT_SPOT) {
                    glLightfv(gl, GL_SPOT_DIRECTION, &l.direction.x);
                    // phi is the whole cone in radians, while GL takes half of it in degrees:
                    // 1.5708 is halved to 0.7854, which is 45 degrees. For a spot GL accepts 0 to
                    // 90.
                    glLightf(gl, GL_SPOT_CUTOFF, std::clamp(l.phi * 0.5f * 57.29578f, 0.0f, 90.0f));
                    glLightf(gl, GL_SPOT_EXPONENT, std::clamp(l.falloff, 0.0f, 128.0f));
                } else {
                    glLightf(gl, GL_SPOT_CUTOFF, 180);
                }
            }
        }
        // Units left on by an earlier, larger set of lights would go on shining.
        for (; unit < 8; ++unit)
            glDisable(GLenum(GL_LIGHT0 + unit));
        for (int i = 0; i < 6; ++i) {
            // GL carries the plane through the inverse of the modelview current at this call,
            // which is the view loaded above.
            const double p[4] = {clipPlanes_[i][0], clipPlanes_[i][1], clipPlanes_[i][2], clipPlanes_[i][3]};
            glClipPlane(GLenum(GL_CLIP_PLANE0 + i), p);
        }
    }
    if (materialDirty_) {
        materialDirty_ = false;
        const GfxColourValue black{0, 0, 0, 0};
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &material_.ambient.r);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &material_.diffuse.r);
        // Switching specular off is done with a black material colour, which leaves the lights'
        // own specular values as they are.
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR,
                     renderStates_[RS_SPECULARENABLE] ? &material_.specular.r : &black.r);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &material_.emissive.r);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(material_.power, 0.0f, 128.0f));
    }
}

void GfxDevice::applyTransforms(bool pretransformed)
{
    const GfxViewport& vp = viewport_;
    glViewport(GLint(vp.x), GLint(vp.y), GLsizei(vp.width), GLsizei(vp.height));
    glMatrixMode(GL_PROJECTION);
    if (pretransformed) {
        // Vertices arrive as (x w, y w, z w, w) in pixels of the target; undo
        // GL's viewport mapping and put pixel centres at integers.
        glDepthRange(0, 1);
        Matrix p;
        // With the offset in row 3, x becomes 2 (x + 0.5 - vp.x) / width - 1. A vertex at x = 100
        // with w = 2 arrives as 200; in a viewport 200 wide at 0 it gives (200 * 0.01 - 2 * 0.995)
        // / 2 = 0.005, which GL places at 100.5, the centre of pixel 100.
        p.m[0][0] = 2.0f / float(vp.width);
        p.m[1][1] = 2.0f / float(vp.height);
        // Depth 0 to 1 becomes -1 to 1, and the depth range set above brings it back unchanged, so
        // the viewport's minZ and maxZ do not affect these vertices.
        p.m[2][2] = 2.0f;
        p.m[3][0] = 2.0f * (0.5f - float(vp.x)) / float(vp.width) - 1.0f;
        p.m[3][1] = 2.0f * (0.5f - float(vp.y)) / float(vp.height) - 1.0f;
        p.m[3][2] = -1.0f;
        p.m[3][3] = 1.0f;
        glLoadMatrixf(&p.m[0][0]);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    } else {
        glDepthRange(vp.minZ, vp.maxZ);
        // With row vectors the left matrix acts first, so this is the projection followed by the
        // change to GL's conventions. Stored row by row with the translation last, the matrices
        // already have the memory layout glLoadMatrixf reads, and nothing is transposed.
        const Matrix p = matrixMultiply(projection_, clipToGl(vp.width, vp.height));
        glLoadMatrixf(&p.m[0][0]);
        glMatrixMode(GL_MODELVIEW);
        const Matrix mv = matrixMultiply(world_, view_);
        glLoadMatrixf(&mv.m[0][0]);
    }
}

bool GfxDevice::fogActive(bool pretransformed) const
{
    // Fog needs a mode as well as the switch; pre-transformed vertices carry no camera depth for it.
    return renderStates_[RS_FOGENABLE] && !pretransformed &&
           (renderStates_[RS_FOGTABLEMODE] != FOG_NONE || renderStates_[RS_FOGVERTEXMODE] != FOG_NONE);
}

// Switches the shader on when stage 0 asks for the bump operation and at least two stages are
// usable. The result tells applyStages() whether the shader replaces the combiners. Samplers 0 and
// 1 read the texture units of the same numbers.
bool GfxDevice::applyBumpProgram(int stages)
{
    const auto& s0 = stageStates_[0];
    if (!bumpProgram_ || stages < 2 || s0[TSS_COLOROP] != TOP_BUMPENVMAP)
        return false;
    glUseProgram(bumpProgram_);
    glUniform1i(bumpLocations_[0], 0);
    glUniform1i(bumpLocations_[1], 1);
    glUniform4f(bumpLocations_[2], bitsFloat(s0[TSS_BUMPENVMAT00]), bitsFloat(s0[TSS_BUMPENVMAT01]),
                bitsFloat(s0[TSS_BUMPENVMAT10]), bitsFloat(s0[TSS_BUMPENVMAT11]));
    const auto& s1 = stageStates_[1];
    // Stage 1 is reduced to two cases: the texture alone when its operation picks a first argument
    // that is the texture, and otherwise texture times vertex colour.
    glUniform1i(bumpLocations_[3], s1[TSS_COLOROP] == TOP_SELECTARG1 && s1[TSS_COLORARG1] == TA_TEXTURE ? 2 : 1);
    glUniform1i(bumpLocations_[4], fogActive(false) ? 1 : 0);
    return true;
}

namespace {

// A combiner input in GL's terms: where the value comes from, and whether its colour or alpha is
// used, as it is or taken from 1.
struct GlArg {
    GLenum source;
    GLenum operand;
};

// The masked bits name the source and the flags change the operand. Stage 0 has no stage before
// it, so the current colour there means the vertex colour. In the colour half, TA_TEXTURE with
// TA_COMPLEMENT gives GL_TEXTURE and GL_ONE_MINUS_SRC_COLOR.
GlArg glArgument(uint32_t arg, bool alpha, bool firstStage)
{
    GlArg a{GL_PREVIOUS, alpha ? GLenum(GL_SRC_ALPHA) : GLenum(GL_SRC_COLOR)};
    switch (arg & TA_SELECTMASK) {
    case TA_DIFFUSE: a.source = GL_PRIMARY_COLOR; break;
    case TA_CURRENT: a.source = firstStage ? GL_PRIMARY_COLOR : GL_PREVIOUS; break;
    case TA_TEXTURE: a.source = GL_TEXTURE; break;
    case TA_TFACTOR: a.source = GL_CONSTANT; break;
    default: a.source = GL_PRIMARY_COLOR; break;
    }
    const bool complement = (arg & TA_COMPLEMENT) != 0;
    // GL accepts only alpha operands in the alpha half. In the colour half, replication spreads
    // alpha over red, green and blue.
    if (alpha || (arg & TA_ALPHAREPLICATE))
        a.operand = complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    else
        a.operand = complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
    return a;
}

// One half (colour or alpha) of a stage's combiner.
void combine(uint32_t op, uint32_t arg1, uint32_t arg2, bool alpha, bool firstStage)
{
    const GLenum combineName = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
    const GLenum src[3] = {GL_SRC0_RGB, GL_SRC1_RGB, GL_SRC2_RGB};
    const GLenum srcA[3] = {GL_SRC0_ALPHA, GL_SRC1_ALPHA, GL_SRC2_ALPHA};
    const GLenum opr[3] = {GL_OPERAND0_RGB, GL_OPERAND1_RGB, GL_OPERAND2_RGB};
    const GLenum oprA[3] = {GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA};
    auto setArg = [&](int i, GlArg a) {
        glTexEnvi(GL_TEXTURE_ENV, alpha ? srcA[i] : src[i], GLint(a.source));
        glTexEnvi(GL_TEXTURE_ENV, alpha ? oprA[i] : opr[i], GLint(a.operand));
    };
    // Modulation is the starting point, and operations without a case below keep it.
    GLenum mode = GL_MODULATE;
    float scale = 1;
    const GlArg a1 = glArgument(arg1, alpha, firstStage), a2 = glArgument(arg2, alpha, firstStage);
    setArg(0, a1);
    setArg(1, a2);
    // Interpolation gives arg1 * a + arg2 * (1 - a), where a is the alpha of the named source.
    // With arg1 = 1, arg2 = 0 and a = 0.25 the result is 0.25.
    auto blendBy = [&](GLenum source) {
        mode = GL_INTERPOLATE;
        setArg(2, {source, GL_SRC_ALPHA});
    };
    switch (op) {
    case TOP_SELECTARG1: mode = GL_REPLACE; break;
    // GL_REPLACE reads input 0 only, so the second argument is moved there.
    case TOP_SELECTARG2: mode = GL_REPLACE, setArg(0, a2); break;
    // The factor is applied by the output scale: 0.5 * 0.75 doubled gives 0.75.
    case TOP_MODULATE2X: scale = 2; break;
    case TOP_MODULATE4X: scale = 4; break;
    case TOP_ADD: mode = GL_ADD; break;
    case TOP_ADDSIGNED: mode = GL_ADD_SIGNED; break;
    case TOP_ADDSIGNED2X: mode = GL_ADD_SIGNED, scale = 2; break;
    case TOP_SUBTRACT: mode = GL_SUBTRACT; break;
    case TOP_BLENDDIFFUSEALPHA: blendBy(GL_PRIMARY_COLOR); break;
    case TOP_BLENDTEXTUREALPHA: blendBy(GL_TEXTURE); break;
    case TOP_BLENDFACTORALPHA: blendBy(GL_CONSTANT); break;
    case TOP_BLENDCURRENTALPHA: blendBy(firstStage ? GL_PRIMARY_COLOR : GL_PREVIOUS); break;
    // When the colour half uses GL_DOT3_RGBA, GL writes the dot product to alpha too, so the alpha
    // half's result does not count.
    case TOP_DOTPRODUCT3: mode = alpha ? GL_MODULATE : GL_DOT3_RGBA; break;
    default: break;
    }
    glTexEnvi(GL_TEXTURE_ENV, combineName, GLint(mode));
    // Sent each time, as a scale left by an earlier doubling operation would brighten this one.
    glTexEnvf(GL_TEXTURE_ENV, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE, scale);
}

// Filter and address settings belong to the GL texture object, so the cache passed in is the
// texture's own. If its eight values match the wanted ones, nothing is sent. A setting added below
// has to join the list too, or a change in it alone would go unnoticed.
void applySampler(GfxBaseTexture& t, GLenum target, const std::array<uint32_t, TSS_COUNT>& s,
                  std::array<uint32_t, 8>& cache)
{
    const std::array<uint32_t, 8> want = {s[TSS_MAGFILTER], s[TSS_MINFILTER], s[TSS_MIPFILTER], s[TSS_ADDRESSU],
                                          s[TSS_ADDRESSV], s[TSS_MAXMIPLEVEL], s[TSS_MIPMAPLODBIAS], s[TSS_BORDERCOLOR]};
    if (want == cache)
        return;
    cache = want;
    const bool magLinear = s[TSS_MAGFILTER] >= TEXF_LINEAR;
    const bool minLinear = s[TSS_MINFILTER] >= TEXF_LINEAR;
    GLenum minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
    // Mip filters matter only with more than one level. Linear minification with point mip
    // selection gives GL_LINEAR_MIPMAP_NEAREST: the first word is the filter within a level, the
    // last the one between levels.
    if (t.levelCount() > 1 && s[TSS_MIPFILTER] == TEXF_POINT)
        minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (t.levelCount() > 1 && s[TSS_MIPFILTER] >= TEXF_LINEAR)
        minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GLint(glAddress(s[TSS_ADDRESSU])));
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GLint(glAddress(s[TSS_ADDRESSV])));
    glTexParameteri(target, GL_TEXTURE_WRAP_R, GLint(glAddress(s[TSS_ADDRESSV])));
    // The stage's maximum mip level is the most detailed level it may use.
    glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, GLint(std::min(s[TSS_MAXMIPLEVEL], t.levelCount() - 1)));
    glTexParameterf(target, GL_TEXTURE_LOD_BIAS, bitsFloat(s[TSS_MIPMAPLODBIAS]));
    float border[4];
    colourToFloats(s[TSS_BORDERCOLOR], border);
    glTexParameterfv(target, GL_TEXTURE_BORDER_COLOR, border);
}

} // namespace

void GfxDevice::applyStages(bool pretransformed)
{
    // A stage without a texture, or disabled, ends the cascade.
    int active = 0;
    while (active < MAX_TEXTURE_STAGES && textures_[active] && stageStates_[active][TSS_COLOROP] != TOP_DISABLE)
        ++active;
    // The shader is tried first, as the rest depends on the outcome. If stage 0 asks for the bump
    // operation and the shader is not used, the geometry is drawn untextured, because combine()
    // has no case for it.
    const bool bump = applyBumpProgram(active);
    if (!bump) {
        glUseProgram(0);
        if (active > 0 && stageStates_[0][TSS_COLOROP] == TOP_BUMPENVMAP)
            active = 0;
    }
    // draw() uses this count to decide which stages get coordinate arrays. The shader reads two
    // textures, so further stages are cut off.
    activeStages_ = bump ? std::min(active, 2) : active;
    for (int i = 0; i < MAX_TEXTURE_STAGES; ++i) {
        glActiveTexture(GLenum(GL_TEXTURE0 + i));
        // GL keeps these switches for each unit, and an earlier draw may have left them on.
        if (i >= active || (bump && i >= 2)) {
            glDisable(GL_TEXTURE_2D);
            glDisable(GL_TEXTURE_CUBE_MAP);
            glDisable(GL_TEXTURE_GEN_S), glDisable(GL_TEXTURE_GEN_T), glDisable(GL_TEXTURE_GEN_R), glDisable(GL_TEXTURE_GEN_Q);
            continue;
        }
        const auto& s = stageStates_[i];
        GfxBaseTexture& t = *textures_[i];
        const bool cube = t.type() == RTYPE_CUBETEXTURE;
        const GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
        // The unit may have held the other kind of texture, and with both enabled GL would prefer
        // the cube map.
        glDisable(cube ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP);
        glEnable(target);
        glBindTexture(target, t.glName_);
        applySampler(t, target, s, t.samplerState_);

        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        combine(s[TSS_COLOROP], s[TSS_COLORARG1], s[TSS_COLORARG2], false, i == 0);
        combine(s[TSS_ALPHAOP] == TOP_DISABLE ? TOP_SELECTARG2 : s[TSS_ALPHAOP], s[TSS_ALPHAARG1],
                s[TSS_ALPHAARG2] == TA_CURRENT && s[TSS_ALPHAOP] == TOP_DISABLE ? TA_CURRENT : s[TSS_ALPHAARG2], true,
                i == 0);
        // The factor is one value for the device but a separate constant in each GL unit, so each
        // active stage is given it.
        float factor[4];
        colourToFloats(renderStates_[RS_TEXTUREFACTOR], factor);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);

        const uint32_t index = s[TSS_TEXCOORDINDEX];
        // The upper half selects how coordinates are generated; the lower half names the
        // coordinate set and is read by draw(). Pre-transformed vertices carry no camera-space
        // position to generate from.
        const uint32_t mode = index & 0xFFFF0000u;
        const bool generated = mode != TSS_TCI_PASSTHRU && !pretransformed;
        glDisable(GL_TEXTURE_GEN_S), glDisable(GL_TEXTURE_GEN_T), glDisable(GL_TEXTURE_GEN_R), glDisable(GL_TEXTURE_GEN_Q);
        if (generated) {
            GLenum gen = GL_EYE_LINEAR;
            if (mode == TSS_TCI_CAMERASPACENORMAL)
                gen = GL_NORMAL_MAP;
            else if (mode == TSS_TCI_CAMERASPACEREFLECTIONVECTOR)
                gen = GL_REFLECTION_MAP;
            // Eye planes are taken through the modelview current when set:
            // with the identity they give camera-space coordinates.
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            glLoadIdentity();
            const GLenum coords[4] = {GL_S, GL_T, GL_R, GL_Q};
            const GLenum enables[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
            for (int c = 0; c < 4; ++c) {
                // GL allows the normal and reflection modes for s, t and r only.
                if (gen != GL_EYE_LINEAR && c == 3)
                    break;
                float plane[4] = {0, 0, 0, 0};
                // Plane c picks out component c, so s, t, r and q become the camera-space x, y, z
                // and w.
                plane[c] = 1;
                glTexGeni(coords[c], GL_TEXTURE_GEN_MODE, GLint(gen));
                if (gen == GL_EYE_LINEAR)
                    glTexGenfv(coords[c], GL_EYE_PLANE, plane);
                glEnable(enables[c]);
            }
            glPopMatrix();
        }
        glClientActiveTexture(GLenum(GL_TEXTURE0 + i));
        // The texture matrix belongs to the active unit, so this relies on the glActiveTexture()
        // at the top of the loop.
        glMatrixMode(GL_TEXTURE);
        const uint32_t flags = s[TSS_TEXTURETRANSFORMFLAGS];
        if (flags == TTFF_DISABLE || pretransformed) {
            glLoadIdentity();
        } else {
            const Matrix m = glTextureMatrix(textureTransforms_[i], flags, generated);
            glLoadMatrixf(&m.m[0][0]);
        }
    }
    glActiveTexture(GL_TEXTURE0);
}

// Where the four public draw calls meet. They have checked the type and the stride, and pass a
// pointer to the vertex that index 0 refers to. An index at or above vertexCount drops the whole
// draw before GL state or counters change.
void GfxDevice::draw(GfxPrimitiveType type, uint32_t primitiveCount, const uint8_t* vertices, uint32_t stride,
                     uint32_t vertexCount, const void* indices, GfxFormat indexFormat)
{
    const uint32_t fvf = fvf_;
    const bool pretransformed = (fvf & FVF_POSITION_MASK) == FVF_XYZRHW;
    const uint32_t n = indexCount(type, primitiveCount);
    // Indices beyond the vertices given would read outside the caller's
    // memory. Their range, known from the check, spares GL its own search.
    uint32_t lowest = vertexCount, highest = 0;
    if (indices) {
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t v = indexFormat == FMT_INDEX16 ? static_cast<const uint16_t*>(indices)[i]
                                                          : static_cast<const uint32_t*>(indices)[i];
            if (v >= vertexCount)
                return;
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
    }
    ++context_->stats.drawCalls;
    context_->stats.vertices += n;
    context_->stats.primitives += primitiveCount;
    bindTarget();
    applyRenderStates();
    applyLights();
    applyTransforms(pretransformed);
    const bool lighting = !pretransformed && renderStates_[RS_LIGHTING];
    lighting ? glEnable(GL_LIGHTING) : glDisable(GL_LIGHTING);
    fogActive(pretransformed) ? glEnable(GL_FOG) : glDisable(GL_FOG);

    // offset walks through one vertex in the order position, normal, point size, diffuse,
    // specular, texture coordinates. With position, normal, diffuse and one coordinate set, these
    // start at 0, 12, 24 and 28. A field that is present but not used still has to move it on.
    uint32_t offset = 0;
    glEnableClientState(GL_VERTEX_ARRAY);
    if (pretransformed) {
        // The source vertices are read only, so converted positions go to this buffer, which is
        // kept between draws. GL reads it during the draw call below, so it must not be resized
        // before that.
        scratch_.resize(size_t(vertexCount) * 4);
        for (uint32_t v = 0; v < vertexCount; ++v) {
            float p[4];
            std::memcpy(p, vertices + size_t(v) * stride, sizeof p);
            // The fourth value is 1 / w. Position (100, 50, 0.5) with 0.5 gives w = 2 and is
            // stored as (200, 100, 1, 2). GL's division brings back the original point, while w
            // keeps texturing correct in perspective. A 0 is taken as w = 1 to avoid the division.
            const float w = p[3] != 0.0f ? 1.0f / p[3] : 1.0f;
            scratch_[v * 4 + 0] = p[0] * w;
            scratch_[v * 4 + 1] = p[1] * w;
            scratch_[v * 4 + 2] = p[2] * w;
            scratch_[v * 4 + 3] = w;
        }
        glVertexPointer(4, GL_FLOAT, 0, scratch_.data());
        offset = 16;
    } else {
        glVertexPointer(3, GL_FLOAT, GLsizei(stride), vertices);
        offset = 12;
    }
    if (fvf & FVF_NORMAL) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, GLsizei(stride), vertices + offset);
        offset += 12;
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
        // Without an array GL would go on using the last current normal. A zero normal gets no
        // diffuse light from the lamps.
        glNormal3f(0, 0, 0);
    }
    // The vertex's own point size is stepped over; the size in force comes from RS_POINTSIZE.
    if (fvf & FVF_PSIZE)
        offset += 4;
    if (fvf & FVF_DIFFUSE) {
        glEnableClientState(GL_COLOR_ARRAY);
        // A colour 0xAARRGGBB lies in little-endian memory as blue, green, red, alpha, which is
        // the order GL_BGRA reads.
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, GLsizei(stride), vertices + offset);
        offset += 4;
    } else {
        glDisableClientState(GL_COLOR_ARRAY);
        glColor4f(1, 1, 1, 1);
    }
    // With lighting on, GL ignores vertex colours unless the material is told to follow them,
    // which is done only if the format has a diffuse colour and the render states ask for it.
    const bool colourMaterial = lighting && (fvf & FVF_DIFFUSE) && renderStates_[RS_COLORVERTEX] &&
                                renderStates_[RS_DIFFUSEMATERIALSOURCE] == MCS_COLOR1;
    if (colourMaterial) {
        glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
    } else {
        glDisable(GL_COLOR_MATERIAL);
        // While the material followed vertex colours, GL overwrote its diffuse part, so the
        // recorded one is sent again. The lights' flag was cleared earlier in this draw, so this
        // call leaves the modelview matrix alone.
        materialDirty_ = true;
        applyLights();
    }
    if (fvf & FVF_SPECULAR)
        offset += 4;
    // Has to come before the coordinate arrays, which depend on the activeStages_ it works out.
    applyStages(pretransformed);
    const uint32_t sets = (fvf & FVF_TEXCOUNT_MASK) >> FVF_TEXCOUNT_SHIFT;
    for (int i = 0; i < MAX_TEXTURE_STAGES; ++i) {
        glClientActiveTexture(GLenum(GL_TEXTURE0 + i));
        const uint32_t set = stageStates_[i][TSS_TEXCOORDINDEX] & 0xFFFF;
        if (i < activeStages_ && set < sets) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            // A set takes two floats, so set 1 begins 8 bytes after set 0. Several stages may read
            // the same set; a stage whose set the format lacks gets no array.
            glTexCoordPointer(2, GL_FLOAT, GLsizei(stride), vertices + offset + set * 8);
        } else {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    }
    glClientActiveTexture(GL_TEXTURE0);
    if (indices)
        glDrawRangeElements(glPrimitive(type), lowest, highest, GLsizei(n),
                            indexFormat == FMT_INDEX16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT, indices);
    else
        glDrawArrays(glPrimitive(type), 0, GLsizei(n));
}

// ---- measurement ----------------------------------------------------------------

GfxStats GfxStats::operator-(const GfxStats& e) const
{
    // Subtracting an earlier snapshot gives the work done in between: 1500 draw calls now and 1200
    // then make 300.
    GfxStats d;
    d.drawCalls = drawCalls - e.drawCalls;
    d.vertices = vertices - e.vertices;
    d.primitives = primitives - e.primitives;
    d.stateChanges = stateChanges - e.stateChanges;
    d.targetSwitches = targetSwitches - e.targetSwitches;
    d.clears = clears - e.clears;
    d.clearedPixels = clearedPixels - e.clearedPixels;
    d.copies = copies - e.copies;
    d.copiedPixels = copiedPixels - e.copiedPixels;
    d.readBacks = readBacks - e.readBacks;
    d.readBackPixels = readBackPixels - e.readBackPixels;
    d.uploads = uploads - e.uploads;
    d.uploadedBytes = uploadedBytes - e.uploadedBytes;
    d.samplesPassed = samplesPassed - e.samplesPassed;
    // These last three are amounts held at the moment rather than running counts, so they are
    // copied, not subtracted.
    d.textureCopyBytes = textureCopyBytes;
    d.textureGlBytes = textureGlBytes;
    d.bufferBytes = bufferBytes;
    return d;
}

// Switches the copy inside GL that copyRects() can make. The setting sits in the shared context.
void GfxDevice::setPixelsStayInGl(bool on) { context_->pixelsStayInGl = on; }

GfxStats GfxDevice::stats() const
{
    // A running query cannot be read, so it is ended, added to the total and begun again. Asking
    // for the result waits until GL has finished the work, which makes this call slow while
    // counting is on.
    if (countingSamples_) {
        glEndQuery(GL_SAMPLES_PASSED);
        GLuint64 samples = 0;
        glGetQueryObjectui64v(sampleQuery_, GL_QUERY_RESULT, &samples);
        context_->stats.samplesPassed += samples;
        glBeginQuery(GL_SAMPLES_PASSED, sampleQuery_);
    }
    return context_->stats;
}

// A call that changes nothing returns at once, which keeps the begin and end of the query paired.
// The query name is made on first use and kept.
void GfxDevice::countSamples(bool on)
{
    if (on == countingSamples_)
        return;
    if (on) {
        if (!sampleQuery_)
            glGenQueries(1, &sampleQuery_);
        glBeginQuery(GL_SAMPLES_PASSED, sampleQuery_);
        countingSamples_ = true;
        return;
    }
    // Adds the samples counted so far. stats() starts the query again, so it has to be ended once
    // more here.
    stats();
    glEndQuery(GL_SAMPLES_PASSED);
    countingSamples_ = false;
}

// ---- cursor -------------------------------------------------------------------

GfxResult GfxDevice::setCursorProperties(uint32_t hotX, uint32_t hotY, GfxSurface* image)
{
    // The pixels go to SDL as 32-bit ARGB without conversion, so other formats are refused, as is
    // a hot spot outside the image.
    if (!image || image->desc_.format != FMT_A8R8G8B8 || hotX >= image->desc_.width || hotY >= image->desc_.height)
        return GFXERR_INVALIDCALL;
    GfxLockedRect locked;
    GfxResult r = image->lockRect(locked, nullptr, LOCK_READONLY);
    if (gfxFailed(r))
        return r;
    // SDL uses the locked memory itself rather than a copy, so its surface is freed before the
    // image is unlocked.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(locked.bits, int(image->desc_.width), int(image->desc_.height),
                                                        32, locked.pitch, SDL_PIXELFORMAT_ARGB8888);
    SDL_Cursor* cursor = s ? SDL_CreateColorCursor(s, int(hotX), int(hotY)) : nullptr;
    if (s)
        SDL_FreeSurface(s);
    image->unlockRect();
    // A display without any mouse cursor (the headless driver) has nothing to
    // replace; anywhere else a cursor that cannot be made is a failure.
    if (!cursor && SDL_GetDefaultCursor())
        return GFXERR_NOTAVAILABLE;
    if (cursor) {
        // The new cursor is put in use before the old one is freed, so SDL does not go on showing
        // a freed cursor.
        SDL_SetCursor(cursor);
        if (cursor_)
            SDL_FreeCursor(static_cast<SDL_Cursor*>(cursor_));
        cursor_ = cursor;
    }
    cursorWidth_ = image->desc_.width;
    cursorHeight_ = image->desc_.height;
    return GFX_OK;
}

// Returns the previous setting so that a caller can restore it.
bool GfxDevice::showCursor(bool show)
{
    const bool was = cursorShown_;
    cursorShown_ = show;
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    return was;
}

} // namespace vx
