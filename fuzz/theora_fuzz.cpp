// libFuzzer target for the video decoder: arbitrary bytes read as a video file (the header scan,
// a bounded number of decode steps on a clock that runs a frame ahead each time, and the colour
// conversion of every shown frame into a small image in memory). No window is needed.
#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "engine/files/ArchiveFile.h"
#include "engine/render/Image.h"
#include "engine/video/TheoraDecoder.h"
#include "tests/engine/render/MemoryImageData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file) return 0;
    QV::TheoraDecoder decoder;
    // Pictures of any size decode; large ones would only measure the allocator.
    decoder.maxPictureArea = 1 << 20;
    decoder.open(QV::ArchiveFile::fromDisk("fuzz.ogv", file), [](int32_t w, int32_t h) {
        auto pixels = boost::make_shared<QV::test::MemoryImageData>(std::min(w, 64), std::min(h, 64));
        return boost::make_shared<QV::Image>(pixels, 1, 1);
    });
    uint64_t now = 1000;
    for (int step = 0; step < 64 && !decoder.hasEnded(); ++step, now += 40) decoder.step(now);
    return 0;
}
