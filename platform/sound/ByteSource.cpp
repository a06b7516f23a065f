#include "platform/sound/ByteSource.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace platform::sound::detail {

namespace {

// The absolute target of an fseek-style seek, or -1 when it overflows or lies outside [0, size].
int64_t seekTarget(int64_t offset, int whence, int64_t position, int64_t size) {
    int64_t base = 0;
    if (whence == SEEK_CUR) base = position;
    else if (whence == SEEK_END) base = size;
    else if (whence != SEEK_SET) return -1;
    if (base < 0) return -1;
    if (offset > 0 && base > INT64_MAX - offset) return -1;
    const int64_t target = base + offset;
    return target < 0 || target > size ? -1 : target;
}

}  // namespace

// ---- MemorySource ----

long MemorySource::read(void* out, long size) {
    if (size <= 0) return 0;
    const std::size_t n = std::min(std::size_t(size), length - position);
    if (n > 0) std::memcpy(out, data + position, n);
    position += n;
    return long(n);
}

bool MemorySource::seek(int64_t offset, int whence) {
    const int64_t target = seekTarget(offset, whence, int64_t(position), int64_t(length));
    if (target < 0) return false;
    position = std::size_t(target);
    return true;
}

// ---- CallbackSource ----

CallbackSource::~CallbackSource() {
    if (handle) callbacks.close(handle);
}

long CallbackSource::read(void* out, long size) {
    if (size <= 0) return 0;
    const int wanted = int(std::min<long>(size, INT_MAX / 2));
    const int got = callbacks.read(handle, out, wanted);
    if (got < 0) return -1;
    return std::min(got, wanted);
}

// The callbacks' origin 2 counts back from the end (size - position), where SEEK_END adds its
// offset to the size; and the callbacks may answer the new position for success.
bool CallbackSource::seek(int64_t offset, int whence) {
    int origin = 0;
    int64_t position = offset;
    switch (whence) {
        case SEEK_SET: origin = 0; break;
        case SEEK_CUR: origin = 1; break;
        case SEEK_END: origin = 2; position = -offset; break;
        default: return false;
    }
    if (position < INT_MIN || position > INT_MAX) return false;
    return callbacks.seek(handle, int(position), origin) >= 0;
}

int64_t CallbackSource::tell() {
    const int position = callbacks.tell(handle);
    return position < 0 ? -1 : position;
}

int64_t CallbackSource::size() {
    if (knownSize == -2) {
        knownSize = -1;
        const int64_t position = tell();
        if (position >= 0 && seek(0, SEEK_END)) {
            knownSize = tell();
            if (!seek(position, SEEK_SET)) knownSize = -1;
        }
    }
    return knownSize;
}

// ---- WindowSource ----

long WindowSource::read(void* out, long size) {
    if (size <= 0 || position >= length) return 0;
    const long wanted = long(std::min<int64_t>(size, length - position));
    if (!placed) {
        if (!base.seek(begin + position, SEEK_SET)) return -1;
        placed = true;
    }
    const long got = base.read(out, wanted);
    if (got < 0) {
        placed = false;
        return -1;
    }
    position += std::min(got, wanted);
    return std::min(got, wanted);
}

bool WindowSource::seek(int64_t offset, int whence) {
    const int64_t target = seekTarget(offset, whence, position, length);
    if (target < 0) return false;
    // The base follows at the next read: decoders seek often, and only reading needs it there.
    position = target;
    placed = false;
    return true;
}

}  // namespace platform::sound::detail
