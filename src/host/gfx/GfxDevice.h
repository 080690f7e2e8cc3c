#pragma once
// A graphics device in the shape the simulator's drawing code expects
// (adapters and modes, one device, reference-counted resources, render and
// texture-stage states, fixed-function lighting), drawn with OpenGL 2.1.
//
// Conventions kept from the original API so the callers' numbers hold:
// matrices are row-vector, left-handed and stored exactly as set; every render
// target, the back buffer included, has its top row first and clockwise front
// faces; pixel centres lie at integer coordinates; clip depth runs 0 to 1.

#include "host/gfx/GfxTypes.h"
#include "host/math/Matrix.h"

#include <array>
#include <map>
#include <memory>
#include <vector>

namespace vx {

class Window;
class GfxDevice;
class GfxTexture;
class GfxBaseTexture;
struct GfxContext;

// ---- resources --------------------------------------------------------------

// Created with one reference; release() deletes at zero. A resource that lives
// inside another (a texture level) forwards its references to its container.
class GfxResource {
public:
    virtual ~GfxResource() = default;
    GfxResource(const GfxResource&) = delete;
    GfxResource& operator=(const GfxResource&) = delete;
    uint32_t addRef();
    uint32_t release();
    uint32_t referenceCount() const;

protected:
    friend class GfxBaseTexture;
    GfxResource() = default;
    void setContainer(GfxResource* c) { container_ = c; }

private:
    uint32_t refs_ = 1;
    GfxResource* container_ = nullptr;
};

class GfxSurface : public GfxResource {
public:
    ~GfxSurface() override;
    GfxResult getDesc(GfxSurfaceDesc& desc) const;
    const GfxSurfaceDesc& desc() const { return desc_; }
    // rect null locks the whole surface. Texels are in the surface's format,
    // top row first.
    GfxResult lockRect(GfxLockedRect& locked, const GfxRect* rect, uint32_t flags);
    GfxResult unlockRect();

private:
    friend class GfxDevice;
    friend class GfxBaseTexture;
    friend class GfxTexture;
    friend class GfxCubeTexture;
    enum class Kind { Memory, TextureLevel, ColourTarget, Depth };
    GfxSurface(std::shared_ptr<GfxContext> context, Kind kind, const GfxSurfaceDesc& desc);
    std::shared_ptr<GfxContext> context_;
    Kind kind_;
    GfxSurfaceDesc desc_;
    std::vector<uint8_t> memory_; // Memory kind, or the staging copy of a locked target
    std::vector<uint8_t> fetched_; // a locked target's pixels as GL gave them, to send back only what changed
    void sendChangedPixels();
    GfxBaseTexture* owner_ = nullptr; // TextureLevel
    uint32_t face_ = 0, level_ = 0;
    uint32_t glTexture_ = 0; // colour targets and texture levels: the texture drawn into
    uint32_t glTarget_ = 0;  // GL_TEXTURE_2D or a cube face
    uint32_t glRenderbuffer_ = 0; // depth surfaces
    bool ownsGlObject_ = false;
    bool locked_ = false;
    bool lockReadOnly_ = false;
};

class GfxBaseTexture : public GfxResource {
public:
    ~GfxBaseTexture() override;
    uint32_t levelCount() const { return levels_; }
    virtual GfxResourceType type() const = 0;

protected:
    friend class GfxDevice;
    friend class GfxSurface;
    GfxBaseTexture(std::shared_ptr<GfxContext> context, uint32_t width, uint32_t height, uint32_t levels,
                   uint32_t usage, GfxFormat format, GfxPool pool);
    // Sends level `level` of `face` from its CPU copy to GL.
    void upload(uint32_t face, uint32_t level);
    // GL drew or copied into a level: its CPU copy is fetched before it is next read.
    void markGlNewer(uint32_t face, uint32_t level) { glNewer_[face * levels_ + level] = 1; }
    void fetchIfGlNewer(uint32_t face, uint32_t level);
    uint8_t* levelBits(uint32_t face, uint32_t level);
    uint32_t levelPitch(uint32_t level) const;
    uint32_t levelWidth(uint32_t level) const;
    uint32_t levelHeight(uint32_t level) const;
    uint32_t faceCount() const { return type() == RTYPE_CUBETEXTURE ? 6 : 1; }
    void createStorage();

