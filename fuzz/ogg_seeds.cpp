// Writes the Ogg fuzz target's starting corpus into the folder given as the only argument:
// generated tones of each rate and channel count, a music loop, a chained file that changes its
// channel count, a three-channel file, torn copies, and the demo sounds.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/SeedFiles.h"
#include "tests/platform/sound/OggFixtures.h"
#include "tools/sound/DemoSounds.h"

using seed_files::writeSeed;

int main(int argc, char** argv) {
    const std::filesystem::path folder = seed_files::seedFolder(argc, argv);
    if (folder.empty()) return 2;
    namespace fx = ogg_fixture;
    const auto mono44 = fx::tone(1, 44100, 4410, 441.0);
    writeSeed(folder, "tone-44100-mono", mono44);
    writeSeed(folder, "tone-44100-stereo", fx::tone(2, 44100, 4410, 441.0, 0.5, 882.0));
    writeSeed(folder, "tone-22050-mono", fx::tone(1, 22050, 2205, 441.0));
    writeSeed(folder, "tone-22050-stereo", fx::tone(2, 22050, 2205, 441.0, 0.5, 882.0));
    writeSeed(folder, "tone-8000-short", fx::tone(1, 8000, 100, 1000.0));
    writeSeed(folder, "music-loop", fx::musicLoop(22050, 0.5));
    // Two logical streams one after the other, mono then stereo.
    auto chained = mono44;
    const auto second = fx::encode(fx::sine(2, 44100, 2205, 660.0), 2, 44100, 0.3f, 2);
    chained.insert(chained.end(), second.begin(), second.end());
    writeSeed(folder, "chained-mono-stereo", chained);
    writeSeed(folder, "three-channels", fx::encode(fx::sine(3, 44100, 2205, 441.0), 3, 44100));
    writeSeed(folder, "torn-half", std::vector<uint8_t>(mono44.begin(), mono44.begin() + std::ptrdiff_t(mono44.size() / 2)));
    for (const auto& demo : sound_demo::demos()) {
        if (demo.name.ends_with(".ogg")) writeSeed(folder, "demo-" + demo.name, demo.bytes);
    }
    return 0;
}
