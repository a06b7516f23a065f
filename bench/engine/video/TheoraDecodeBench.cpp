// Decoding and converting 640 x 360 frames into image data in memory; items are frames, so the
// rate reads as frames per second.
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <cstdio>
#include <vector>

#include "engine/files/ArchiveFile.h"
#include "engine/render/Image.h"
#include "engine/video/TheoraDecoder.h"
#include "tests/engine/render/MemoryImageData.h"
#include "tests/engine/video/TheoraFixtures.h"

namespace {

constexpr int kFrames = 30;

const std::vector<uint8_t>& video() {
    static const std::vector<uint8_t> bytes = [] {
        theora_fixture::Options o;
        o.width = 640;
        o.height = 360;
        o.fps = 30;
        o.quality = 48;
        // A moving ramp, so that every frame carries coded detail.
        return theora_fixture::encode(o, kFrames, [](int f, int x, int y) {
            return theora_fixture::YCbCr{16 + (x + y + f * 8) % 220, 128 + (x / 8) % 32, 128 - (y / 8) % 32};
        });
    }();
    return bytes;
}

void BM_DecodeAndConvert640x360(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = video();
    auto pixels = boost::make_shared<QV::test::MemoryImageData>(640, 360);
    auto image = boost::make_shared<QV::Image>(pixels, 1, 1);
    int64_t frames = 0;
    for (auto _ : state) {
        FILE* file = fmemopen(const_cast<uint8_t*>(bytes.data()), bytes.size(), "rb");
        QV::TheoraDecoder decoder;
        decoder.image = image;
        decoder.open(QV::ArchiveFile::fromDisk("bench.ogv", file), {});
        // Each step is one frame period later: every frame is decoded and shown.
        for (uint64_t now = 1000; !decoder.hasEnded(); now += 34) decoder.step(now);
        frames += decoder.getFramesShown();
    }
    state.SetItemsProcessed(frames);
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeAndConvert640x360)->Unit(benchmark::kMillisecond);

}  // namespace
