#pragma once
#include <cstdint>
#include <memory>

#include "platform/gfx/Backend.h"
#include "platform/gfx/Types.h"
#include "platform/gfx/ZeroedBytes.h"

namespace platform::gfx {

class Device;

// A dynamic geometry buffer in Pool::deviceDefault: a CPU array that locks hand out; the
// part a draw reads is copied to the card when it is drawn, unless it went there earlier and
// no lock since could have changed it (a no-overwrite lock keeps what was sent). Must be
// released before a reset. Owned through shared pointers. Main thread only.
class Buffer {
public:
    virtual ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    int32_t size() const { return static_cast<int32_t>(bytes.size()); }
    uint32_t serial() const { return serialNumber; }

    // Locks the whole buffer (lock* flags); invalidCall when already locked.
    Result lock(uint32_t flags, uint8_t*& data);
    Result unlock();
    bool isLocked() const { return locked; }

protected:
    Buffer(const std::shared_ptr<Device>& device, int32_t bytes, bool indices);

private:
    friend class Device;
    // Sends [begin, end) to the card unless it is there already.
    void sendRange(int32_t begin, int32_t end);

    std::weak_ptr<Device> device;
    ZeroedBytes bytes;
    bool indices = false;
    uint32_t serialNumber = 0;
    bool locked = false;
    GpuId gpu = 0;
    int32_t sentBegin = 0;  // the bytes the card holds as they are here
    int32_t sentEnd = 0;
    bool orphanNext = false;
};

class VertexBuffer : public Buffer {
private:
    friend class Device;
    VertexBuffer(const std::shared_ptr<Device>& device, int32_t bytes) : Buffer(device, bytes, false) {}
};

class IndexBuffer : public Buffer {
public:
    IndexFormat format() const { return indexFormat; }
    int32_t capacity() const { return size() / static_cast<int32_t>(indexFormat); }

private:
    friend class Device;
    IndexBuffer(const std::shared_ptr<Device>& device, int32_t bytes, IndexFormat format)
        : Buffer(device, bytes, true), indexFormat(format) {}
    IndexFormat indexFormat = IndexFormat::index16;
};

// Names the vertex layout a draw reads. Survives resets. Owned through shared pointers.
class VertexDeclaration {
public:
    ~VertexDeclaration();
    VertexDeclaration(const VertexDeclaration&) = delete;
    VertexDeclaration& operator=(const VertexDeclaration&) = delete;
    VertexLayout layout() const { return vertexLayout; }

private:
    friend class Device;
    VertexDeclaration(const std::shared_ptr<Device>& device, VertexLayout layout);
    std::weak_ptr<Device> device;
    VertexLayout vertexLayout = VertexLayout::positionColorTexture;
};

}  // namespace platform::gfx
