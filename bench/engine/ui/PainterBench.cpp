// Painting a dialog background of 1024 × 768 pixels from nine 16 × 16 parts, as a dialog does on
// its first draw and after every resize: the borders copied pixel for pixel, or blended over a
// cleared image; the centre tiled, then a flat centre colour. Items are painted pixels.
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <cstdint>

#include "engine/render/ImageFrame.h"
#include "engine/ui/DialogPainter.h"
#include "tests/engine/render/MemoryImageData.h"

namespace {

using namespace QV;

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr int32_t kPart = 16;

boost::shared_ptr<ImageFrame> frameOver(const boost::shared_ptr<ImageData>& data) {
    return boost::make_shared<ImageFrame>(data, Rectangle_t<int32_t>{0, 0, data->width, data->height}, 0, 0, 0, 0, 0,
                                          0);
}

// The parts are handed over as if resolved from their names.
class BenchPainter : public DialogPainter {
public:
    explicit BenchPainter(bool withCentre) {
        for (int32_t i = 0; i < 9; ++i) {
            // Half-transparent rims make the blend path do its arithmetic, not only copies.
            auto data = test::memoryImage(kPart, kPart, (i % 2 ? 0x80000000u : 0xFF000000u) | uint32_t(i) * 0x1F1F1Fu);
            images.push_back(i == 4 && !withCentre ? nullptr : frameOver(data));
        }
        imagesLoaded = true;
    }
    void setBlend(bool blend) { useCopyToDrawBorder = !blend; }
};

void paintBackground(benchmark::State& state, bool blend, bool withCentre) {
    BenchPainter painter(withCentre);
    painter.setBlend(blend);
    const boost::shared_ptr<ImageFrame> target = frameOver(test::memoryImage(kWidth, kHeight));
    painter.paintInto(target);  // warm-up
    for (auto _ : state) {
        benchmark::DoNotOptimize(painter.paintInto(target));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

void BM_PainterCopyTiledCentre(benchmark::State& state) { paintBackground(state, false, true); }
void BM_PainterBlendTiledCentre(benchmark::State& state) { paintBackground(state, true, true); }
void BM_PainterCopyCentreColour(benchmark::State& state) { paintBackground(state, false, false); }
void BM_PainterBlendCentreColour(benchmark::State& state) { paintBackground(state, true, false); }

}  // namespace

BENCHMARK(BM_PainterCopyTiledCentre)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PainterBlendTiledCentre)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PainterCopyCentreColour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PainterBlendCentreColour)->Unit(benchmark::kMillisecond);
