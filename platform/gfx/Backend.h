#pragma once
#include <cstdint>

#include "platform/gfx/Types.h"

namespace platform::gfx {

// What a device asks of the machinery under it (GL, or the null backend of headless tests).
// The device keeps every rule of the layer (states and their defaults, locks, the loss state
// machine, what survives a reset, validation); a backend only stores pixels and draws. Used by
// Device and the systems only: engine code never sees it. Main thread only.

// A backend object: a texture (id >= 1) or a buffer. As a target, 0 is the back buffer.
using GpuId = uint32_t;

struct GpuTextureDesc {
    int32_t width = 0;
    int32_t height = 0;
    Format format = Format::a8r8g8b8;
    bool renderTarget = false;
};

// Every state a draw depends on, as the device holds them.
struct StateBlock {
    uint32_t render[static_cast<int>(RenderState::count)] = {};
    uint32_t sampler[static_cast<int>(SamplerState::count)] = {};
    uint32_t stage[static_cast<int>(StageState::count)] = {};
};

// How stage 0 combines the texel t and the vertex colour c, per channel group: the fragment
// is mix(1, t, texture) x mix(1, c, colour), each weight 0 or 1.
struct StageCombine {
    float textureRgb = 0;
    float textureAlpha = 0;
    float colorRgb = 1;
    float colorAlpha = 1;
    bool usesTexture() const { return textureRgb > 0 || textureAlpha > 0; }
};

struct DrawCall {
    PrimitiveType primitive = PrimitiveType::triangleList;
    int32_t count = 0;        // vertices drawn, or indices when indexed
    int32_t firstVertex = 0;  // not indexed: the first vertex after attributeOffset
    GpuId vertexBuffer = 0;
    int32_t attributeOffset = 0;  // bytes from the buffer's start to the vertex that index 0 names
    int32_t stride = 24;
    VertexLayout layout = VertexLayout::positionColorTexture;
    bool indexed = false;
    GpuId indexBuffer = 0;
    int32_t indexBytes = 2;
    int32_t indexOffset = 0;  // bytes
    GpuId texture = 0;        // 0: none
    StageCombine combine;
    Matrix4 toClip;           // world x view x projection; unused for screen vertices
    int32_t targetWidth = 0;  // size of the target drawn into, pixels
    int32_t targetHeight = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* name() const = 0;

    // Makes (again) the back buffer for the parameters; its size in pixels lands in width and
    // height. Called at creation and at every reset.
    virtual Result setupBackBuffer(const PresentParams& params, int32_t& width, int32_t& height) = 0;

    // 0 with the reason in result when the texture cannot be made.
    virtual GpuId createTexture(const GpuTextureDesc& desc, Result& result) = 0;
    virtual void destroyTexture(GpuId texture) = 0;
    virtual GpuId createBuffer(int32_t bytes, bool indices, Result& result) = 0;
    virtual void destroyBuffer(GpuId buffer) = 0;
    // Copies size bytes to offset; orphan first lets the backend drop the old storage.
    virtual void uploadBuffer(GpuId buffer, int32_t offset, const uint8_t* data, int32_t size, bool orphan) = 0;

    // Pixels are 0xAARRGGBB words with row 0 the top row, at (0, 0) of the texture or target.
    virtual bool uploadTexture(GpuId texture, const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height) = 0;
    virtual bool readTarget(GpuId target, uint8_t* pixels, int32_t pitch, int32_t width, int32_t height) = 0;
    // Rectangles arrive clipped to the target.
    virtual void fillTarget(GpuId target, const Rect& rect, uint32_t argb) = 0;
    virtual void clearTarget(GpuId target, uint32_t flags, uint32_t argb, float z) = 0;
    virtual void draw(GpuId target, const StateBlock& states, const DrawCall& call) = 0;
    // Ends the frame. It may be shown later, but by the next frame's first change to the back
    // buffer at the latest; until then reading the back buffer reads it.
    virtual Result present() = 0;

    // The pointer image over the window (a copy of the pixels is taken).
    virtual void setCursorImage(const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height, int32_t hotX,
                                int32_t hotY) {
        (void)pixels, (void)pitch, (void)width, (void)height, (void)hotX, (void)hotY;
    }
    virtual void showCursor(bool visible) { (void)visible; }

    // Names held on the card (0 for a backend without any).
    virtual int32_t objectCount() const { return 0; }
};

}  // namespace platform::gfx
