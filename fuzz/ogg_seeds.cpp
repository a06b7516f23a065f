// Writes the Ogg fuzz target's starting corpus into the folder given as the only argument:
// generated tones of each rate and channel count, a music loop, a chained file that changes its
// channel count, a three-channel file, torn copies, and the demo sounds.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/sound/OggFixtures.h"
#include "tools/sound/DemoSounds.h"

namespace {

void put(const std::filesystem::path& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    namespace fx = ogg_fixture;
    const auto mono44 = fx::tone(1, 44100, 4410, 441.0);
    put(folder, "tone-44100-mono", mono44);
    put(folder, "tone-44100-stereo", fx::tone(2, 44100, 4410, 441.0, 0.5, 882.0));
    put(folder, "tone-22050-mono", fx::tone(1, 22050, 2205, 441.0));
    put(folder, "tone-22050-stereo", fx::tone(2, 22050, 2205, 441.0, 0.5, 882.0));
    put(folder, "tone-8000-short", fx::tone(1, 8000, 100, 1000.0));
    put(folder, "music-loop", fx::musicLoop(22050, 0.5));
    // Two logical streams one after the other, mono then stereo.
    auto chained = mono44;
    const auto second = fx::encode(fx::sine(2, 44100, 2205, 660.0), 2, 44100, 0.3f, 2);
    chained.insert(chained.end(), second.begin(), second.end());
    put(folder, "chained-mono-stereo", chained);
    put(folder, "three-channels", fx::encode(fx::sine(3, 44100, 2205, 441.0), 3, 44100));
    put(folder, "torn-half", std::vector<uint8_t>(mono44.begin(), mono44.begin() + std::ptrdiff_t(mono44.size() / 2)));
    for (const auto& demo : sound_demo::demos()) put(folder, "demo-" + demo.name, demo.bytes);
    return 0;
}
