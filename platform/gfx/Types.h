#pragma once
#include <cstdint>
#include <string>

namespace platform::gfx {

// Values shared by the 3-D device layer: formats, modes, capabilities, the states the renderer
// sets and the results every call returns. Numbers of the state enums are those the renderer's
// state cache stores (a blend factor of 5 is srcAlpha), so it can keep plain integers.

enum class Result : int32_t {
    ok = 0,
    failed,            // the backend refused; nothing changed
    invalidCall,       // bad arguments or a call in the wrong state; one log line says which
    outOfVideoMemory,  // a texture or buffer could not be allocated on the card
    deviceLost,        // the device is lost and cannot be reset yet
    deviceNotReset,    // the device was lost and may now be reset
    notAvailable,      // the adapter or backend lacks what was asked for
};
const char* resultName(Result result);

enum class Format : int32_t {
    unknown = 0,
    a8r8g8b8,  // 32-bit 0xAARRGGBB words: bytes B, G, R, A in memory
    x8r8g8b8,  // as a8r8g8b8 with the alpha byte unused: alpha always reads 1
    r5g6b5,
    x1r5g5b5,
    p8,  // 8-bit palette (display modes only)
};
const char* formatName(Format format);
int32_t bitsPerPixel(Format format);

// Where a resource lives, which decides what survives a device reset.
enum class Pool : int32_t {
    deviceDefault,  // on the card only; must be released before reset() and made again after
    managed,        // a CPU copy the layer uploads when needed; survives resets untouched
    systemMemory,   // CPU only; the source and destination of copies to and from the card
};

// Texture usage bits.
enum : uint32_t { usageRenderTarget = 1 };

// Lock flags (bits). A lock always covers the whole resource.
enum : uint32_t {
    lockReadOnly = 1,       // nothing will be written: a managed texture is not uploaded again
    lockDiscard = 2,        // the previous contents may be thrown away (dynamic buffers)
    lockNoOverwrite = 4,    // nothing drawn earlier in the frame is touched (dynamic buffers)
    lockNoDirtyUpdate = 8,  // accepted for symmetry with the renderer's lock modes; no effect
};

// Clear flags (bits).
enum : uint32_t { clearTarget = 1, clearDepth = 2 };

struct DisplayMode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t refreshRate = 0;  // Hz, 0 when the system does not tell
    Format format = Format::unknown;
    bool operator==(const DisplayMode&) const = default;
};

struct DeviceCaps {
    int32_t maxTextureWidth = 0;
    int32_t maxTextureHeight = 0;
    bool pow2Only = false;            // texture sides must be powers of two
    bool squareOnly = false;          // textures must be square
    bool separateAlphaBlend = false;  // alpha can be blended with factors of its own
    bool hardwareTransform = true;    // vertices are transformed on the card
};

struct AdapterIdentifier {
    std::string driver;       // the GL vendor
    std::string description;  // the GL renderer
};

// How the device presents, given at creation and at every reset.
struct PresentParams {
    int32_t backBufferWidth = 0;   // 0: the window's client width
    int32_t backBufferHeight = 0;  // 0: the window's client height
    Format backBufferFormat = Format::x8r8g8b8;
    bool windowed = true;       // kept only: the window's own fullscreen switch decides; present
                                // stretches the back buffer over the window's client area
    bool depthBuffer = false;  // a 16-bit depth buffer with the back buffer
    int32_t swapInterval = 1;  // 1 waits for the vertical blank, 0 does not
    uint32_t windowId = 0;     // platform/window's id; 0: a hidden window of the device's own
};

// Left, top, right, bottom in pixels, rows counted from the top; right and bottom exclusive.
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct LockedRect {
    uint8_t* bits = nullptr;  // row 0, column 0 (row 0 is the top row)
    int32_t pitch = 0;        // bytes from one row to the next
};

// A row-major 4 x 4 matrix applied to row vectors (v' = v x M): translation in the fourth row,
// m[12] and m[13].
struct Matrix4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool operator==(const Matrix4&) const = default;
    Matrix4 operator*(const Matrix4& b) const;
};

enum class TransformKind : int32_t { world = 0, view, projection };

