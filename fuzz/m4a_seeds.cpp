// Writes the M4A fuzz target's starting corpus into the folder given as the only argument:
// generated AAC tones of several rates and channel counts, with the index after and before the
// audio, a music loop, a three-channel file, torn copies, and the demo's M4A.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/SeedFiles.h"
#include "tests/platform/sound/Mp3M4aFixtures.h"
#include "tests/platform/sound/OggFixtures.h"
#include "tools/sound/DemoSounds.h"

using seed_files::writeSeed;

int main(int argc, char** argv) {
    const std::filesystem::path folder = seed_files::seedFolder(argc, argv);
    if (folder.empty()) return 2;
    namespace fx = ogg_fixture;
    auto tone = [](int channels, int rate, std::size_t frames, bool indexFirst = false) {
        return av_fixture::m4a(fx::sine(channels, rate, frames, 441.0, 0.5, 882.0), channels, rate, indexFirst);
    };
    const auto mono = tone(1, 44100, 4410);
    writeSeed(folder, "tone-44100-mono", mono);
    writeSeed(folder, "tone-44100-stereo", tone(2, 44100, 4410));
    writeSeed(folder, "tone-44100-index-first", tone(2, 44100, 4410, true));
    writeSeed(folder, "tone-22050-stereo", tone(2, 22050, 2205));
    writeSeed(folder, "tone-8000-mono", tone(1, 8000, 800));
    writeSeed(folder, "tone-96000-short", tone(1, 96000, 300));
    writeSeed(folder, "music-loop", av_fixture::m4a(fx::musicLoopSamples(22050, 0.5), 2, 22050));
    writeSeed(folder, "three-channels", tone(3, 44100, 2205));
    writeSeed(folder, "torn-half", std::vector<uint8_t>(mono.begin(), mono.begin() + std::ptrdiff_t(mono.size() / 2)));
    for (const auto& demo : sound_demo::demos()) {
        if (demo.name.ends_with(".m4a")) writeSeed(folder, "demo-" + demo.name, demo.bytes);
    }
    return 0;
}
