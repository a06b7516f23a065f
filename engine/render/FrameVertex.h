#pragma once
// The frame buffers' vertex layout and the record helpers every writer into them shares.
#include <cstdint>

#include "engine/render/DrawRecord.h"
#include "engine/render/IndexBuffer.h"
#include "engine/render/VertexBuffer.h"

namespace QV {

// A vertex as the frame buffers hold it (24 bytes).
struct FrameVertex {
    float x, y, z;
    uint32_t color;  // 0xAARRGGBB
    float u, v;
};
static_assert(sizeof(FrameVertex) == 24);

// The record's first vertex and first index in the shared buffers; null when a buffer has no data.
inline FrameVertex* verticesOf(const DrawRecord& r) {
    auto* data = static_cast<FrameVertex*>(r.vertexBuffer->getData());
    return data ? data + r.firstVertex : nullptr;
}
inline uint16_t* indicesOf(const DrawRecord& r) {
    auto* data = static_cast<uint16_t*>(r.indexBuffer->getData());
    return data ? data + r.firstIndex : nullptr;
}

// Two triangles (0 1 2, 0 2 3) for each of `quads` quads of four vertices from `base` on.
inline void writeQuadIndices(uint16_t* out, int32_t base, int32_t quads) {
    for (int32_t q = 0; q < quads; ++q, out += 6) {
        const auto b = static_cast<uint16_t>(base + 4 * q);
        out[0] = b;
        out[1] = static_cast<uint16_t>(b + 1);
        out[2] = static_cast<uint16_t>(b + 2);
        out[3] = b;
        out[4] = static_cast<uint16_t>(b + 2);
        out[5] = static_cast<uint16_t>(b + 3);
    }
}

}  // namespace QV
