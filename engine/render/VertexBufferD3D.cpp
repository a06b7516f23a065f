// The frame's dynamic vertex buffer on the device; see VertexBufferD3D.h.
#include "engine/render/VertexBufferD3D.h"

#include "engine/render/DeviceBufferLock.h"
#include "engine/render/RendererD3D.h"
#include "platform/gfx/Buffers.h"
#include "platform/gfx/Device.h"

namespace QV {

namespace gfx = platform::gfx;

VertexBufferD3D::VertexBufferD3D(RendererD3D* owner, int32_t vertexStride, int32_t vertexCount)
    : VertexBuffer(vertexStride, vertexCount), renderer(owner) {
    // The layer's dynamic buffers are always written by the CPU and sent when drawn, so the
    // hardware or software vertex processing choice has no counterpart here.
    if (renderer && renderer->getDevice()) renderer->getDevice()->createVertexBuffer(size, buffer);
}

VertexBufferD3D::~VertexBufferD3D() { releaseBuffer(); }

bool VertexBufferD3D::doLock(int32_t mode) {
    if (mode & kDiscard) used = 0;
    if (!renderer || renderer->checkLost()) return false;
    return lockDeviceBuffer(buffer.get(), (mode & kDiscard) != 0, data);
}

bool VertexBufferD3D::doUnlock() {
    data = nullptr;
    return buffer && buffer->unlock() == gfx::Result::ok;
}

void VertexBufferD3D::releaseBuffer() {
    // A nested lock ends at once: the device buffer goes away under it.
    if (lockCount > 0) {
        doUnlock();
        lockCount = 0;
        lockMode = 0;
    }
    data = nullptr;
    buffer.reset();
}

}  // namespace QV
