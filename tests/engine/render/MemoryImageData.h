// Image data whose pixels live in memory, for tests of frames, images and hit masks; locks can
// be made to fail.
#pragma once
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/render/ImageData.h"

namespace QV::test {

class MemoryImageData : public ImageData {
public:
    MemoryImageData(int32_t w, int32_t h, uint32_t fill = 0, const char* name = "memory")
        : ImageData(nullptr, name, w, h, w, h), words(size_t(w) * size_t(h), fill) {}
    uint8_t* getBits() override { return lockCount > 0 ? reinterpret_cast<uint8_t*>(words.data()) : nullptr; }
    uint32_t& at(int32_t x, int32_t y) { return words[size_t(y) * width + x]; }

    std::vector<uint32_t> words;
    bool failLocks = false;

protected:
    bool doLock(int32_t) override {
        if (failLocks) return false;
        pitch = width * 4;
        return true;
    }
    bool doUnlock() override { return true; }
};

inline boost::shared_ptr<MemoryImageData> memoryImage(int32_t w, int32_t h, uint32_t fill = 0) {
    return boost::make_shared<MemoryImageData>(w, h, fill);
}

}  // namespace QV::test
