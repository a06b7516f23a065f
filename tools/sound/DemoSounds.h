#pragma once
// The demo sounds: two short effects and a music loop, all our own tones.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/platform/sound/OggFixtures.h"

namespace sound_demo {

struct DemoSound {
    std::string name;  // file name without ".ogg"
    std::vector<uint8_t> bytes;
};

inline std::vector<DemoSound> demos() {
    const int rate = 44100;
    const double pi2 = 2 * 3.14159265358979323846;
    // A short mono blip falling in pitch, for clicks.
    std::vector<float> blip(rate * 3 / 20);
    double phase = 0;
    for (std::size_t i = 0; i < blip.size(); ++i) {
        const double t = double(i) / rate;
        phase += pi2 * (1200.0 - 2400.0 * t) / rate;
        blip[i] = float(0.5 * std::exp(-t * 25) * std::sin(phase) * std::min(1.0, double(i) / 64));
    }
    // A stereo chime of two bells, one in each ear, for the sound node.
    std::vector<float> chime(std::size_t(rate) * 6 / 10 * 2);
    for (std::size_t i = 0; i < chime.size() / 2; ++i) {
        const double t = double(i) / rate;
        const double attack = std::min(1.0, double(i) / 32);
        chime[2 * i] = float(0.4 * attack * std::exp(-t * 6) * std::sin(pi2 * 660 * t));
        chime[2 * i + 1] = float(0.4 * attack * std::exp(-t * 5) * std::sin(pi2 * 990 * t));
    }
    return {{"blip", ogg_fixture::encode(blip, 1, rate)},
            {"chime", ogg_fixture::encode(chime, 2, rate)},
            {"music-loop", ogg_fixture::musicLoop(rate, 8.0)}};
}

}  // namespace sound_demo
