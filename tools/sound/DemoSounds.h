#pragma once
// The demo sounds: two short effects, a music loop and the two scene tunes, all our own tones.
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

// A short stereo tune: the notes in turn, `perSecond` a second, for about four seconds, each
// note soft at both ends so that the tune loops without a click.
inline std::vector<uint8_t> tune(int rate, std::vector<double> notes, int perSecond) {
    const double pi2 = 2 * 3.14159265358979323846;
    const std::size_t noteFrames = std::size_t(rate / perSecond);
    const std::size_t count = std::size_t(4 * perSecond);
    std::vector<float> samples(count * noteFrames * 2);
    for (std::size_t n = 0; n < count; ++n) {
        const double hz = notes[n % notes.size()];
        for (std::size_t i = 0; i < noteFrames; ++i) {
            const double t = double(i) / rate;
            const double edge = std::min(1.0, double(std::min(i, noteFrames - 1 - i)) / 200.0);
            const double v = 0.3 * edge * std::exp(-t * 3) * std::sin(pi2 * hz * t);
            samples[(n * noteFrames + i) * 2] = float(v);
            samples[(n * noteFrames + i) * 2 + 1] = float(v * 0.8);
        }
    }
    return ogg_fixture::encode(samples, 2, rate);
}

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
            {"music-loop", ogg_fixture::musicLoop(rate, 8.0)},
            {"theme", tune(rate, {262, 330, 392, 523, 392, 330}, 6)},
            {"menu", tune(rate, {196, 247, 294, 247}, 8)}};
}

}  // namespace sound_demo
