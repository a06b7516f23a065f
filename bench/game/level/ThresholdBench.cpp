// The threshold sprite's reveal of a 1024 x 1024 image through a grey mask of the same size.
//
// rebuild: one rebuild per iteration, the threshold stepping through 1 ... 255 so that each
// iteration's draw step finds a new threshold (what a progress written every frame costs).
// sameThreshold: the draw step when the progress moved inside the same threshold: no rebuild, the
// cost of the check alone.
// No window and no application: the images keep their pixels in memory.
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <cstdint>
#include <vector>

#include "engine/core/SmartPtr.h"
#include "engine/render/Image.h"
#include "engine/render/ImageFrame.h"
#include "engine/resources/Mask.h"
#include "game/level/ThresholdSprite.h"
#include "tests/engine/render/MemoryImageData.h"

namespace {

constexpr int32_t kSize = 1024;

struct Stage {
    Stage() {
        auto source = boost::make_shared<QV::test::MemoryImageData>(kSize, kSize, 0xFF336699u);
        auto plane = boost::make_shared<QV::test::MemoryImageData>(kSize, kSize);
        for (int32_t y = 0; y < kSize; ++y) {
            for (int32_t x = 0; x < kSize; ++x) plane->at(x, y) = uint32_t((x + y) & 0xFF) << 24;
        }
        const QV::ImageFrame maskFrame(plane, QV::Rectangle_t<int32_t>{0, 0, kSize, kSize}, kSize, kSize, 0, 0, kSize,
                                       kSize);
        sprite = QV::SmartPtr<ThresholdSprite>(new ThresholdSprite());
        sprite->setThresholdMask(boost::make_shared<QV::Mask>(maskFrame, QV::Mask::kBytes, 0.5f));
        // Without a renderer the sprite makes no image of its own: it is given one.
        sprite->takeSourceImage(boost::make_shared<QV::Image>(source, 1, 1));
        sprite->setImage(boost::make_shared<QV::Image>(boost::make_shared<QV::test::MemoryImageData>(kSize, kSize), 1, 1));
    }
    QV::SmartPtr<ThresholdSprite> sprite;
};

void rebuild(benchmark::State& state) {
    Stage stage;
    int32_t step = 0;
    for (auto _ : state) {
        step = step % 255 + 1;
        stage.sprite->setProgress(float(step) / 255.0f);
        stage.sprite->rebuildIfNeeded();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSize) * kSize);
}
BENCHMARK(rebuild)->Unit(benchmark::kMillisecond);

void sameThreshold(benchmark::State& state) {
    Stage stage;
    stage.sprite->setProgress(0.5f);
    stage.sprite->rebuildIfNeeded();
    bool up = false;
    for (auto _ : state) {
        up = !up;
        stage.sprite->setProgress(up ? 0.501f : 0.5f);  // both threshold 128
        stage.sprite->rebuildIfNeeded();
    }
}
BENCHMARK(sameThreshold);

}  // namespace
