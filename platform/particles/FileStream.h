#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace platform::particles {

// Where the library reads a particle file from; the caller implements it over its own files.
// Positions and counts are ints, as the file interface the engine already has speaks them.
class iFileStream {
public:
    virtual ~iFileStream() = default;
    // Copies up to bytes bytes from the current position into buffer; returns how many it copied.
    virtual int read(void* buffer, int bytes) = 0;
    // origin 0: from the start, 1: from the current position, 2: from the end. Returns the new
    // position; the library does not rely on it.
    virtual int seek(int offset, int origin) = 0;
    virtual int tell() = 0;
};

// A stream over bytes held by the caller, which must outlive it. For tests, fuzzing and data
// already in memory.
class MemoryStream : public iFileStream {
public:
    explicit MemoryStream(std::span<const uint8_t> bytes) : data(bytes) {}
    int read(void* buffer, int bytes) override;
    int seek(int offset, int origin) override;
    int tell() override { return static_cast<int>(position); }

private:
    std::span<const uint8_t> data;
    size_t position = 0;
};

}  // namespace platform::particles
