// Loading a particle file of about 1 MB, and one frame (emit, move, draw) of 50 emitters with 500
// particles each into a device that draws nothing.
#include <benchmark/benchmark.h>

#include "platform/particles/EffectFile.h"
#include "platform/particles/Emitter.h"
#include "platform/particles/FileStream.h"
#include "platform/particles/Library.h"
#include "tests/platform/particles/Fixtures.h"

namespace {

using namespace platform::particles;
namespace fx = particle_fixture;

// Accepts everything and draws nothing.
class NullDevice : public iDevice {
    // A vertex buffer that holds nothing: copyData stores no data and returns 0.
    struct Buffer : DeviceVertexBuffer {
        int copyData(const void*, int, int, bool) override { return 0; }
    };
    struct Texture : DeviceTexture {};

public:
    int setRenderState(int, int) override { return 1; }
    int setBlendMode(int, int) override { return 1; }
    // A non-positive count gets no buffer and returns 0; any other count gets an empty Buffer and
    // returns 1.
    int createVertexBuffer(std::unique_ptr<DeviceVertexBuffer>& out, int count, int, uint32_t, uint32_t) override {
        if (count <= 0) return 0;
        out = std::make_unique<Buffer>();
        return 1;
    }
    // Index buffers are never made: out is left as it came and 0 is returned.
    int createIndexBuffer(std::unique_ptr<DeviceIndexBuffer>&, int, uint32_t, uint32_t) override { return 0; }
    int createTexture(const std::string&, std::unique_ptr<DeviceTexture>& out, const DeviceBitmap*, uint32_t) override {
        out = std::make_unique<Texture>();
        return 1;
    }
    bool needsTextureData(const std::string&) override { return false; }
    // Wraps the given pixel pointer, size and flag in a DeviceBitmap and returns 1.
    int createBitmap(const std::string&, std::unique_ptr<DeviceBitmap>& out, const uint32_t* p, int w, int h,
                     int flag) override {
        out = std::make_unique<DeviceBitmap>(DeviceBitmap{p, w, h, flag});
        return 1;
    }
    int setTransform(const MeshTransform&) override { return 1; }
    int setTexture(int, DeviceTexture*) override { return 1; }
    int drawParticles(DeviceVertexBuffer&, int, int, uint32_t) override { return 1; }
    bool isColorOrderABGR() override { return true; }
};

// Keyed curves make up most of a real file's bytes.
fx::File megabyteFile() {
    fx::File f;
    fx::Curve keyed;
    // Each keyed curve has 19 keys at times 0, 3, …, 54, with values running 0 to 6 and starting
    // over.
    for (int k = 0; k < 19; ++k) keyed.keys.push_back({float(k) * 3, float(k % 7)});
    // 20 emitters × (2 layers × 38 curves + 19 emitter curves) gives 1,900 curves of 19 keys,
    // 36,100 keys in all.
    for (int e = 0; e < 20; ++e) {
        fx::Layer layer;
        for (int c = 0; c < 38; ++c) layer.curves[c] = keyed;
        fx::Emitter emitter = fx::namedEmitter("emitter" + std::to_string(e), {layer, layer});
        for (int c = 0; c < 19; ++c) emitter.curves[c] = keyed;
        f.emitters.push_back(emitter);
    }
    return f;
}

void LoadMegabyteFile(benchmark::State& state) {
    // The file is written once, untimed; only the parse from memory is timed.
    const auto bytes = fx::writeFile(megabyteFile());
    NullDevice device;
    Library library(kLibraryVersion);
    library.attachDevice(device);
    for (auto _ : state) {
        // A new stream on each iteration, so every load reads from the start of the bytes.
        MemoryStream stream(bytes);
        auto file = library.loadFromStream(stream);
        benchmark::DoNotOptimize(file.get());
    }
    // Counts the whole file once per iteration, so the reported rate is file bytes parsed per
    // second.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["file bytes"] = double(bytes.size());
}
BENCHMARK(LoadMegabyteFile);

void FrameOf50EmittersWith500Particles(benchmark::State& state) {
    fx::Layer layer = fx::plainLayer(0, 1);
    layer.flags = 1 | 2;  // a burst of immortal particles: the count stays 500
    layer.burstCount = 500;
    layer.curves[fx::lc::velocity] = fx::constant(20);
    layer.curves[fx::lc::spin] = fx::constant(1);
    layer.colour.keys = {{0, 1, 1, 1, 1}, {1, 1, 0, 0, 0}};
    fx::File f;
    f.emitters = {fx::namedEmitter("e", {layer})};
    f.emitters[0].curves[fx::ec::spread] = fx::constant(6.28f);
    const auto bytes = fx::writeFile(f);
    NullDevice device;
    Library library(kLibraryVersion);
    library.attachDevice(device);
    // One loaded file serves all 50 emitters, each created by the name "e".
    MemoryStream stream(bytes);
    auto file = library.loadFromStream(stream);
    std::vector<std::unique_ptr<Emitter>> emitters;
    for (int i = 0; i < 50; ++i) emitters.push_back(file->createEmitter("e"));
    float time = 0;
    // Warm-up outside the timing: the bursts are born on the first step.
    for (auto& e : emitters) {
        e->emit(time, 0.016f, 0, 0, 0, true);
        e->move(time, 0.016f);
    }
    for (auto _ : state) {
        // Time moves 16 ms per iteration, the same step that emit and move are given.
        time += 0.016f;
        for (auto& e : emitters) {
            e->emit(time, 0.016f, 0, 0, 0, true);
            e->move(time, 0.016f);
            e->render();
        }
    }
    // Counted after the loop; with each emitter holding its burst of 500, this is 50 × 500 =
    // 25,000 per frame.
    int particles = 0;
    for (auto& e : emitters) particles += e->particleCount();
    state.SetItemsProcessed(int64_t(state.iterations()) * particles);
    state.counters["particles"] = particles;
    // The emitters go first, while the file, library and device they were made from still exist.
    emitters.clear();
}
BENCHMARK(FrameOf50EmittersWith500Particles)->Unit(benchmark::kMicrosecond);

}  // namespace
