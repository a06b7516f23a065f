#pragma once
// The demo sounds, all our own tones: two short effects, a music loop and the two scene tunes in
// Ogg Vorbis, a short MP3 and a short M4A that the showcase plays once each, the open shop's
// nine stock tones, and the customers' sounds.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/platform/sound/Mp3M4aFixtures.h"
#include "tests/platform/sound/OggFixtures.h"

namespace sound_demo {

struct DemoSound {
    std::string name;  // the file's name: "blip.ogg"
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

// Struck or plucked notes, one every `apart` seconds, each with its overtones (ratio, then
// strength) dying away at `decay` per second; the notes alternate a little between the ears.
inline std::vector<float> notes(int rate, const std::vector<double>& hz, double apart, double decay,
                                const std::vector<std::pair<double, double>>& overtones) {
    const double pi2 = 2 * 3.14159265358979323846;
    const std::size_t step = std::size_t(apart * rate);
    const std::size_t ring = std::size_t(rate) * 3 / 4;
    std::vector<float> samples((step * (hz.size() - 1) + ring) * 2);
    for (std::size_t n = 0; n < hz.size(); ++n) {
        const double left = n % 2 ? 0.7 : 1.0;
        const double right = n % 2 ? 1.0 : 0.7;
        for (std::size_t i = 0; i < ring; ++i) {
            const double t = double(i) / rate;
            const double attack = std::min(1.0, double(i) / 48);
            const double fade = std::min(1.0, double(ring - 1 - i) / 400);  // silent by the end
            double v = 0;
            for (const auto& [ratio, strength] : overtones) v += strength * std::sin(pi2 * hz[n] * ratio * t);
            v *= 0.22 * attack * fade * std::exp(-t * decay);
            const std::size_t at = (n * step + i) * 2;
            samples[at] += float(v * left);
            samples[at + 1] += float(v * right);
        }
    }
    return samples;
}

// Stock tone n of 1..9: a short mono ping, a whole tone higher for each step, so that a stock
// filling up climbs to its top note.
inline std::vector<float> stockTone(int rate, int n) {
    const double pi2 = 2 * 3.14159265358979323846;
    const double hz = 523.25 * std::pow(2.0, (n - 1) * 2 / 12.0);
    std::vector<float> samples(std::size_t(rate) * 12 / 100);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / rate;
        const double attack = std::min(1.0, double(i) / 32);
        const double fade = std::min(1.0, double(samples.size() - 1 - i) / 200);
        samples[i] = float(0.4 * attack * fade * std::exp(-t * 18) * std::sin(pi2 * hz * t));
    }
    return samples;
}

// A mono glide from `fromHz` to `toHz` over `seconds`, with a little of its octave below; `buzz`
// adds odd overtones for a rougher voice.
inline std::vector<float> glide(int rate, double fromHz, double toHz, double seconds, double buzz) {
    const double pi2 = 2 * 3.14159265358979323846;
    std::vector<float> samples(std::size_t(seconds * rate));
    double phase = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / rate;
        phase += pi2 * (fromHz + (toHz - fromHz) * t / seconds) / rate;
        const double edge = std::min(1.0, double(std::min(i, samples.size() - 1 - i)) / 200.0);
        const double v =
            std::sin(phase) + 0.3 * std::sin(phase / 2) + buzz * (std::sin(3 * phase) / 3 + std::sin(5 * phase) / 5);
        samples[i] = float(0.3 * edge * v);
    }
    return samples;
}

// The customers' sounds: an annoyed sigh falling, an angry growl, a till's two bells when a
// customer wants to pay, and the door's bells falling as a customer leaves.
inline std::vector<DemoSound> customerSounds(int rate) {
    return {{"customer_annoyed.ogg", ogg_fixture::encode(glide(rate, 420, 300, 0.45, 0.0), 1, rate)},
            {"customer_angry.ogg", ogg_fixture::encode(glide(rate, 220, 140, 0.6, 0.8), 1, rate)},
            {"customer_wants_to_pay.ogg",
             ogg_fixture::encode(notes(rate, {1318.5, 1760.0}, 0.12, 7.0, {{1.0, 1.0}, {2.76, 0.3}}), 2, rate)},
            {"customer_leaves.ogg",
             ogg_fixture::encode(notes(rate, {987.8, 784.0, 659.3}, 0.15, 5.0, {{1.0, 1.0}, {2.0, 0.3}}), 2, rate)}};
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
    // Three bells rising (with a bell's out-of-tune overtones), and a harp's notes falling.
    const std::vector<float> bells = notes(rate, {659.3, 830.6, 987.8}, 0.3, 4.0, {{1.0, 1.0}, {2.76, 0.35}, {5.4, 0.15}});
    const std::vector<float> harp =
        notes(rate, {1046.5, 880.0, 698.5, 523.3}, 0.22, 6.0, {{1.0, 1.0}, {2.0, 0.4}, {3.0, 0.2}});
    std::vector<DemoSound> sounds = {{"blip.ogg", ogg_fixture::encode(blip, 1, rate)},
                                     {"chime.ogg", ogg_fixture::encode(chime, 2, rate)},
                                     {"music-loop.ogg", ogg_fixture::musicLoop(rate, 8.0)},
                                     {"theme.ogg", tune(rate, {262, 330, 392, 523, 392, 330}, 6)},
                                     {"menu.ogg", tune(rate, {196, 247, 294, 247}, 8)},
                                     {"bells.mp3", av_fixture::mp3(bells, 2, rate)},
                                     {"harp.m4a", av_fixture::m4a(harp, 2, rate)}};
    for (int n = 1; n <= 9; ++n) {
        sounds.push_back(
            {"stock_sounds" + std::to_string(n) + ".ogg", ogg_fixture::encode(stockTone(rate, n), 1, rate)});
    }
    for (DemoSound& sound : customerSounds(rate)) sounds.push_back(std::move(sound));
    return sounds;
}

}  // namespace sound_demo
