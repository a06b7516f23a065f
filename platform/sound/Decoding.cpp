/*
 * Opens sound data by sniffing its first bytes and handing a rewound byte source to the matching
 * format opener. It then holds the opened decoder to mono or stereo and a rate up to
 * kMaxFrequency. decodeWhole runs this over memory and collects every frame into one vector,
 * capped at maxFrames. StreamDecoder runs it over the caller's file callbacks and forwards each
 * call to the decoder. readThrough lets whole-file checks see every byte before rewinding.
 */
#include "platform/sound/Decoding.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/sound/FormatDecoder.h"

namespace platform::sound::detail {

namespace {

// Twelve bytes cover every signature sniffFormat tests.
constexpr std::size_t kHeadBytes = 12;
constexpr std::size_t kReadBytes = std::size_t(1) << 16;
// Frames per decode call in decodeWhole; its buffer holds two channels, the most openDecoder lets
// through.
constexpr long kChunkFrames = 4096;

// Reads the first bytes, picks the decoder they name and hands it the source.
std::unique_ptr<FormatDecoder> openDecoder(std::unique_ptr<ByteSource> source, std::string& error) {
    unsigned char head[kHeadBytes] = {};
    std::size_t got = 0;
    // Looped because a read may return fewer bytes than asked.
    while (got < kHeadBytes) {
        const long n = source->read(head + got, long(kHeadBytes - got));
        if (n < 0) {
            error = "the data could not be read";
            return nullptr;
        }
        // A file shorter than 12 bytes is sniffed on what it has.
        if (n == 0) break;
        got += std::size_t(n);
    }
    if (got == 0) {
        error = "no data";
        return nullptr;
    }
    // The opener must see the data from byte 0, and a source that cannot seek back could not loop
    // later either.
    if (!source->seek(0, SEEK_SET)) {
        error = "the file cannot be sought, so it cannot loop";
        return nullptr;
    }
    std::unique_ptr<FormatDecoder> decoder;
    switch (sniffFormat(head, got)) {
        case SoundFormat::oggVorbis: decoder = openOggVorbis(std::move(source), error); break;
        case SoundFormat::mp3: decoder = openMp3(std::move(source), error); break;
        case SoundFormat::m4a: decoder = openM4a(std::move(source), error); break;
        case SoundFormat::unknown:
            error = "not a sound file this kit plays (Ogg Vorbis, MP3 or M4A)";
            return nullptr;
    }
    // The opener has already set error.
    if (!decoder) return nullptr;
    // Each decoder checks its own headers; this holds them all to what the mixer plays.
    if (decoder->channels() < 1 || decoder->channels() > 2) {
        error = std::to_string(decoder->channels()) + " channels (only mono and stereo are played)";
        return nullptr;
    }
    if (decoder->rate() < 1 || decoder->rate() > kMaxFrequency) {
        error = "bad sample rate " + std::to_string(decoder->rate());
        return nullptr;
    }
    return decoder;
}

}  // namespace

SoundFormat sniffFormat(const unsigned char* head, std::size_t size) {
    // Ogg is tested first, then "ftyp" at bytes 4 to 7 behind the first box's size, then an ID3
    // tag, then a bare frame header.
    if (size >= 4 && std::memcmp(head, "OggS", 4) == 0) return SoundFormat::oggVorbis;
    if (size >= 8 && std::memcmp(head + 4, "ftyp", 4) == 0) return SoundFormat::m4a;
    if (size >= 3 && std::memcmp(head, "ID3", 3) == 0) return SoundFormat::mp3;
    if (size >= 4 && isMp3FrameHeader(head)) return SoundFormat::mp3;
    return SoundFormat::unknown;
}

bool readThrough(ByteSource& source, const std::function<bool(const unsigned char*, std::size_t)>& consume,
                 std::string& error) {
    std::vector<unsigned char> chunk(kReadBytes);
    for (;;) {
        const long got = source.read(chunk.data(), long(chunk.size()));
        if (got < 0) {
            error = "the data could not be read";
            return false;
        }
        if (got == 0) break;
        // Returns without touching error, which consume has set.
        if (!consume(chunk.data(), std::size_t(got))) return false;
    }
    // Rewinds so the decoder opened afterwards starts at byte 0.
    if (!source.seek(0, SEEK_SET)) {
        error = "the file cannot be sought, so it cannot loop";
        return false;
    }
    return true;
}

std::optional<DecodedSound> decodeWhole(const void* data, std::size_t size, std::size_t maxFrames, std::string& error) {
    if (!data || size == 0) {
        error = "no data";
        return std::nullopt;
    }
    auto decoder = openDecoder(std::make_unique<MemorySource>(data, size), error);
    if (!decoder) return std::nullopt;
    DecodedSound sound;
    sound.channels = decoder->channels();
    sound.rate = decoder->rate();
    // The length the file claims is only a hint: a corrupt file may claim anything.
    const int64_t claimed = decoder->totalFrames();
    // The reservation is capped at 1 << 20 frames: a stereo file claiming a billion frames
    // reserves only 2,097,152 samples.
    if (claimed > 0) sound.samples.reserve(std::size_t(std::min<int64_t>(claimed, 1 << 20)) * std::size_t(sound.channels));
    std::vector<int16_t> chunk(std::size_t(kChunkFrames) * 2);
    for (;;) {
        const long frames = decoder->read(chunk.data(), kChunkFrames);
        if (frames < 0) {
            error = "decoding failed";
            return std::nullopt;
        }
        if (frames == 0) break;
        // Checked before appending, so the result never holds more than maxFrames frames.
        if (sound.frames + std::size_t(frames) > maxFrames) {
            error = "longer than " + std::to_string(maxFrames) + " frames";
            return std::nullopt;
        }
        // Only frames * channels samples are used, half the chunk for mono.
        sound.samples.insert(sound.samples.end(), chunk.begin(), chunk.begin() + frames * sound.channels);
        sound.frames += std::size_t(frames);
    }
    // A file that opens but decodes nothing is refused.
    if (sound.frames == 0) {
        error = "no audio in the file";
        return std::nullopt;
    }
    return sound;
}

StreamDecoder::StreamDecoder(std::unique_ptr<FormatDecoder> decoder) : decoder(std::move(decoder)) {}
StreamDecoder::~StreamDecoder() = default;

std::unique_ptr<StreamDecoder> StreamDecoder::open(const FileCallbacks& callbacks, void* handle, std::string& error) {
    // On any failure, the CallbackSource is destroyed with the failed opener, and its destructor
    // closes handle.
    auto decoder = openDecoder(std::make_unique<CallbackSource>(callbacks, handle), error);
    if (!decoder) return nullptr;
    // Built with new because the constructor is private and std::make_unique cannot reach it.
    return std::unique_ptr<StreamDecoder>(new StreamDecoder(std::move(decoder)));
}

int StreamDecoder::channels() const { return decoder->channels(); }
int StreamDecoder::rate() const { return decoder->rate(); }
int64_t StreamDecoder::totalFrames() const { return decoder->totalFrames(); }
long StreamDecoder::read(int16_t* out, long maxFrames) { return decoder->read(out, maxFrames); }
bool StreamDecoder::seekFrame(int64_t frame) { return decoder->seekFrame(frame); }

}  // namespace platform::sound::detail
