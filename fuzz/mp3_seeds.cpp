// Writes the MP3 fuzz target's starting corpus into the folder given as the only argument:
// generated tones of each MPEG version and channel count, a music loop, tags after the frames,
// a change of format between frames, torn copies, and the demo's MP3.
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
    auto tone = [](int channels, int rate, std::size_t frames) {
        return av_fixture::mp3(fx::sine(channels, rate, frames, 441.0, 0.5, 882.0), channels, rate);
    };
    const auto mono = tone(1, 44100, 4410);
    const auto stereo = tone(2, 44100, 4410);
    writeSeed(folder, "tone-44100-mono", mono);
    writeSeed(folder, "tone-44100-stereo", stereo);
    writeSeed(folder, "tone-22050-stereo", tone(2, 22050, 2205));  // MPEG-2
    writeSeed(folder, "tone-8000-mono", tone(1, 8000, 800));       // MPEG-2.5
    writeSeed(folder, "tone-48000-short", tone(1, 48000, 100));
    writeSeed(folder, "music-loop", av_fixture::mp3(fx::musicLoopSamples(22050, 0.5), 2, 22050));
    // An ID3v1 tag after the frames.
    auto tagged = mono;
    std::vector<uint8_t> id3v1(128, 0);
    id3v1[0] = 'T', id3v1[1] = 'A', id3v1[2] = 'G';
    tagged.insert(tagged.end(), id3v1.begin(), id3v1.end());
    writeSeed(folder, "id3v1-tag", tagged);
    // Mono frames, then a whole stereo file (tag and all).
    auto changing = mono;
    changing.insert(changing.end(), stereo.begin(), stereo.end());
    writeSeed(folder, "mono-then-stereo", changing);
    writeSeed(folder, "torn-half", std::vector<uint8_t>(mono.begin(), mono.begin() + std::ptrdiff_t(mono.size() / 2)));
    for (const auto& demo : sound_demo::demos()) {
        if (demo.name.ends_with(".mp3")) writeSeed(folder, "demo-" + demo.name, demo.bytes);
    }
    return 0;
}
