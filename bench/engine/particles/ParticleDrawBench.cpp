// Particles drawn through the engine's particle device into a draw context over an in-memory
// renderer: 50 effects of about 500 live particles each per frame, and the device's conversion of
// full batches alone. Items are particles (quads).
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <memory>
#include <vector>

#include "engine/particles/ParticleDevice.h"
#include "engine/particles/ParticleEffect.h"
#include "engine/particles/ParticleLibrary.h"
#include "engine/render/Graphics.h"
#include "platform/particles/Library.h"
#include "tests/engine/particles/ParticleTestSupport.h"

namespace {

namespace fx = particle_fixture;
namespace kit = platform::particles;

// The recording renderer without its log: nothing is kept per draw.
class QuietRenderer : public particletest::TextureRenderer {
public:
    QuietRenderer() : TextureRenderer(nullptr, 65535, 6 * 16384) {}
    void drawRecord(const QV::DrawRecord&) override {}
    void beginScene() override {}
    bool endScene() override { return true; }
};

// Writes a particle file with one emitter, "bench", of one plain layer, loads it, then warms 50
// effects of it before timing; a load that returns nonzero skips the run before any effect is
// made.
void BM_FiftyEffectsOfFiveHundredParticles(benchmark::State& state) {
    testsupport::TempDir dir("qv-particle-bench");
    fx::File file;
    file.emitters = {fx::namedEmitter("bench", {fx::plainLayer(1000, 0.5f)})};
    const std::string path = particletest::writeParticles(dir, "bench.pyro", file);
    QuietRenderer renderer;
    particletest::ScopedManager scoped(&renderer);
    auto library = boost::make_shared<QV::ParticleLibrary>(scoped.manager);
    if (library->load(path) != 0) {
        state.SkipWithError("the bench file did not load");
        return;
    }
    std::vector<QV::SmartPtr<QV::ParticleEffect>> effects;
    int64_t particles = 0;
    for (int i = 0; i < 50; ++i) {
        QV::SmartPtr<QV::ParticleEffect> effect(new QV::ParticleEffect(library, "bench"));
        // A grid of ten columns 80 apart and five rows 100 apart: effect 23 sits at (240, 200).
        effect->setPosition(float(i % 10) * 80.0f, float(i / 10) * 100.0f);
        effect->start();
        // Forty 16 ms ticks, 640 ms of effect time, so the effects hold live particles; nothing
        // ticks in the timed loop, so every iteration draws this same set.
        for (int t = 0; t < 40; ++t) effect->tick(16);
        // Counted once here, so the items per iteration are this sum.
        particles += effect->getParticleCount();
        effects.push_back(effect);
    }
    QV::Graphics& graphics = *renderer.getBackBufferGraphics();
    for (auto _ : state) {
        // Two frames' worth of buffer: 25 effects fill about 50,000 vertices.
        for (int half = 0; half < 2; ++half) {
            graphics.begin();
            // The first pass draws effects 0 to 24, the second 25 to 49, each between its own
            // begin and end.
            for (int i = half * 25; i < half * 25 + 25; ++i) effects[size_t(i)]->draw(graphics);
            graphics.end();
        }
        // Emptied every iteration so the renderer's log does not grow over the run.
        renderer.log.clear();
    }
    state.SetItemsProcessed(state.iterations() * particles);
    state.counters["particles"] = double(particles);
}
BENCHMARK(BM_FiftyEffectsOfFiveHundredParticles)->Unit(benchmark::kMicrosecond);

// One full batch of synthetic quads is written to a vertex buffer once; each iteration then draws
// it 30 times inside one begin and end.
void BM_DeviceConvertsFullBatches(benchmark::State& state) {
    QuietRenderer renderer;
    QV::ParticleDevice device(nullptr, &renderer);
    device.setGraphics(renderer.getBackBufferGraphics());
    std::unique_ptr<kit::DeviceVertexBuffer> buffer;
    device.createVertexBuffer(buffer, kit::kBatchVertices, sizeof(kit::ParticleVertex), 0, 0);
    std::vector<kit::ParticleVertex> quads(kit::kBatchVertices);
    for (size_t i = 0; i < quads.size(); ++i) {
        // Positions repeat every 97 and 89 vertices and the last two values follow i's two lowest
        // bits: i = 3 gives 3, 3, 1, 1; i = 100 gives 3, 11, 0, 0.
        quads[i] = {float(i % 97), float(i % 89), 0, 1, 0x80FF8040u, float(i & 1), float((i >> 1) & 1)};
    }
    buffer->copyData(quads.data(), 0, int(quads.size() * sizeof(kit::ParticleVertex)), true);
    device.setTexture(0, nullptr);
    QV::Graphics& graphics = *renderer.getBackBufferGraphics();
    graphics.color = QV::Color(0.8f, 1.0f, 0.9f, 0.7f);  // multiplied, not only swapped
    constexpr int kBatches = 30;
    for (auto _ : state) {
        graphics.begin();
        for (int b = 0; b < kBatches; ++b) device.drawParticles(*buffer, 0, kit::kBatchQuads, 0);
        graphics.end();
        renderer.log.clear();
    }
    state.SetItemsProcessed(state.iterations() * kBatches * kit::kBatchQuads);
}
BENCHMARK(BM_DeviceConvertsFullBatches)->Unit(benchmark::kMicrosecond);

}  // namespace