    std::shared_ptr<GfxContext> context_;
    uint32_t width_, height_, levels_, usage_;
    GfxFormat format_;
    GfxPool pool_;
    uint32_t glName_ = 0;
    std::vector<std::vector<uint8_t>> texels_;    // [face * levels + level]
    std::vector<std::unique_ptr<GfxSurface>> surfaces_; // same order
    std::vector<uint8_t> glNewer_; // same order
    // The sampler state last sent to GL for this texture, so draws only send changes.
    std::array<uint32_t, 8> samplerState_{};
};

class GfxTexture : public GfxBaseTexture {
public:
    GfxResourceType type() const override { return RTYPE_TEXTURE; }
    GfxResult getLevelDesc(uint32_t level, GfxSurfaceDesc& desc) const;
    // The surface comes with one reference, released by the caller.
    GfxResult getSurfaceLevel(uint32_t level, GfxSurface** surface);
    GfxResult lockRect(uint32_t level, GfxLockedRect& locked, const GfxRect* rect, uint32_t flags);
    GfxResult unlockRect(uint32_t level);

private:
    friend class GfxDevice;
    using GfxBaseTexture::GfxBaseTexture;
};

class GfxCubeTexture : public GfxBaseTexture {
public:
    GfxResourceType type() const override { return RTYPE_CUBETEXTURE; }
    GfxResult getLevelDesc(uint32_t level, GfxSurfaceDesc& desc) const;
    GfxResult getCubeMapSurface(GfxCubeFace face, uint32_t level, GfxSurface** surface);
    GfxResult lockRect(GfxCubeFace face, uint32_t level, GfxLockedRect& locked, const GfxRect* rect, uint32_t flags);
    GfxResult unlockRect(GfxCubeFace face, uint32_t level);

private:
    friend class GfxDevice;
    using GfxBaseTexture::GfxBaseTexture;
};

// Vertex and index buffers live in CPU memory; draws read them directly.
class GfxBuffer : public GfxResource {
public:
    GfxResult lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags);
    GfxResult unlock();
    uint32_t size() const { return uint32_t(data_.size()); }
    const uint8_t* data() const { return data_.data(); }

protected:
    GfxBuffer(std::shared_ptr<GfxContext> context, uint32_t size);
    ~GfxBuffer() override;

private:
    std::shared_ptr<GfxContext> context_;
    std::vector<uint8_t> data_;
    bool locked_ = false;
};

class GfxVertexBuffer : public GfxBuffer {
public:
    uint32_t fvf() const { return fvf_; }

private:
    friend class GfxDevice;
    GfxVertexBuffer(std::shared_ptr<GfxContext> context, uint32_t size, uint32_t fvf)
        : GfxBuffer(std::move(context), size), fvf_(fvf)
    {
    }
    uint32_t fvf_;
};

class GfxIndexBuffer : public GfxBuffer {
public:
    GfxFormat format() const { return format_; }

private:
    friend class GfxDevice;
    GfxIndexBuffer(std::shared_ptr<GfxContext> context, uint32_t size, GfxFormat format)
        : GfxBuffer(std::move(context), size), format_(format)
    {
    }
    GfxFormat format_;
};

// ---- the system object: adapters, modes, format checks, device creation -----

class GfxSystem {
public:
    // Null when the video subsystem cannot start.
    static std::unique_ptr<GfxSystem> create();
    virtual ~GfxSystem();