// The two vertex layouts the device draws.
enum class VertexLayout : int32_t {
    // 24 bytes: x, y, z (floats), colour (0xAARRGGBB word), u, v (floats); transformed by
    // world x view x projection.
    positionColorTexture = 0,
    // 28 bytes: x, y, z, rhw (floats), colour, u, v: already in target pixels, pixel centres on
    // integer coordinates.
    screenColorTexture,
};
int32_t vertexStride(VertexLayout layout);

enum class PrimitiveType : int32_t {
    pointList = 1,
    lineList,
    lineStrip,
    triangleList,
    triangleStrip,
    triangleFan,
};
const char* primitiveName(PrimitiveType type);
// Vertices (or indices) that `primitives` primitives of the type read; 0 for a count below 1.
int32_t verticesForPrimitives(PrimitiveType type, int32_t primitives);

enum class IndexFormat : int32_t { index16 = 2, index32 = 4 };  // bytes per index

// Render states and their defaults after creation and after every reset.
enum class RenderState : int32_t {
    zEnable = 0,               // bool; default: whether the back buffer has a depth buffer
    zWriteEnable,              // bool; true
    zFunc,                     // Compare; lessEqual
    lighting,                  // bool; true. Kept only: vertices are always drawn unlit
    alphaBlendEnable,          // bool; false
    srcBlend,                  // BlendFactor; one
    destBlend,                 // BlendFactor; zero
    separateAlphaBlendEnable,  // bool; false. Ignored where caps lack separateAlphaBlend
    srcBlendAlpha,             // BlendFactor; one
    destBlendAlpha,            // BlendFactor; zero
    cullMode,                  // Cull; ccw
    count
};
const char* renderStateName(RenderState state);

enum BlendFactor : uint32_t {
    blendZero = 1,
    blendOne,
    blendSrcColor,
    blendInvSrcColor,
    blendSrcAlpha,
    blendInvSrcAlpha,
    blendDestAlpha,
    blendInvDestAlpha,
    blendDestColor,
    blendInvDestColor,
    blendSrcAlphaSat,
};

// Which triangles are dropped, by their winding on the target with rows counted downward.
enum Cull : uint32_t { cullNone = 1, cullClockwise, cullCounterClockwise };

enum Compare : uint32_t {
    compareNever = 1,
    compareLess,
    compareEqual,
    compareLessEqual,
    compareGreater,
    compareNotEqual,
    compareGreaterEqual,
    compareAlways,
};

// Sampler states of sampler 0 and their defaults.
enum class SamplerState : int32_t {
    magFilter = 0,  // Filter; point
    minFilter,      // Filter; point
    addressU,       // Address; wrap
    addressV,       // Address; wrap
    count
};
const char* samplerStateName(SamplerState state);

enum Filter : uint32_t { filterNone = 0, filterPoint, filterLinear };
enum Address : uint32_t { addressWrap = 1, addressMirror, addressClamp, addressBorder };

// Stage states of texture stage 0 and their defaults. Stage 0 combines the texel of the bound
// texture with the vertex colour; later stages are always off.
enum class StageState : int32_t {
    colorOp = 0,  // StageOp; modulate
    colorArg1,    // StageArg; texture
    colorArg2,    // StageArg; current
    alphaOp,      // StageOp; selectArg1
    alphaArg1,    // StageArg; texture
    alphaArg2,    // StageArg; current
    count
};
const char* stageStateName(StageState state);

enum StageOp : uint32_t { opDisable = 1, opSelectArg1, opSelectArg2, opModulate };
// current is the vertex colour in stage 0. A stage that reads the texture while none is bound
// reads opaque white.
enum StageArg : uint32_t { argDiffuse = 0, argCurrent, argTexture };

// Objects alive on one device, for tests that look for leaks across resets.
struct LiveObjects {
    int32_t textures = 0;
    int32_t surfaces = 0;
    int32_t vertexBuffers = 0;
    int32_t indexBuffers = 0;
    int32_t declarations = 0;
    int32_t deviceDefault = 0;   // of the above, those in Pool::deviceDefault (back-buffer handles included)
    int32_t backendObjects = 0;  // objects the backend holds: GL names (textures, framebuffers,
                                 // renderbuffers, buffers, shaders, programs), or the null
                                 // backend's textures and buffers
    bool operator==(const LiveObjects&) const = default;
};

}  // namespace platform::gfx
