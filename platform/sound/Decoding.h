#pragma once
// Sound files for the kit: Ogg Vorbis, MP3 and M4A (AAC), each told apart by its content, decoded
// whole (samples) or as they play (streams). The decoding libraries stay inside the decoders.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sound/SoundSystem.h"

namespace platform::sound::detail {

class FormatDecoder;

struct DecodedSound {
    std::vector<int16_t> samples;  // interleaved
    std::size_t frames = 0;
    int channels = 0;
    int rate = 0;
};

// Decodes a whole mono or stereo file from memory. On failure the reason is in error.
std::optional<DecodedSound> decodeWhole(const void* data, std::size_t size, std::size_t maxFrames, std::string& error);

// One file read through the caller's file callbacks. Not thread-safe: its owner serialises every
// call (and the destruction, which runs the close callback).
class StreamDecoder {
public:
    // Takes over handle (from callbacks.open): on failure it is closed here, and error says why.
    static std::unique_ptr<StreamDecoder> open(const FileCallbacks& callbacks, void* handle, std::string& error);
    ~StreamDecoder();
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;

    int channels() const;
    int rate() const;
    // Frames in the file, -1 when unknown.
    int64_t totalFrames() const;

    // Decodes up to maxFrames interleaved frames: the frames decoded, 0 at the end of the usable
    // data (also where a file changes its channel count), -1 on a decoding error.
    long read(int16_t* out, long maxFrames);
    bool seekFrame(int64_t frame);

private:
    explicit StreamDecoder(std::unique_ptr<FormatDecoder> decoder);
    std::unique_ptr<FormatDecoder> decoder;
};

}  // namespace platform::sound::detail
