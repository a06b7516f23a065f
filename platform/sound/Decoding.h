#pragma once
// Ogg Vorbis decoding for the kit; libvorbisfile stays inside Decoding.cpp.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sound/SoundSystem.h"

namespace platform::sound::detail {

struct DecodedSound {
    std::vector<int16_t> samples;  // interleaved
    std::size_t frames = 0;
    int channels = 0;
    int rate = 0;
};

// Decodes a whole mono or stereo Ogg Vorbis file from memory. On failure the reason is in error.
std::optional<DecodedSound> decodeWhole(const void* data, std::size_t size, std::size_t maxFrames, std::string& error);

// One Ogg Vorbis file read through the caller's file callbacks. Not thread-safe: its owner
// serialises every call (and the destruction, which runs the close callback).
class StreamDecoder {
public:
    // Takes over handle (from callbacks.open): on failure it is closed here, and error says why.
    static std::unique_ptr<StreamDecoder> open(const FileCallbacks& callbacks, void* handle, std::string& error);
    ~StreamDecoder();
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;

    int channels() const { return channelCount; }
    int rate() const { return sampleRate; }
    // Frames in the file, -1 when unknown.
    int64_t totalFrames() const { return total; }

    // Decodes up to maxFrames interleaved frames: the frames decoded, 0 at the end of the usable
    // data (also where a chained file changes its channel count), -1 on a decoding error.
    long read(int16_t* out, long maxFrames);
    bool seekFrame(int64_t frame);

private:
    struct Impl;
    explicit StreamDecoder(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
    int channelCount = 0;
    int sampleRate = 0;
    int64_t total = -1;
};

}  // namespace platform::sound::detail
