#pragma once
#include <cstdint>

#include "platform/gfx/Buffers.h"

namespace QV {

// The device side of a dynamic buffer lock, shared by the vertex and the index buffer: a
// discarding lock may overwrite everything, any other promises not to touch what was drawn.
// False, with data untouched, when there is no device buffer or the lock fails.
inline bool lockDeviceBuffer(platform::gfx::Buffer* buffer, bool discard, uint8_t*& data) {
    if (!buffer) return false;
    uint8_t* locked = nullptr;
    const uint32_t flags = discard ? platform::gfx::lockDiscard : platform::gfx::lockNoOverwrite;
    if (buffer->lock(flags, locked) != platform::gfx::Result::ok) return false;
    data = locked;
    return true;
}

}  // namespace QV
