// Mixing one second of output (44,100 frames) with all 32 channels busy, each resampled from its
// own rate and frequency, with the pull mixer; and the same with a stream decoding beside them.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/sound/SoundSystem.h"
#include "tests/platform/sound/OggFixtures.h"

namespace {

using namespace platform::sound;

// A file in memory behind the kit's file callbacks (origin 2 counts back from the end).
struct MemoryFile {
    // The whole encoded file, which the callbacks below read from and seek in; position is an
    // offset into it.
    std::vector<uint8_t> bytes;
    long position = 0;
    static void* open(void* user, const char*) { return user; }
    static void close(void*) {}
    static int read(void* h, void* buffer, int size) {
        auto* f = static_cast<MemoryFile*>(h);
        // The read is clamped to what is left: with 10 bytes and position 8, a request for 4 gives
        // n = 2, and at or past the end it gives 0.
        const long n = std::max(0L, std::min<long>(size, long(f->bytes.size()) - f->position));
        std::memcpy(buffer, f->bytes.data() + f->position, std::size_t(n));
        f->position += n;
        return int(n);
    }
    static int seek(void* h, int offset, int origin) {
        auto* f = static_cast<MemoryFile*>(h);
        const long size = long(f->bytes.size());
        // Any origin other than 0 or 1 counts back from the end, so origin 2 with offset 10 on 100
        // bytes lands on 90.
        const long target = origin == 0 ? offset : origin == 1 ? f->position + offset : size - offset;
        // A target outside 0 to size fails with -1 and leaves the position where it was.
        if (target < 0 || target > size) return -1;
        f->position = target;
        return int(target);
    }
    static int tell(void* h) { return int(static_cast<MemoryFile*>(h)->position); }
};

void fillChannels(SoundSystem& kit, int count) {
    // Made once per process and shared by both benchmarks; each call loads them again into its own
    // kit.
    static const std::vector<uint8_t> mono = ogg_fixture::tone(1, 22050, 22050, 330.0);
    static const std::vector<uint8_t> stereo = ogg_fixture::tone(2, 44100, 44100, 441.0, 0.5, 660.0);
    Sample* samples[] = {kit.loadSample(mono.data(), mono.size()), kit.loadSample(stereo.data(), stereo.size())};
    for (Sample* s : samples) kit.setSampleLoop(s, true);
    for (int i = 0; i < count; ++i) {
        // Even channels play the mono tone and odd ones the stereo tone.
        const int channel = kit.play(samples[i % 2]);
        // Every channel off its own rate, so that every one is resampled.
        kit.setFrequency(channel, 20000 + i * 1733);
        kit.setVolume(channel, 40);
        // Pans spread over 0 to 255: channel 1 gets 37 and channel 7 wraps to 3.
        kit.setPan(channel, (i * 37) % 256);
    }
}

void BM_Mix32ResampledChannels(benchmark::State& state) {
    SoundSystem kit;
    fillChannels(kit, kChannelCount);
    // Interleaved stereo, two values per frame, so one render fills one second.
    std::vector<int16_t> out(std::size_t(kOutputRate) * 2);
    for (auto _ : state) {
        kit.render(out.data(), kOutputRate);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kOutputRate);
    // kIsRate divides the iteration count by elapsed time, so this reads as seconds of output
    // mixed per second of work.
    state.counters["seconds_of_output"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mix32ResampledChannels)->Unit(benchmark::kMillisecond);

void BM_Mix31ChannelsAndAStream(benchmark::State& state) {
    SoundSystem kit;
    MemoryFile music{ogg_fixture::musicLoop(44100, 2.0)};
    kit.setFileCallbacks({MemoryFile::open, MemoryFile::close, MemoryFile::read, MemoryFile::seek, MemoryFile::tell});
    // The kit's open callback hands back this user pointer, so every read and seek goes to music.
    Stream* stream = kit.openStream("music.ogg", &music);
    kit.playStream(stream);
    // One channel fewer than the full set plays beside the stream.
    fillChannels(kit, kChannelCount - 1);
    std::vector<int16_t> out(std::size_t(kOutputRate) * 2);
    for (auto _ : state) {
        kit.render(out.data(), kOutputRate);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kOutputRate);
    state.counters["seconds_of_output"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // Closed here because music, declared after the kit, is destroyed before it.
    kit.closeStream(stream);
}
BENCHMARK(BM_Mix31ChannelsAndAStream)->Unit(benchmark::kMillisecond);

}  // namespace
