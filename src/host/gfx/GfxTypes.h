/*
 * Gives the device code and the image decoders one shared set of result codes, formats,
 * descriptions and state numbers. Data travels in plain structs whose members all start from known
 * values, so a default-constructed one is defined but mostly zero and has to be filled in. Flags
 * are separate bits to be or-ed together, while enums name one choice out of several. Vertex
 * structs are paired with a format code that must describe the same bytes, and floatBits and
 * bitsFloat carry a float through a 32-bit integer unchanged.
 */
#pragma once
// Types, state names and codes of the graphics device. Numeric values are the
// ones the simulator's code and its users see (error codes in messages,
// formats in the settings), so they keep the values of the original API.

#include <cstdint>

namespace vx {

using GfxResult = int32_t;
using GfxColour = uint32_t; // 0xAARRGGBB

constexpr GfxResult GFX_OK = 0;
// Failure codes have the top bit set, so the cast from unsigned keeps the bits and makes them
// negative: 0x80004005 becomes -2147467259.
constexpr GfxResult GFX_E_FAIL = int32_t(0x80004005u);
constexpr GfxResult GFX_E_OUTOFMEMORY = int32_t(0x8007000Eu);
constexpr GfxResult GFXERR_WRONGTEXTUREFORMAT = int32_t(0x88760818u);
constexpr GfxResult GFXERR_CONFLICTINGRENDERSTATE = int32_t(0x88760821u);
constexpr GfxResult GFXERR_NOTFOUND = int32_t(0x88760866u);
constexpr GfxResult GFXERR_MOREDATA = int32_t(0x88760867u);
constexpr GfxResult GFXERR_DEVICELOST = int32_t(0x88760868u);
constexpr GfxResult GFXERR_DEVICENOTRESET = int32_t(0x88760869u);
constexpr GfxResult GFXERR_NOTAVAILABLE = int32_t(0x8876086Au);
constexpr GfxResult GFXERR_OUTOFVIDEOMEMORY = int32_t(0x8876017Cu);
constexpr GfxResult GFXERR_INVALIDDEVICE = int32_t(0x8876086Bu);
constexpr GfxResult GFXERR_INVALIDCALL = int32_t(0x8876086Cu);
constexpr GfxResult GFXERR_DRIVERINVALIDCALL = int32_t(0x8876086Du);
// The image loader's own failure.
constexpr GfxResult GFXERR_INVALIDDATA = int32_t(0x88760B59u);

// Looks at the sign only, so a positive code counts as success just as GFX_OK does. A new failure
// code needs its top bit set to be noticed here.
constexpr bool gfxFailed(GfxResult r) { return r < 0; }

// ---- formats ----------------------------------------------------------------
using GfxFormat = uint32_t;
constexpr GfxFormat FMT_UNKNOWN = 0;
constexpr GfxFormat FMT_R8G8B8 = 20;
// Same channel order as GfxColour: alpha in the top byte and blue in the lowest, which is also how
// the image decoders pack their pixels.
constexpr GfxFormat FMT_A8R8G8B8 = 21;
constexpr GfxFormat FMT_X8R8G8B8 = 22;
constexpr GfxFormat FMT_R5G6B5 = 23;
constexpr GfxFormat FMT_X1R5G5B5 = 24;
constexpr GfxFormat FMT_A1R5G5B5 = 25;
constexpr GfxFormat FMT_A4R4G4B4 = 26;
constexpr GfxFormat FMT_L8 = 50;
constexpr GfxFormat FMT_A8L8 = 51;
constexpr GfxFormat FMT_V8U8 = 60;
// Format numbers are labels and say nothing about size or kind: D16 is 80 while the larger D24S8
// is 75. Don't compare them with less or greater.
constexpr GfxFormat FMT_D16 = 80;
constexpr GfxFormat FMT_D24S8 = 75;
constexpr GfxFormat FMT_INDEX16 = 101;
constexpr GfxFormat FMT_INDEX32 = 102;

// Bytes per pixel of a colour format; 0 for formats without CPU texels.
int formatBytesPerPixel(GfxFormat format);
bool formatIsDepth(GfxFormat format);

// ---- resource descriptions --------------------------------------------------
enum GfxPool : uint32_t { POOL_DEFAULT = 0, POOL_MANAGED = 1, POOL_SYSTEMMEM = 2, POOL_SCRATCH = 3 };
// Usage values are bits and combine, as in USAGE_WRITEONLY | USAGE_DYNAMIC = 0x208, whereas a
// resource has one GfxPool value.
constexpr uint32_t USAGE_RENDERTARGET = 0x1;
constexpr uint32_t USAGE_DEPTHSTENCIL = 0x2;
constexpr uint32_t USAGE_WRITEONLY = 0x8;
constexpr uint32_t USAGE_DYNAMIC = 0x200;

enum GfxResourceType : uint32_t {
    RTYPE_SURFACE = 1,
    RTYPE_VOLUME = 2,
    RTYPE_TEXTURE = 3,
    RTYPE_VOLUMETEXTURE = 4,
    RTYPE_CUBETEXTURE = 5,
    RTYPE_VERTEXBUFFER = 6,
    RTYPE_INDEXBUFFER = 7,
};

// Faces come in pairs by axis: face / 2 gives the axis and an odd number means the negative side.
// CUBEMAP_FACE_NEGATIVE_Y is 3, so 3 / 2 = 1 is Y and the remainder 1 is negative.
enum GfxCubeFace : uint32_t {
    CUBEMAP_FACE_POSITIVE_X = 0,
    CUBEMAP_FACE_NEGATIVE_X = 1,
    CUBEMAP_FACE_POSITIVE_Y = 2,
    CUBEMAP_FACE_NEGATIVE_Y = 3,
    CUBEMAP_FACE_POSITIVE_Z = 4,
    CUBEMAP_FACE_NEGATIVE_Z = 5,
};

// Lock flags and usage flags are both plain uint32_t, so the compiler doesn't notice when one kind
// is passed for the other.
constexpr uint32_t LOCK_READONLY = 0x10;
constexpr uint32_t LOCK_DISCARD = 0x2000;
constexpr uint32_t LOCK_NOOVERWRITE = 0x1000;

// Holds four edges, unlike GfxViewport, which holds a corner and a size; converting between them
// takes a subtraction or an addition.
struct GfxRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct GfxPoint {
    int32_t x = 0, y = 0;
};

struct GfxLockedRect {
    int32_t pitch = 0;
    // A bare pointer that this struct neither allocates nor frees; copying the struct copies the
    // address, not the texels.
    void* bits = nullptr;
};

struct GfxSurfaceDesc {
    GfxFormat format = FMT_UNKNOWN;
    GfxResourceType type = RTYPE_SURFACE;
    uint32_t usage = 0;
    GfxPool pool = POOL_DEFAULT;
    uint32_t size = 0;
    uint32_t width = 0, height = 0;
};

// ---- adapters, modes, presentation ------------------------------------------
struct GfxDisplayMode {
    uint32_t width = 0, height = 0, refreshRate = 0;
    GfxFormat format = FMT_UNKNOWN;
    // Compares refresh rate and format as well as size, so 1024 x 768 at 60 and at 75 are
    // different modes.
    constexpr bool operator==(const GfxDisplayMode&) const = default;
};

enum GfxDeviceType : uint32_t { DEVTYPE_HAL = 1, DEVTYPE_REF = 2, DEVTYPE_SW = 3 };

constexpr uint32_t CREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr uint32_t CREATE_HARDWARE_VERTEXPROCESSING = 0x40;
constexpr uint32_t CREATE_MIXED_VERTEXPROCESSING = 0x80;

enum GfxSwapEffect : uint32_t { SWAPEFFECT_DISCARD = 1, SWAPEFFECT_FLIP = 2, SWAPEFFECT_COPY = 3, SWAPEFFECT_COPY_VSYNC = 4 };
constexpr uint32_t PRESENTFLAG_LOCKABLE_BACKBUFFER = 0x1;
constexpr uint32_t PRESENT_INTERVAL_DEFAULT = 0;
constexpr uint32_t PRESENT_INTERVAL_ONE = 1;
// The top bit, not a small count, so it must stay unsigned; it is distinct from both
// PRESENT_INTERVAL_DEFAULT and PRESENT_INTERVAL_ONE.
constexpr uint32_t PRESENT_INTERVAL_IMMEDIATE = 0x80000000u;

class Window;

struct GfxPresentParameters {
    uint32_t backBufferWidth = 0, backBufferHeight = 0;
    GfxFormat backBufferFormat = FMT_UNKNOWN;
    uint32_t backBufferCount = 0;
    uint32_t multiSampleType = 0;
    GfxSwapEffect swapEffect = SWAPEFFECT_DISCARD;
    // Not owned. Window is only forward declared here, so code that uses its members has to
    // include its definition.
    Window* deviceWindow = nullptr;
    // False by default, so a caller who wants a window has to ask for it.
    bool windowed = false;
    bool enableAutoDepthStencil = false;
    GfxFormat autoDepthStencilFormat = FMT_UNKNOWN;
    uint32_t flags = 0;
    uint32_t fullScreenRefreshRate = 0;
    uint32_t presentationInterval = 0;
};

// ---- capabilities -----------------------------------------------------------
constexpr uint32_t PTEXTURECAPS_POW2 = 0x2;
constexpr uint32_t PTEXTURECAPS_ALPHA = 0x4;
constexpr uint32_t PTEXTURECAPS_SQUAREONLY = 0x20;
constexpr uint32_t PTEXTURECAPS_PROJECTED = 0x400;
constexpr uint32_t PTEXTURECAPS_CUBEMAP = 0x800;
constexpr uint32_t PTEXTURECAPS_MIPMAP = 0x4000;
constexpr uint32_t PTEXTURECAPS_MIPCUBEMAP = 0x10000;
// The capability bit of a texture operation is 1 << (operation - 1): TOP_MODULATE is 4 and gives
// 0x8, TOP_BUMPENVMAP is 22 and gives 0x200000.
constexpr uint32_t TEXOPCAPS_MODULATE = 0x8;
constexpr uint32_t TEXOPCAPS_BUMPENVMAP = 0x200000;
constexpr uint32_t STENCILCAPS_ALL = 0xFF;
constexpr uint32_t RASTERCAPS_FOGTABLE = 0x100;
constexpr uint32_t RASTERCAPS_ZBIAS = 0x4000;
constexpr uint32_t PRIMITIVEMISCCAPS_CULLCCW = 0x40;
constexpr uint32_t CURSORCAPS_COLOR = 0x1;

// A fresh GfxCaps reports no capability bits and limits of zero, so a field that is not filled in
// reads as unsupported.
struct GfxCaps {
    GfxDeviceType deviceType = DEVTYPE_HAL;
    uint32_t adapterOrdinal = 0;
    uint32_t cursorCaps = 0;
    uint32_t primitiveMiscCaps = 0;
    uint32_t rasterCaps = 0;
    uint32_t textureCaps = 0;
    uint32_t stencilCaps = 0;
    uint32_t textureOpCaps = 0;
    uint32_t maxTextureWidth = 0, maxTextureHeight = 0;
    uint32_t maxTextureBlendStages = 0;
    uint32_t maxSimultaneousTextures = 0;
    uint32_t maxActiveLights = 0;
    uint32_t maxUserClipPlanes = 0;
    uint32_t maxPrimitiveCount = 0;
    uint32_t maxVertexIndex = 0;
    uint32_t maxStreams = 0;
    float maxPointSize = 0;
};

// ---- transforms, lights, materials, viewports -------------------------------
enum GfxTransformState : uint32_t {
    // The numbers are sparse. Texture stages 0 to 7 take 16 to 23 and the world matrix is 256, so
    // a table indexed directly by this enum would need 257 entries.
    TS_VIEW = 2,
    TS_PROJECTION = 3,
    TS_TEXTURE0 = 16, // TS_TEXTURE0 + stage, stages 0 to 7
    TS_WORLD = 256,
};

struct GfxColourValue {
    float r = 0, g = 0, b = 0, a = 0;
    // Exact comparison, member by member, without a tolerance. A NaN makes a value unequal even to
    // itself, and 0.0 equals -0.0; the structs built from floats below behave the same way.
    constexpr bool operator==(const GfxColourValue&) const = default;
};

struct GfxVector {
    float x = 0, y = 0, z = 0;
    constexpr bool operator==(const GfxVector&) const = default;
};

enum GfxLightType : uint32_t { LIGHT_POINT = 1, LIGHT_SPOT = 2, LIGHT_DIRECTIONAL = 3 };

struct GfxLight {
    GfxLightType type = LIGHT_DIRECTIONAL;
    GfxColourValue diffuse, specular, ambient;
    GfxVector position, direction;
    float range = 0, falloff = 0, attenuation0 = 0, attenuation1 = 0, attenuation2 = 0, theta = 0, phi = 0;
    // Takes in every member whatever the type, so two directional lights that differ only in range
    // are unequal.
    constexpr bool operator==(const GfxLight&) const = default;
};

struct GfxMaterial {
    // Ambient comes before specular here but after it in GfxLight, so a positional initialiser
    // can't be carried over from one to the other.
    GfxColourValue diffuse, ambient, specular, emissive;
    float power = 0;
    constexpr bool operator==(const GfxMaterial&) const = default;
};

struct GfxViewport {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    // Both default to 0, which leaves no depth range; whoever fills the viewport has to set maxZ
    // too.
    float minZ = 0, maxZ = 0;
    constexpr bool operator==(const GfxViewport&) const = default;
};

// ---- clears -----------------------------------------------------------------
constexpr uint32_t CLEAR_TARGET = 0x1;
constexpr uint32_t CLEAR_ZBUFFER = 0x2;
constexpr uint32_t CLEAR_STENCIL = 0x4;

// ---- primitives and vertex formats ------------------------------------------
enum GfxPrimitiveType : uint32_t {
    // A list takes three vertices for each triangle, while a strip or fan of n triangles takes n +
    // 2: a quad is 6 vertices as a list and 4 as a strip.
    PT_POINTLIST = 1,
    PT_LINELIST = 2,
    PT_LINESTRIP = 3,
    PT_TRIANGLELIST = 4,
    PT_TRIANGLESTRIP = 5,
    PT_TRIANGLEFAN = 6,
};

constexpr uint32_t FVF_XYZ = 0x002;
constexpr uint32_t FVF_XYZRHW = 0x004;
// The position bits form one code, not independent flags. Mask first and then compare, as in (fvf
// & FVF_POSITION_MASK) == FVF_XYZRHW.
constexpr uint32_t FVF_POSITION_MASK = 0x00E;
constexpr uint32_t FVF_NORMAL = 0x010;
constexpr uint32_t FVF_PSIZE = 0x020;
constexpr uint32_t FVF_DIFFUSE = 0x040;
constexpr uint32_t FVF_SPECULAR = 0x080;
constexpr uint32_t FVF_TEXCOUNT_MASK = 0xF00;
constexpr uint32_t FVF_TEXCOUNT_SHIFT = 8;
// A count stored from bit 8 upwards, not a flag: (0x200 & 0xF00) >> 8 is 2 sets, and or-ing
// FVF_TEX1 with FVF_TEX2 would mean 3.
constexpr uint32_t FVF_TEX1 = 0x100;
constexpr uint32_t FVF_TEX2 = 0x200;

// Bytes of one vertex of a flexible format (two-float texture coordinates only).
uint32_t fvfVertexSize(uint32_t fvf);

// The vertex of meshes: position, normal, one texture coordinate pair.
struct GfxMeshVertex {
    float x = 0, y = 0, z = 0;
    float nx = 0, ny = 0, nz = 0;
    float u = 0, v = 0;
};
// Works out to 0x002 | 0x010 | 0x100 = 0x112. The members must stay in the order position, normal,
// texture coordinates, because the code says which parts exist but not where they lie.
constexpr uint32_t FVF_MESHVERTEX = FVF_XYZ | FVF_NORMAL | FVF_TEX1;
// 12 + 12 + 8 bytes. It catches padding or an added member but not two members that changed
// places.
static_assert(sizeof(GfxMeshVertex) == 32);

// The vertex of screen quads: pixels of the current render target, with 1/w.
struct GfxScreenVertex {
    float x = 0, y = 0, z = 0, rhw = 0;
    GfxColour colour = 0;
    float u = 0, v = 0;
};
constexpr uint32_t FVF_SCREENVERTEX = FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1;
// 16 bytes of position, 4 of colour and 8 of texture coordinates, matching the code 0x144.
static_assert(sizeof(GfxScreenVertex) == 28);

// ---- render states ----------------------------------------------------------
enum GfxRenderState : uint32_t {
    // The numbers have gaps, but all lie below RS_COUNT, so an array of RS_COUNT entries has a
    // slot for each state and some slots without one.
    RS_ZENABLE = 7,
    RS_FILLMODE = 8,
    RS_SHADEMODE = 9,
    RS_LINEPATTERN = 10,
    RS_ZWRITEENABLE = 14,
    RS_ALPHATESTENABLE = 15,
    RS_LASTPIXEL = 16,
    RS_SRCBLEND = 19,
    RS_DESTBLEND = 20,
    RS_CULLMODE = 22,
    RS_ZFUNC = 23,
    RS_ALPHAREF = 24,
    RS_ALPHAFUNC = 25,
    RS_DITHERENABLE = 26,
    RS_ALPHABLENDENABLE = 27,
    RS_FOGENABLE = 28,
    RS_SPECULARENABLE = 29,
    RS_ZVISIBLE = 30,
    RS_FOGCOLOR = 34,
    RS_FOGTABLEMODE = 35,
    RS_FOGSTART = 36,
    RS_FOGEND = 37,
    RS_FOGDENSITY = 38,
    RS_EDGEANTIALIAS = 40,
    RS_ZBIAS = 47,
    RS_RANGEFOGENABLE = 48,
    RS_STENCILENABLE = 52,
    RS_STENCILFAIL = 53,
    RS_STENCILZFAIL = 54,
    RS_STENCILPASS = 55,
    RS_STENCILFUNC = 56,
    RS_STENCILREF = 57,
    RS_STENCILMASK = 58,
    RS_STENCILWRITEMASK = 59,
    RS_TEXTUREFACTOR = 60,
    RS_WRAP0 = 128,
    RS_CLIPPING = 136,
    RS_LIGHTING = 137,
    RS_AMBIENT = 139,
    RS_FOGVERTEXMODE = 140,
    RS_COLORVERTEX = 141,
    RS_LOCALVIEWER = 142,
    RS_NORMALIZENORMALS = 143,
    RS_DIFFUSEMATERIALSOURCE = 145,
    RS_SPECULARMATERIALSOURCE = 146,
    RS_AMBIENTMATERIALSOURCE = 147,
    RS_EMISSIVEMATERIALSOURCE = 148,
    RS_VERTEXBLEND = 151,
    RS_CLIPPLANEENABLE = 152,
    RS_SOFTWAREVERTEXPROCESSING = 153,
    RS_POINTSIZE = 154,
    RS_MULTISAMPLEANTIALIAS = 161,
    RS_MULTISAMPLEMASK = 162,
    RS_INDEXEDVERTEXBLENDENABLE = 167,
    RS_COLORWRITEENABLE = 168,
    RS_BLENDOP = 171,
    RS_COUNT = 176, // one past the last state
};

enum : uint32_t { ZB_FALSE = 0, ZB_TRUE = 1, ZB_USEW = 2 };
// Fill, shade, cull, compare and blend values begin at 1, so a zeroed state word is not one of
// them; depth, fog and material source do have a zero.
enum : uint32_t { FILL_POINT = 1, FILL_WIREFRAME = 2, FILL_SOLID = 3 };
enum : uint32_t { SHADE_FLAT = 1, SHADE_GOURAUD = 2 };
enum : uint32_t { CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3 };
enum : uint32_t {
    // Each value minus one is a set of accepted outcomes: 1 for less, 2 for equal, 4 for greater.
    // CMP_LESSEQUAL is 4, and 3 = 1 + 2; CMP_NOTEQUAL is 6, and 5 = 1 + 4.
    CMP_NEVER = 1, CMP_LESS = 2, CMP_EQUAL = 3, CMP_LESSEQUAL = 4,
    CMP_GREATER = 5, CMP_NOTEQUAL = 6, CMP_GREATEREQUAL = 7, CMP_ALWAYS = 8,
};
enum : uint32_t {
    BLEND_ZERO = 1, BLEND_ONE = 2, BLEND_SRCCOLOR = 3, BLEND_INVSRCCOLOR = 4, BLEND_SRCALPHA = 5,
    BLEND_INVSRCALPHA = 6, BLEND_DESTALPHA = 7, BLEND_INVDESTALPHA = 8, BLEND_DESTCOLOR = 9,
    BLEND_INVDESTCOLOR = 10, BLEND_SRCALPHASAT = 11,
};
enum : uint32_t { BLENDOP_ADD = 1, BLENDOP_SUBTRACT = 2, BLENDOP_REVSUBTRACT = 3, BLENDOP_MIN = 4, BLENDOP_MAX = 5 };
enum : uint32_t { FOG_NONE = 0, FOG_EXP = 1, FOG_EXP2 = 2, FOG_LINEAR = 3 };
enum : uint32_t {
    // The SAT forms stop at the ends of the range and the plain ones wrap: with 8 stencil bits,
    // 255 stays 255 under STENCILOP_INCRSAT and becomes 0 under STENCILOP_INCR.
    STENCILOP_KEEP = 1, STENCILOP_ZERO = 2, STENCILOP_REPLACE = 3, STENCILOP_INCRSAT = 4,
    STENCILOP_DECRSAT = 5, STENCILOP_INVERT = 6, STENCILOP_INCR = 7, STENCILOP_DECR = 8,
};
enum : uint32_t { MCS_MATERIAL = 0, MCS_COLOR1 = 1, MCS_COLOR2 = 2 };
enum : uint32_t { VBF_DISABLE = 0 };
constexpr uint32_t COLORWRITEENABLE_ALL = 0xF;

// ---- texture-stage states ---------------------------------------------------
constexpr int MAX_TEXTURE_STAGES = 8;

enum GfxTextureStageState : uint32_t {
    TSS_COLOROP = 1,
    TSS_COLORARG1 = 2,
    TSS_COLORARG2 = 3,
    TSS_ALPHAOP = 4,
    TSS_ALPHAARG1 = 5,
    TSS_ALPHAARG2 = 6,
    TSS_BUMPENVMAT00 = 7,
    TSS_BUMPENVMAT01 = 8,
    TSS_BUMPENVMAT10 = 9,
    TSS_BUMPENVMAT11 = 10,
    TSS_TEXCOORDINDEX = 11,
    TSS_ADDRESSU = 13,
    TSS_ADDRESSV = 14,
    TSS_BORDERCOLOR = 15,
    TSS_MAGFILTER = 16,
    TSS_MINFILTER = 17,
    TSS_MIPFILTER = 18,
    TSS_MIPMAPLODBIAS = 19,
    TSS_MAXMIPLEVEL = 20,
    TSS_MAXANISOTROPY = 21,
    TSS_BUMPENVLSCALE = 22,
    TSS_BUMPENVLOFFSET = 23,
    TSS_TEXTURETRANSFORMFLAGS = 24,
    TSS_ADDRESSW = 25,
    TSS_COLORARG0 = 26,
    TSS_ALPHAARG0 = 27,
    TSS_RESULTARG = 28,
    // With MAX_TEXTURE_STAGES stages a full table is 8 x 29 = 232 entries; number 12 is not named
    // here.
    TSS_COUNT = 29,
};

enum : uint32_t {
    TOP_DISABLE = 1, TOP_SELECTARG1 = 2, TOP_SELECTARG2 = 3, TOP_MODULATE = 4, TOP_MODULATE2X = 5,
    TOP_MODULATE4X = 6, TOP_ADD = 7, TOP_ADDSIGNED = 8, TOP_ADDSIGNED2X = 9, TOP_SUBTRACT = 10,
    TOP_ADDSMOOTH = 11, TOP_BLENDDIFFUSEALPHA = 12, TOP_BLENDTEXTUREALPHA = 13, TOP_BLENDFACTORALPHA = 14,
    TOP_BLENDTEXTUREALPHAPM = 15, TOP_BLENDCURRENTALPHA = 16, TOP_PREMODULATE = 17,
    TOP_MODULATEALPHA_ADDCOLOR = 18, TOP_MODULATECOLOR_ADDALPHA = 19, TOP_MODULATEINVALPHA_ADDCOLOR = 20,
    TOP_MODULATEINVCOLOR_ADDALPHA = 21, TOP_BUMPENVMAP = 22, TOP_BUMPENVMAPLUMINANCE = 23,
    TOP_DOTPRODUCT3 = 24, TOP_MULTIPLYADD = 25, TOP_LERP = 26,
};
enum : uint32_t {
    // The low four bits choose the source and the higher ones modify it: TA_TEXTURE |
    // TA_COMPLEMENT is 0x12, and masking with TA_SELECTMASK gives back 2.
    TA_SELECTMASK = 0xF, TA_DIFFUSE = 0, TA_CURRENT = 1, TA_TEXTURE = 2, TA_TFACTOR = 3, TA_SPECULAR = 4,
    TA_TEMP = 5, TA_COMPLEMENT = 0x10, TA_ALPHAREPLICATE = 0x20,
};
enum : uint32_t { TADDRESS_WRAP = 1, TADDRESS_MIRROR = 2, TADDRESS_CLAMP = 3, TADDRESS_BORDER = 4, TADDRESS_MIRRORONCE = 5 };
enum : uint32_t { TEXF_NONE = 0, TEXF_POINT = 1, TEXF_LINEAR = 2, TEXF_ANISOTROPIC = 3 };
// The mode sits above the low 16 bits, which leaves those for a coordinate set index. As
// pass-through is 0, a bare index is a complete value.
constexpr uint32_t TSS_TCI_PASSTHRU = 0x00000;
constexpr uint32_t TSS_TCI_CAMERASPACENORMAL = 0x10000;
constexpr uint32_t TSS_TCI_CAMERASPACEPOSITION = 0x20000;
constexpr uint32_t TSS_TCI_CAMERASPACEREFLECTIONVECTOR = 0x30000;
// TTFF_PROJECTED is a flag added to a count: TTFF_COUNT3 | TTFF_PROJECTED is 259.
enum : uint32_t { TTFF_DISABLE = 0, TTFF_COUNT1 = 1, TTFF_COUNT2 = 2, TTFF_COUNT3 = 3, TTFF_COUNT4 = 4, TTFF_PROJECTED = 256 };

// Copies the bit pattern and doesn't convert the number: 1.0f gives 0x3F800000, where a cast would
// give 1.
constexpr uint32_t floatBits(float f)
{
    return __builtin_bit_cast(uint32_t, f);
}
// The inverse of floatBits. A plain integer passed here is not converted either: 1 comes out as a
// tiny denormal, not as 1.0f.
constexpr float bitsFloat(uint32_t u)
{
    return __builtin_bit_cast(float, u);
}

} // namespace vx
