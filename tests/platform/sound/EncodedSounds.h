#pragma once
// The kit's three file formats behind one call, so that a test or a benchmark runs the same
// samples through each. Header-only; link vorbisenc and FFmpeg's libraries.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/platform/sound/Mp3M4aFixtures.h"
#include "tests/platform/sound/OggFixtures.h"

namespace sound_test {

enum class Codec { oggVorbis, mp3, m4a };

inline constexpr Codec kCodecs[] = {Codec::oggVorbis, Codec::mp3, Codec::m4a};

// The usual file extension, without the dot.
inline std::string extensionOf(Codec codec) {
    switch (codec) {
        case Codec::oggVorbis: return "ogg";
        case Codec::mp3: return "mp3";
        case Codec::m4a: return "m4a";
    }
    return "";
}

inline std::vector<uint8_t> encodeAs(Codec codec, const std::vector<float>& interleaved, int channels, int rate) {
    switch (codec) {
        case Codec::oggVorbis: return ogg_fixture::encode(interleaved, channels, rate);
        case Codec::mp3: return av_fixture::mp3(interleaved, channels, rate);
        case Codec::m4a: return av_fixture::m4a(interleaved, channels, rate);
    }
    return {};
}

}  // namespace sound_test
