#pragma once
#include <cstdint>

#include "engine/core/Lockable.h"

namespace QV {

// The frame's dynamic vertex buffer as the draw contexts see it: a capacity in vertices and a
// fill position they advance while the buffer is locked. Main thread only.
class VertexBuffer : public Lockable {
public:
    VertexBuffer(int32_t stride, int32_t count) : stride(stride), size(stride * count), count(count) {}

    // The locked contents; none unless locked.
    virtual void* getData() { return nullptr; }
    // Frees the device buffer (before a reset); every later lock fails.
    virtual void releaseBuffer() = 0;

    int32_t stride;  // bytes per vertex
    int32_t size;    // bytes
    int32_t count;   // capacity in vertices
    int32_t used = 0;  // vertices handed out since the last discarding lock
};

}  // namespace QV
