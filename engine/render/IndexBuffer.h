#pragma once
#include <cstdint>

#include "engine/core/Lockable.h"

namespace QV {

// The frame's dynamic index buffer as the draw contexts see it: a capacity in indices and a
// fill position they advance while the buffer is locked. Main thread only.
class IndexBuffer : public Lockable {
public:
    IndexBuffer(int32_t stride, int32_t count) : stride(stride), size(stride * count), count(count) {}

    // The locked contents; none unless locked.
    virtual void* getData() { return nullptr; }
    // Frees the device buffer (before a reset); every later lock fails.
    virtual void releaseBuffer() = 0;

    int32_t stride;  // bytes per index: 2 or 4
    int32_t size;    // bytes
    int32_t count;   // capacity in indices
    int32_t used = 0;  // indices handed out since the last discarding lock
};

}  // namespace QV