    uint32_t adapterCount() const;
    uint32_t adapterModeCount(uint32_t adapter) const;
    GfxResult enumAdapterModes(uint32_t adapter, uint32_t mode, GfxDisplayMode& out) const;
    GfxResult adapterDisplayMode(uint32_t adapter, GfxDisplayMode& out) const;
    GfxResult checkDeviceFormat(uint32_t adapter, GfxDeviceType type, GfxFormat adapterFormat, uint32_t usage,
                                GfxResourceType resourceType, GfxFormat format) const;
    GfxResult checkDepthStencilMatch(uint32_t adapter, GfxDeviceType type, GfxFormat adapterFormat,
                                     GfxFormat renderTargetFormat, GfxFormat depthFormat) const;
    // params may be adjusted (a zero back-buffer size takes the window's size).
    GfxResult createDevice(uint32_t adapter, GfxDeviceType type, Window* focusWindow, uint32_t behaviour,
                           GfxPresentParameters& params, GfxDevice** device);

private:
    GfxSystem() = default;
    std::vector<GfxDisplayMode> modes(uint32_t adapter) const;
};

// ---- the device --------------------------------------------------------------

// A cursor as the window system describes it. A monochrome cursor (no colour
// image) holds its AND mask in the top half of the mask rows and its XOR image
// in the bottom half; a colour cursor has a mask of the image's height. One
// byte per pixel (0 or 1) in the mask, 0xAARRGGBB in the colour image, rows
// top first.
struct GfxCursorBitmap {
    uint32_t width = 0, maskHeight = 0;
    uint32_t hotX = 0, hotY = 0;
    std::vector<uint8_t> mask;
    std::vector<uint32_t> colour; // empty for a monochrome cursor
};

// The standard arrow pointer, monochrome, 32 x 32.
GfxCursorBitmap standardArrowCursor();

// What the device has been asked to do since it was made: the benchmarks
// subtract two readings to see what one render pass costs.
struct GfxStats {
    uint64_t drawCalls = 0;
    uint64_t vertices = 0;     // vertices or indices submitted
    uint64_t primitives = 0;
    uint64_t stateChanges = 0; // render, stage, texture, transform, material, light, clip and viewport sets
    uint64_t targetSwitches = 0;
    uint64_t clears = 0;
    uint64_t clearedPixels = 0;
    uint64_t copies = 0;       // surface to surface
    uint64_t copiedPixels = 0;
    uint64_t readBacks = 0;    // pixels fetched from GL into memory (each one waits for the drawing before it)
    uint64_t readBackPixels = 0;
    uint64_t uploads = 0;      // texels sent from memory to GL
    uint64_t uploadedBytes = 0;
    uint64_t samplesPassed = 0; // only while sample counting is on
    // What the resources hold now, not summed up: a reading, not a difference.
    uint64_t textureCopyBytes = 0; // the texels kept in memory for locks
    uint64_t textureGlBytes = 0;   // what GL keeps of textures and render targets (4 bytes a texel, 4 a depth sample)
    uint64_t bufferBytes = 0;      // vertex and index buffers

    GfxStats operator-(const GfxStats& earlier) const;
};

class GfxDevice {
public:
    virtual ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    // Lost-device path. GL never loses the device, but the frame loop's
    // restore must stay reachable: a window whose size no longer matches the
    // back buffer, or markLost(), makes the next present report lost once;
    // afterwards the device reports "not reset" until it is replaced.
    GfxResult testCooperativeLevel() const;
    void markLost();

    GfxResult getDeviceCaps(GfxCaps& caps) const;
    GfxResult getDisplayMode(GfxDisplayMode& mode) const;
    const GfxPresentParameters& presentParameters() const { return params_; }

    GfxResult present();
    GfxResult getBackBuffer(uint32_t index, GfxSurface** surface);
    GfxResult setRenderTarget(GfxSurface* colour, GfxSurface* depth);
    GfxResult getRenderTarget(GfxSurface** surface);
    GfxResult getDepthStencilSurface(GfxSurface** surface);

