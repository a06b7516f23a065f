// Writes the demo sounds into the folder given as the only argument (data/sounds/ at build time).
// Each file is written beside its target and renamed into place, so a reader never sees half a file.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/DemoFiles.h"
#include "tools/sound/DemoSounds.h"

namespace {

// The star voice-overs "one_01", "two_01" and "three_01": n bright chirps, a fifth higher for
// each further star, so that the ear tells which star was reached.
std::vector<uint8_t> starVoice(int n) {
    const int rate = 44100;
    const double pi2 = 2 * 3.14159265358979323846;
    const double hz = 784.0 * std::pow(1.5, n - 1);
    const std::size_t chirp = std::size_t(rate) * 12 / 100;
    const std::size_t gap = std::size_t(rate) * 6 / 100;
    std::vector<float> samples((chirp + gap) * std::size_t(n), 0.0f);
    for (int c = 0; c < n; ++c) {
        for (std::size_t i = 0; i < chirp; ++i) {
            const double t = double(i) / rate;
            const double edge = std::min(1.0, double(std::min(i, chirp - 1 - i)) / 64.0);
            samples[std::size_t(c) * (chirp + gap) + i] =
                float(0.35 * edge * std::exp(-t * 10) * std::sin(pi2 * hz * (1.0 + 0.5 * t) * t));
        }
    }
    return ogg_fixture::encode(samples, 1, rate);
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder = demo_files::outputFolder(argc, argv);
    if (folder.empty()) return 2;
    for (const auto& demo : sound_demo::demos()) {
        if (!demo_files::writeInPlace(argv[0], folder / demo.name, demo.bytes.data(), demo.bytes.size())) {
            return 1;
        }
    }
    const char* const voices[] = {"one_01.ogg", "two_01.ogg", "three_01.ogg"};
    for (int n = 1; n <= 3; ++n) {
        const std::vector<uint8_t> bytes = starVoice(n);
        if (!demo_files::writeInPlace(argv[0], folder / voices[n - 1], bytes.data(), bytes.size())) return 1;
    }
    return 0;
}
