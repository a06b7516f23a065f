// The frame's dynamic index buffer on the device; see IndexBufferD3D.h.
#include "engine/render/IndexBufferD3D.h"

#include "engine/render/DeviceBufferLock.h"
#include "engine/render/RendererD3D.h"
#include "platform/gfx/Buffers.h"
#include "platform/gfx/Device.h"

namespace QV {

namespace gfx = platform::gfx;

IndexBufferD3D::IndexBufferD3D(RendererD3D* renderer, int32_t bytesPerIndex, int32_t indexCount)
    : IndexBuffer(bytesPerIndex, indexCount) {
    // Without a device, or with another index width, the constructor returns and buffer stays
    // empty. size was set by the base as stride × count bytes.
    if (!renderer || !renderer->getDevice()) return;
    if (bytesPerIndex != 2 && bytesPerIndex != 4) return;
    const gfx::IndexFormat format = bytesPerIndex == 4 ? gfx::IndexFormat::index32 : gfx::IndexFormat::index16;
    renderer->getDevice()->createIndexBuffer(size, format, buffer);
}

IndexBufferD3D::~IndexBufferD3D() { buffer.reset(); }

bool IndexBufferD3D::doLock(int32_t mode) {
    // A discarding lock starts a fresh fill, so the handed-out count returns to 0.
    if (mode & kDiscard) used = 0;
    return lockDeviceBuffer(buffer.get(), (mode & kDiscard) != 0, data);
}

bool IndexBufferD3D::doUnlock() {
    // data is cleared even when the unlock fails, so no stale pointer is kept.
    data = nullptr;
    return buffer && buffer->unlock() == gfx::Result::ok;
}

void IndexBufferD3D::releaseBuffer() {
    // The pointer is cleared with the buffer it pointed into.
    data = nullptr;
    buffer.reset();
}

}  // namespace QV