    GfxResult beginScene();
    GfxResult endScene();
    // rects null: the whole viewport. Clears never leave the viewport.
    GfxResult clear(uint32_t rectCount, const GfxRect* rects, uint32_t flags, GfxColour colour, float z, uint32_t stencil);

    GfxResult setTransform(uint32_t state, const Matrix& m);
    GfxResult getTransform(uint32_t state, Matrix& m) const;
    GfxResult setViewport(const GfxViewport& vp);
    GfxResult getViewport(GfxViewport& vp) const;
    GfxResult setMaterial(const GfxMaterial& m);
    GfxResult getMaterial(GfxMaterial& m) const;
    GfxResult setLight(uint32_t index, const GfxLight& light);
    GfxResult getLight(uint32_t index, GfxLight& light) const;
    GfxResult lightEnable(uint32_t index, bool enable);
    GfxResult getLightEnable(uint32_t index, bool& enable) const;
    GfxResult setClipPlane(uint32_t index, const float plane[4]);
    GfxResult getClipPlane(uint32_t index, float plane[4]) const;
    GfxResult setRenderState(uint32_t state, uint32_t value);
    GfxResult getRenderState(uint32_t state, uint32_t& value) const;
    GfxResult setTextureStageState(uint32_t stage, uint32_t type, uint32_t value);
    GfxResult getTextureStageState(uint32_t stage, uint32_t type, uint32_t& value) const;
    GfxResult setTexture(uint32_t stage, GfxBaseTexture* texture);
    GfxResult getTexture(uint32_t stage, GfxBaseTexture** texture) const;

    GfxResult createTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, GfxFormat format,
                            GfxPool pool, GfxTexture** texture);
    GfxResult createCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, GfxFormat format, GfxPool pool,
                                GfxCubeTexture** texture);
    GfxResult createVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, GfxPool pool, GfxVertexBuffer** vb);
    GfxResult createIndexBuffer(uint32_t length, uint32_t usage, GfxFormat format, GfxPool pool, GfxIndexBuffer** ib);
    GfxResult createRenderTarget(uint32_t width, uint32_t height, GfxFormat format, uint32_t multiSample, bool lockable,
                                 GfxSurface** surface);
    GfxResult createDepthStencilSurface(uint32_t width, uint32_t height, GfxFormat format, uint32_t multiSample,
                                        GfxSurface** surface);
    GfxResult createImageSurface(uint32_t width, uint32_t height, GfxFormat format, GfxSurface** surface);
    // Copies between surfaces of one format, also from a render target into a
    // texture level. A 32-bit render target's pixels stay in GL on the way.
    GfxResult copyRects(GfxSurface* source, const GfxRect* sourceRects, uint32_t count, GfxSurface* dest,
                        const GfxPoint* destPoints);

    // The fixed-function format of the next draws.
    GfxResult setVertexShader(uint32_t fvf);
    GfxResult getVertexShader(uint32_t& fvf) const;
    GfxResult setStreamSource(uint32_t stream, GfxVertexBuffer* vb, uint32_t stride);
    GfxResult setIndices(GfxIndexBuffer* ib, uint32_t baseVertexIndex);
    GfxResult drawPrimitive(GfxPrimitiveType type, uint32_t startVertex, uint32_t primitiveCount);
    GfxResult drawIndexedPrimitive(GfxPrimitiveType type, uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex,
                                   uint32_t primitiveCount);
    GfxResult drawPrimitiveUP(GfxPrimitiveType type, uint32_t primitiveCount, const void* vertices, uint32_t stride);
    GfxResult drawIndexedPrimitiveUP(GfxPrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                     uint32_t primitiveCount, const void* indices, GfxFormat indexFormat,
                                     const void* vertices, uint32_t stride);

    // Cursor shown over the window while the device is in use.
    GfxResult setCursorProperties(uint32_t hotX, uint32_t hotY, GfxSurface* image);
    bool showCursor(bool show);
    // Size of the cursor image last set; 0 x 0 before.
    void cursorSize(uint32_t& width, uint32_t& height) const { width = cursorWidth_, height = cursorHeight_; }

    uint32_t adapter() const { return adapter_; }

    // On (the default), copies of 32-bit render targets stay in GL and an
    // unlocked render target sends back only the pixels that changed. Off,
    // both go through memory whole, as a lock and an unlock would: tests
    // compare the two ways.
    void setPixelsStayInGl(bool on);

    GfxStats stats() const;
    // Counts the fragments that pass the depth test into stats().samplesPassed.
    // Reading the count waits for the drawing: for measurements only.
    void countSamples(bool on);

