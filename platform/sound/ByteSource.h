#pragma once
// Where a decoder's bytes come from: a block of memory (samples), the caller's file through the
// kit's file callbacks (streams), or a part of either. Every format reads all of them the same way.
#include <cstddef>
#include <cstdint>

#include "platform/sound/SoundSystem.h"

namespace platform::sound::detail {

// Not thread-safe: the decoder that owns it serialises every call.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to size bytes into out: the count, 0 at the end, -1 on a read error.
    virtual long read(void* out, long size) = 0;
    // whence as fseek's (SEEK_SET, SEEK_CUR, SEEK_END); false when the target is outside the
    // data or the seek fails, and the position is then unspecified.
    virtual bool seek(int64_t offset, int whence) = 0;
    // -1 when unknown.
    virtual int64_t tell() = 0;
    // In bytes, -1 when unknown. Leaves the position where it was.
    virtual int64_t size() = 0;
};

// Borrows the data, which must outlive it.
class MemorySource final : public ByteSource {
public:
    MemorySource(const void* data, std::size_t size) : data(static_cast<const unsigned char*>(data)), length(size) {}

    long read(void* out, long size) override;
    bool seek(int64_t offset, int whence) override;
    int64_t tell() override { return int64_t(position); }
    int64_t size() override { return int64_t(length); }

private:
    const unsigned char* data;
    std::size_t length;
    std::size_t position = 0;
};

// Owns the handle: the close callback runs once, when the source goes.
class CallbackSource final : public ByteSource {
public:
    CallbackSource(const FileCallbacks& callbacks, void* handle) : callbacks(callbacks), handle(handle) {}
    ~CallbackSource() override;
    CallbackSource(const CallbackSource&) = delete;
    CallbackSource& operator=(const CallbackSource&) = delete;

    long read(void* out, long size) override;
    bool seek(int64_t offset, int whence) override;
    int64_t tell() override;
    int64_t size() override;

private:
    FileCallbacks callbacks;
    void* handle;
    int64_t knownSize = -2;  // -2 until asked once
};

// The bytes [begin, begin + length) of another source, seen as a whole file of their own: a
// decoder given a window never sees what lies around it (an MP3's tags). Borrows the base.
class WindowSource final : public ByteSource {
public:
    WindowSource(ByteSource& base, int64_t begin, int64_t length) : base(base), begin(begin), length(length) {}

    long read(void* out, long size) override;
    bool seek(int64_t offset, int whence) override;
    int64_t tell() override { return position; }
    int64_t size() override { return length; }

private:
    ByteSource& base;
    int64_t begin;
    int64_t length;
    int64_t position = 0;
    bool placed = false;  // the base stands at begin + position
};

}  // namespace platform::sound::detail
