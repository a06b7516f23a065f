// Dynamic geometry buffers and vertex declarations; see Buffers.h.
#include "platform/gfx/Buffers.h"

#include <algorithm>

#include "platform/gfx/Device.h"
#include "platform/system/Log.h"

namespace platform::gfx {

// Keeps each geometry buffer and vertex declaration counted in its device's live tallies from
// construction to destruction, so the device can see what is still held when it resets. Buffer
// lock and unlock flip one locked flag over the CPU copy; each first writes to the device's call
// log and lets a planned injected result answer instead. The lock flags decide whether the record
// of bytes already on the card survives the lock. sendRange, called by the device when it draws,
// uploads a byte range and widens that record when the new range touches the old one.
Buffer::Buffer(const std::shared_ptr<Device>& owner, int32_t size, bool indices)
    : device(owner), bytes(size_t(size)), indices(indices) {
    if (owner) {
        // The serial is the "#n" that names this buffer in the device's call log.
        serialNumber = owner->nextSerial++;
        (indices ? owner->live.indexBuffers : owner->live.vertexBuffers)++;
        owner->live.deviceDefault++;
    }
}

Buffer::~Buffer() {
    // A device already gone has no counts to keep and no backend to free the id from.
    std::shared_ptr<Device> owner = device.lock();
    if (!owner) return;
    (indices ? owner->live.indexBuffers : owner->live.vertexBuffers)--;
    owner->live.deviceDefault--;
    if (gpu != 0) owner->backend->destroyBuffer(gpu);
}

Result Buffer::lock(uint32_t flags, uint8_t*& data) {
    data = nullptr;
    const char* operation = indices ? "lockIndexBuffer" : "lockVertexBuffer";
    if (std::shared_ptr<Device> owner = device.lock()) {
        if (owner->callLog) {
            owner->record(std::string(operation) + " #" + std::to_string(serialNumber) + " " + std::to_string(flags));
        }
        Result result;
        // An injected result returns before the locked check, so the buffer's lock state stays as
        // it was.
        if (owner->injected(operation, result)) return result;
    }
    if (locked) {
        platform::sys::writeLog(std::string("gfx: ") + operation + " refused: locked already\n");
        return Result::invalidCall;
    }
    locked = true;
    data = bytes.data();
    // A read-only lock keeps the sent record, a discard forgets it and makes the next upload
    // orphan the old storage, a plain lock forgets it because any byte may change, and a
    // no-overwrite lock keeps it.
    if ((flags & lockReadOnly) == 0) {
        if (flags & lockDiscard) {
            sentBegin = sentEnd = 0;
            orphanNext = true;
        } else if ((flags & lockNoOverwrite) == 0) {
            sentBegin = sentEnd = 0;
        }
    }
    return Result::ok;
}

Result Buffer::unlock() {
    const char* operation = indices ? "unlockIndexBuffer" : "unlockVertexBuffer";
    if (std::shared_ptr<Device> owner = device.lock()) {
        if (owner->callLog) {
            owner->record(std::string(operation) + " #" + std::to_string(serialNumber));
        }
        Result result;
        if (owner->injected(operation, result)) return result;
    }
    if (!locked) {
        platform::sys::writeLog(std::string("gfx: ") + operation + " refused: not locked\n");
        return Result::invalidCall;
    }
    locked = false;
    return Result::ok;
}

void Buffer::sendRange(int32_t begin, int32_t end) {
    end = std::min(end, size());
    if (begin >= end) return;
    // Already on the card: with [0, 96) sent, a request for [24, 72) uploads nothing.
    if (sentEnd > sentBegin && begin >= sentBegin && end <= sentEnd) return;
    std::shared_ptr<Device> owner = device.lock();
    if (!owner || gpu == 0) return;
    owner->backend->uploadBuffer(gpu, begin, bytes.data() + begin, end - begin, orphanNext);
    orphanNext = false;
    // Overlapping or adjacent ranges merge: [0, 96) then [96, 192) gives [0, 192); a disjoint
    // range replaces the record.
    if (sentEnd > sentBegin && begin <= sentEnd && end >= sentBegin) {
        sentBegin = std::min(sentBegin, begin);
        sentEnd = std::max(sentEnd, end);
    } else {
        sentBegin = begin;
        sentEnd = end;
    }
}

VertexDeclaration::VertexDeclaration(const std::shared_ptr<Device>& owner, VertexLayout layout)
    : device(owner), vertexLayout(layout) {
    if (owner) owner->live.declarations++;
}

VertexDeclaration::~VertexDeclaration() {
    if (std::shared_ptr<Device> owner = device.lock()) owner->live.declarations--;
}

}  // namespace platform::gfx
