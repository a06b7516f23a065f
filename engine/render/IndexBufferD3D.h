#pragma once
#include <cstdint>
#include <memory>

#include "engine/render/IndexBuffer.h"

namespace platform::gfx {
class IndexBuffer;
}

namespace QV {
class RendererD3D;

// The frame's dynamic index buffer on the device, of 16-bit (2 bytes per index) or 32-bit
// (4 bytes) indices. Main thread only.
class IndexBufferD3D : public IndexBuffer {
public:
    // A failed creation (or another width than 2 or 4) leaves it without device buffer, and
    // every lock then fails.
    IndexBufferD3D(RendererD3D* renderer, int32_t bytesPerIndex, int32_t count);
    ~IndexBufferD3D() override;

    void* getData() override { return lockCount >= 1 ? data : nullptr; }
    void releaseBuffer() override;
    const std::shared_ptr<platform::gfx::IndexBuffer>& getBuffer() const { return buffer; }

protected:
    bool doLock(int32_t mode) override;
    bool doUnlock() override;

private:
    std::shared_ptr<platform::gfx::IndexBuffer> buffer;
    uint8_t* data = nullptr;
};

}  // namespace QV
