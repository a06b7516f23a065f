#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

namespace platform::gfx {

// A fixed block of bytes that starts as zeros: the CPU copies of textures, surfaces and
// buffers. It comes from calloc, which takes a large block straight from the kernel's zeroed
// pages instead of clearing it: pixels that a decoder or a read-back writes anyway are not
// written twice, and pages never touched cost nothing (each page first touched costs a fault,
// dear under virtualisation). Throws std::bad_alloc when there is no room.
class ZeroedBytes {
public:
    ZeroedBytes() = default;
    explicit ZeroedBytes(size_t size)
        : bytes(size ? static_cast<uint8_t*>(std::calloc(size, 1)) : nullptr), count(size) {
        if (size && !bytes) throw std::bad_alloc();
    }
    ZeroedBytes(const ZeroedBytes&) = delete;
    ZeroedBytes& operator=(const ZeroedBytes&) = delete;

    uint8_t* data() { return bytes.get(); }
    const uint8_t* data() const { return bytes.get(); }
    size_t size() const { return count; }

private:
    struct Free {
        void operator()(uint8_t* block) const { std::free(block); }
    };
    std::unique_ptr<uint8_t, Free> bytes;
    size_t count = 0;
};

}  // namespace platform::gfx
