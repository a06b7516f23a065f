#pragma once
#include <cstdint>
#include <memory>

#include "engine/render/VertexBuffer.h"

namespace platform::gfx {
class VertexBuffer;
}

namespace QV {
class RendererD3D;

// The frame's dynamic vertex buffer on the device. Locks fail while the device is lost. Main
// thread only.
class VertexBufferD3D : public VertexBuffer {
public:
    // A buffer of count vertices of stride bytes; a failed creation leaves it without device
    // buffer, and every lock then fails.
    VertexBufferD3D(RendererD3D* renderer, int32_t stride, int32_t count);
    ~VertexBufferD3D() override;

    void* getData() override { return lockCount >= 1 ? data : nullptr; }
    void releaseBuffer() override;
    const std::shared_ptr<platform::gfx::VertexBuffer>& getBuffer() const { return buffer; }

protected:
    bool doLock(int32_t mode) override;
    bool doUnlock() override;

private:
    RendererD3D* renderer;  // not owned
    std::shared_ptr<platform::gfx::VertexBuffer> buffer;
    uint8_t* data = nullptr;
};

}  // namespace QV
