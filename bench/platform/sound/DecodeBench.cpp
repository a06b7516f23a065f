// Decoding a minute of stereo music at 44,100 Hz whole, as a sample loads, in each of the kit's
// formats: Ogg Vorbis is the yardstick the MP3 and M4A figures are read against. The files are
// encoded once, outside the timing.
#include <benchmark/benchmark.h>

#include <map>
#include <vector>

#include "platform/sound/SoundSystem.h"
#include "tests/platform/sound/EncodedSounds.h"

namespace {

using namespace platform::sound;
using sound_test::Codec;

constexpr int kSeconds = 60;

const std::vector<uint8_t>& minuteOf(Codec codec) {
    static std::map<Codec, std::vector<uint8_t>> files;
    auto it = files.find(codec);
    if (it == files.end()) {
        it = files.emplace(codec, sound_test::encodeAs(codec, ogg_fixture::musicLoopSamples(kOutputRate, kSeconds), 2, kOutputRate))
                 .first;
    }
    return it->second;
}

void BM_DecodeAMinute(benchmark::State& state) {
    const Codec codec = sound_test::kCodecs[state.range(0)];
    const std::vector<uint8_t>& file = minuteOf(codec);
    SoundSystem kit;
    for (auto _ : state) {
        Sample* sample = kit.loadSample(file.data(), file.size());
        if (!sample) {
            state.SkipWithError("the file was refused");
            break;
        }
        kit.freeSample(sample);
    }
    state.SetLabel(sound_test::extensionOf(codec));
    state.SetItemsProcessed(state.iterations() * kSeconds * kOutputRate);
    state.counters["file_bytes"] = double(file.size());
}
BENCHMARK(BM_DecodeAMinute)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
