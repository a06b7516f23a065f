#pragma once
// What the kit asks of each format's decoder, and how a file's first bytes name its format. The
// decoding libraries stay inside OggDecoder.cpp, Mp3Decoder.cpp and M4aDecoder.cpp.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/sound/ByteSource.h"

namespace platform::sound::detail {

// One open sound file decoding to interleaved 16-bit frames. Owns its byte source. Not
// thread-safe: its owner serialises every call.
class FormatDecoder {
public:
    virtual ~FormatDecoder() = default;

    int channels() const { return channelCount; }
    int rate() const { return sampleRate; }
    // Frames in the file, -1 when unknown.
    int64_t totalFrames() const { return total; }

    // Decodes up to maxFrames frames: the frames decoded, 0 at the end of the usable data (also
    // where the file changes its channel count or rate), -1 on a decoding error.
    virtual long read(int16_t* out, long maxFrames) = 0;
    virtual bool seekFrame(int64_t frame) = 0;

protected:
    int channelCount = 0;
    int sampleRate = 0;
    int64_t total = -1;
};

enum class SoundFormat { unknown, oggVorbis, mp3, m4a };

// The format the first bytes of a file announce (12 are enough): Ogg pages, an ISO media file
// ("ftyp" box first), or MPEG audio (an ID3v2 tag or a Layer III frame header first).
SoundFormat sniffFormat(const unsigned char* head, std::size_t size);

// Whether the four bytes are an MPEG-1, -2 or -2.5 Layer III frame header this kit decodes.
bool isMp3FrameHeader(const unsigned char* header);

// Each opener takes over the source: on failure it is gone (a stream's file closed), and error
// says why. A decoder that opens has checked its channel count (1 or 2) and rate.
std::unique_ptr<FormatDecoder> openOggVorbis(std::unique_ptr<ByteSource> source, std::string& error);
std::unique_ptr<FormatDecoder> openMp3(std::unique_ptr<ByteSource> source, std::string& error);
std::unique_ptr<FormatDecoder> openM4a(std::unique_ptr<ByteSource> source, std::string& error);

// Hands every byte of the source to consume once, in order, then goes back to the start, for the
// checks that look at a whole file before its decoder does. False when reading or going back
// fails (error says why) or consume answered false (having set error).
bool readThrough(ByteSource& source, const std::function<bool(const unsigned char*, std::size_t)>& consume,
                 std::string& error);

}  // namespace platform::sound::detail
