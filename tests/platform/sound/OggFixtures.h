#pragma once
// Writes small Ogg Vorbis files with libvorbisenc: sine tones and a seamless music loop, for the
// sound tests, the fuzz seeds and the demo data. Header-only; link vorbisenc.
#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace ogg_fixture {

// Encodes interleaved samples in [-1, 1] (channels per frame) at rate. Throws when the encoder
// refuses the settings. The decoded length equals the given length exactly.
inline std::vector<uint8_t> encode(const std::vector<float>& interleaved, int channels, int rate,
                                   float quality = 0.3f, int serial = 1) {
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        throw std::runtime_error("vorbisenc refused the settings");
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);

    std::vector<uint8_t> out;
    ogg_page page;
    auto put = [&out](const ogg_page& p) {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };
    ogg_packet identification, comments, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &identification, &comments, &codebooks);
    ogg_stream_packetin(&stream, &identification);
    ogg_stream_packetin(&stream, &comments);
    ogg_stream_packetin(&stream, &codebooks);
    while (ogg_stream_flush(&stream, &page) != 0) put(page);

    const std::size_t frames = interleaved.size() / std::size_t(channels);
    const std::size_t chunk = 1024;
    auto drain = [&] {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) put(page);
            }
        }
    };
    for (std::size_t at = 0; at < frames; at += chunk) {
        const std::size_t n = std::min(chunk, frames - at);
        float** buffer = vorbis_analysis_buffer(&dsp, int(n));
        for (std::size_t i = 0; i < n; ++i) {
            for (int c = 0; c < channels; ++c) buffer[c][i] = interleaved[(at + i) * std::size_t(channels) + std::size_t(c)];
        }
        vorbis_analysis_wrote(&dsp, int(n));
        drain();
    }
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page) != 0) put(page);

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// A sine of hz on every channel; with rightHz, the second channel sounds that instead.
inline std::vector<float> sine(int channels, int rate, std::size_t frames, double hz, double amplitude = 0.5,
                               double rightHz = 0) {
    std::vector<float> samples(frames * std::size_t(channels));
    const double pi2 = 2 * 3.14159265358979323846;
    for (std::size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            const double f = (c == 1 && rightHz > 0) ? rightHz : hz;
            samples[i * std::size_t(channels) + std::size_t(c)] = float(amplitude * std::sin(pi2 * f * double(i) / rate));
        }
    }
    return samples;
}

inline std::vector<uint8_t> tone(int channels, int rate, std::size_t frames, double hz, double amplitude = 0.5,
                                 double rightHz = 0) {
    return encode(sine(channels, rate, frames, hz, amplitude, rightHz), channels, rate);
}

// A stereo phrase of notes, each faded in and out, so the end joins the start without a click:
// music to loop, as interleaved samples for any encoder. seconds is rounded to whole notes of a
// quarter second; note n sounds kMusicNotes[n % 8].
inline constexpr double kMusicNotes[] = {220.0, 277.18, 329.63, 440.0, 329.63, 277.18, 246.94, 196.0};

inline std::vector<float> musicLoopSamples(int rate = 44100, double seconds = 2.0, double amplitude = 0.4) {
    const std::size_t noteFrames = std::size_t(rate) / 4;
    const std::size_t count = std::max<std::size_t>(1, std::size_t(seconds * 4 + 0.5));
    std::vector<float> samples(count * noteFrames * 2);
    const double pi2 = 2 * 3.14159265358979323846;
    const std::size_t fade = std::size_t(rate) / 100;
    for (std::size_t n = 0; n < count; ++n) {
        const double hz = kMusicNotes[n % std::size(kMusicNotes)];
        for (std::size_t i = 0; i < noteFrames; ++i) {
            const double edge = double(std::min({i, noteFrames - 1 - i, fade})) / double(fade);
            const double t = double(i) / rate;
            const double v = amplitude * edge * (std::sin(pi2 * hz * t) + 0.3 * std::sin(pi2 * 2 * hz * t)) / 1.3;
            const std::size_t at = (n * noteFrames + i) * 2;
            // A little apart in the two ears, so that the music is stereo.
            samples[at] = float(v);
            samples[at + 1] = float(v * (n % 2 ? 0.6 : 1.0));
        }
    }
    return samples;
}

inline std::vector<uint8_t> musicLoop(int rate = 44100, double seconds = 2.0, double amplitude = 0.4) {
    return encode(musicLoopSamples(rate, seconds, amplitude), 2, rate);
}

}  // namespace ogg_fixture