private:
    friend class GfxSystem;
    GfxDevice(std::shared_ptr<GfxContext> context, Window* window, uint32_t adapter, const GfxPresentParameters& p);
    GfxResult initialise();
    void applyState(uint32_t fvf);
    void applyRenderStates();
    void applyTransforms(bool pretransformed);
    void applyLights();
    void applyStages(bool pretransformed);
    bool applyBumpProgram(int stages);
    void copyInGl(GfxSurface* source, const GfxRect& from, GfxSurface* dest, GfxPoint to);
    bool fogActive(bool pretransformed) const;
    void bindTarget();
    void draw(GfxPrimitiveType type, uint32_t primitiveCount, const uint8_t* vertices, uint32_t stride,
              uint32_t vertexCount, const void* indices, GfxFormat indexFormat);
    uint32_t targetWidth() const;
    uint32_t targetHeight() const;

    std::shared_ptr<GfxContext> context_;
    Window* window_;
    uint32_t adapter_;
    GfxPresentParameters params_;
    mutable bool lostReported_ = false;
    bool lost_ = false;
    bool inScene_ = false;

    GfxSurface* backBuffer_ = nullptr;
    GfxSurface* autoDepth_ = nullptr;
    GfxSurface* renderTarget_ = nullptr;
    GfxSurface* depthStencil_ = nullptr;
    uint32_t framebuffer_ = 0;
    bool targetDirty_ = true;

    std::array<uint32_t, RS_COUNT> renderStates_{};
    std::array<std::array<uint32_t, TSS_COUNT>, MAX_TEXTURE_STAGES> stageStates_{};
    std::array<GfxBaseTexture*, MAX_TEXTURE_STAGES> textures_{};
    Matrix world_ = Matrix::identity(), view_ = Matrix::identity(), projection_ = Matrix::identity();
    std::array<Matrix, MAX_TEXTURE_STAGES> textureTransforms_{};
    std::map<uint32_t, GfxLight> lights_;
    std::map<uint32_t, bool> lightEnabled_;
    std::array<std::array<float, 4>, 6> clipPlanes_{};
    GfxMaterial material_;
    GfxViewport viewport_;
    uint32_t fvf_ = 0;
    GfxVertexBuffer* stream_ = nullptr;
    uint32_t streamStride_ = 0;
    GfxIndexBuffer* indices_ = nullptr;
    uint32_t baseVertexIndex_ = 0;
    bool renderStatesDirty_ = true;
    bool lightsDirty_ = true;
    bool materialDirty_ = true;
    std::vector<float> scratch_;
    int activeStages_ = 0; // texture stages the current draw uses

    uint32_t bumpProgram_ = 0;
    int bumpLocations_[8] = {};
    void* cursor_ = nullptr; // SDL_Cursor
    bool cursorShown_ = false;
    uint32_t cursorWidth_ = 0, cursorHeight_ = 0;
    uint32_t sampleQuery_ = 0;
    mutable bool countingSamples_ = false;
};

// Pixel packing between 0xAARRGGBB and the colour formats.
void packPixels(const uint32_t* argb, uint32_t count, GfxFormat format, uint8_t* out);
void unpackPixels(const uint8_t* in, uint32_t count, GfxFormat format, uint32_t* argb);

} // namespace vx
