// Names and small helpers of the device layer's values; see Types.h.
#include "platform/gfx/Types.h"

namespace platform::gfx {

// The switch names every enumerator; "?" is returned only for a value outside them, such as one
// cast from a stray integer.
const char* resultName(Result result) {
    switch (result) {
        case Result::ok: return "ok";
        case Result::failed: return "failed";
        case Result::invalidCall: return "invalidCall";
        case Result::outOfVideoMemory: return "outOfVideoMemory";
        case Result::deviceLost: return "deviceLost";
        case Result::deviceNotReset: return "deviceNotReset";
        case Result::notAvailable: return "notAvailable";
    }
    return "?";
}

const char* formatName(Format format) {
    switch (format) {
        case Format::unknown: return "unknown";
        case Format::a8r8g8b8: return "a8r8g8b8";
        case Format::x8r8g8b8: return "x8r8g8b8";
        case Format::r5g6b5: return "r5g6b5";
        case Format::x1r5g5b5: return "x1r5g5b5";
        case Format::p8: return "p8";
    }
    return "?";
}

// x8r8g8b8 still takes 32 bits, because its unused alpha byte is stored. Format::unknown has no
// size and gives 0.
int32_t bitsPerPixel(Format format) {
    switch (format) {
        case Format::a8r8g8b8:
        case Format::x8r8g8b8: return 32;
        case Format::r5g6b5:
        case Format::x1r5g5b5: return 16;
        case Format::p8: return 8;
        case Format::unknown: return 0;
    }
    return 0;
}

// Each entry of r is the dot product of a row of this matrix and a column of b. With row vectors,
// v × (A × B) applies A first, so world × view × projection transforms in that order.
Matrix4 Matrix4::operator*(const Matrix4& b) const {
    Matrix4 r;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            float sum = 0;
            // Row-major: element (row, k) sits at m[row * 4 + k].
            for (int k = 0; k < 4; ++k) sum += m[row * 4 + k] * b.m[k * 4 + col];
            r.m[row * 4 + col] = sum;
        }
    }
    return r;
}

// 28 bytes is x, y, z, rhw (16) plus the colour word (4) plus u, v (8). 24 bytes drops rhw: 12 + 4
// + 8.
int32_t vertexStride(VertexLayout layout) { return layout == VertexLayout::screenColorTexture ? 28 : 24; }

const char* renderStateName(RenderState state) {
    switch (state) {
        case RenderState::zEnable: return "zEnable";
        case RenderState::zWriteEnable: return "zWriteEnable";
        case RenderState::zFunc: return "zFunc";
        case RenderState::lighting: return "lighting";
        case RenderState::alphaBlendEnable: return "alphaBlendEnable";
        case RenderState::srcBlend: return "srcBlend";
        case RenderState::destBlend: return "destBlend";
        case RenderState::separateAlphaBlendEnable: return "separateAlphaBlendEnable";
        case RenderState::srcBlendAlpha: return "srcBlendAlpha";
        case RenderState::destBlendAlpha: return "destBlendAlpha";
        case RenderState::cullMode: return "cullMode";
        // count is a bound and not a state, so it takes the "?" path.
        case RenderState::count: break;
    }
    return "?";
}

const char* samplerStateName(SamplerState state) {
    switch (state) {
        case SamplerState::magFilter: return "magFilter";
        case SamplerState::minFilter: return "minFilter";
        case SamplerState::addressU: return "addressU";
        case SamplerState::addressV: return "addressV";
        // As with render states, count is only a bound and gets "?".
        case SamplerState::count: break;
    }
    return "?";
}

const char* stageStateName(StageState state) {
    switch (state) {
        case StageState::colorOp: return "colorOp";
        case StageState::colorArg1: return "colorArg1";
        case StageState::colorArg2: return "colorArg2";
        case StageState::alphaOp: return "alphaOp";
        case StageState::alphaArg1: return "alphaArg1";
        case StageState::alphaArg2: return "alphaArg2";
        // count marks the end of the stage states and is named "?".
        case StageState::count: break;
    }
    return "?";
}

const char* primitiveName(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::pointList: return "pointList";
        case PrimitiveType::lineList: return "lineList";
        case PrimitiveType::lineStrip: return "lineStrip";
        case PrimitiveType::triangleList: return "triangleList";
        case PrimitiveType::triangleStrip: return "triangleStrip";
        case PrimitiveType::triangleFan: return "triangleFan";
    }
    return "?";
}

int32_t verticesForPrimitives(PrimitiveType type, int32_t primitives) {
    // The upper cap keeps every product within int32: 3 × 2^28 = 805,306,368. A count of 0 or less
    // gives 0, so the caller draws nothing.
    if (primitives <= 0 || primitives > (1 << 28)) return 0;
    switch (type) {
        case PrimitiveType::pointList: return primitives;
        case PrimitiveType::lineList: return primitives * 2;
        // A strip shares vertices between neighbours: 5 lines read 6 vertices, and 5 strip or fan
        // triangles read 7.
        case PrimitiveType::lineStrip: return primitives + 1;
        case PrimitiveType::triangleList: return primitives * 3;
        case PrimitiveType::triangleStrip:
        case PrimitiveType::triangleFan: return primitives + 2;
    }
    // Reached only for a value outside the enumerators.
    return 0;
}

}  // namespace platform::gfx
