// MP3 (MPEG Layer III) through libmpg123, behind a walk of the file's structure of our own.
#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/sound/FormatDecoder.h"

namespace platform::sound::detail {

namespace {

// Indexed by the header's version bits: 0 MPEG-2.5, 1 reserved, 2 MPEG-2, 3 MPEG-1.
constexpr int kRates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
// Layer III bit rates in kbit/s by index; 0 (free format) and 15 are refused.
constexpr int kKilobitsMpeg1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
constexpr int kKilobitsMpeg2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
// Tags after the frames (APEv2 with its pictures, ID3v1) are kept to check them; more than this
// is not a tag.
constexpr std::size_t kMaxTailBytes = std::size_t(1) << 20;
constexpr long kMaxReadFrames = 1 << 16;

struct FrameHeader {
    int version = 0;
    int rate = 0;
    int channels = 0;
    int bytes = 0;
};

bool parseHeader(const unsigned char* h, FrameHeader& out) {
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return false;
    const int version = (h[1] >> 3) & 3;
    const int layer = (h[1] >> 1) & 3;
    const int bitrateIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    const int emphasis = h[3] & 3;
    if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3 || emphasis == 2) {
        return false;
    }
    const bool mpeg1 = version == 3;
    out.version = version;
    out.rate = kRates[version][rateIndex];
    out.channels = (h[3] >> 6) == 3 ? 1 : 2;
    const int bitrate = (mpeg1 ? kKilobitsMpeg1 : kKilobitsMpeg2)[bitrateIndex] * 1000;
    out.bytes = (mpeg1 ? 144 : 72) * bitrate / out.rate + ((h[2] >> 1) & 1);
    return true;
}

uint32_t littleEndian32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Whether the bytes are an APEv2 tag, then an ID3v1 tag (with its extension), each optional.
bool onlyTags(const std::vector<unsigned char>& tail) {
    std::size_t n = tail.size();
    if (n >= 128 && std::memcmp(&tail[n - 128], "TAG", 3) == 0) {
        n -= 128;
        if (n >= 227 && std::memcmp(&tail[n - 227], "TAG+", 4) == 0) n -= 227;
    }
    if (n >= 32 && std::memcmp(&tail[n - 32], "APETAGEX", 8) == 0) {
        // The footer's size counts the items and the footer; a header, when flagged, comes on top.
        const uint64_t size = littleEndian32(&tail[n - 20]);
        const uint64_t whole = size + ((littleEndian32(&tail[n - 12]) & 0x80000000u) ? 32 : 0);
        if (size < 32 || whole > n) return false;
        n -= std::size_t(whole);
    }
    return n == 0;
}

// The structure of the file, checked before the decoder sees it, as the Ogg pages are: ID3v2 tags,
// then Layer III frames each starting where the one before ends, all of one version, rate and
// channel count, then nothing but tags. The decoder is given the frames alone. A file cut inside a
// frame, noise, stray bytes and a change of format between frames are refused here.
class FrameWalk {
public:
    // Feeds the file's next bytes; false (with the reason) as soon as it cannot be an MP3.
    bool feed(const unsigned char* data, std::size_t size, std::string& error) {
        while (size > 0) {
            if (fed < next) {
                const std::size_t skip = std::size_t(std::min<int64_t>(int64_t(size), next - fed));
                data += skip;
                size -= skip;
                fed += int64_t(skip);
                continue;
            }
            if (phase == Phase::tail) {
                if (tail.size() + size > kMaxTailBytes) {
                    error = "stray bytes after its frames";
                    return false;
                }
                tail.insert(tail.end(), data, data + size);
                fed += int64_t(size);
                return true;
            }
            const std::size_t take = std::min(size, need - held.size());
            held.insert(held.end(), data, data + take);
            data += take;
            size -= take;
            fed += int64_t(take);
            if (held.size() == need) step();
        }
        return true;
    }

    // After the last byte.
    bool finish(std::string& error) {
        if (frames == 0) {
            error = "no MP3 frames";
            return false;
        }
        if (next > fed || (phase != Phase::tail && !held.empty())) {
            error = "cut short";
            return false;
        }
        if (phase == Phase::tail && !onlyTags(tail)) {
            FrameHeader other;
            const bool header = tail.size() >= 4 && parseHeader(tail.data(), other);
            error = header ? "its frames change format" : "stray bytes after its frames";
            return false;
        }
        return true;
    }

    int64_t framesBegin = 0;
    int64_t framesEnd = 0;
    int64_t frames = 0;
    FrameHeader first;

private:
    enum class Phase { tags, frames, tail };

    // held holds need bytes from next.
    void step() {
        if (phase == Phase::tags && std::memcmp(held.data(), "ID3", 3) == 0) {
            if (need < 10) {
                need = 10;
                return;
            }
            const bool syncSafe = (held[6] | held[7] | held[8] | held[9]) < 0x80;
            if (held[3] >= 2 && held[3] <= 4 && syncSafe) {
                const int64_t body = int64_t(held[6]) << 21 | int64_t(held[7]) << 14 | int64_t(held[8]) << 7 | held[9];
                next += 10 + body + ((held[5] & 0x10) ? 10 : 0);  // the flag adds a footer
                restart();
                return;
            }
        }
        FrameHeader header;
        const bool usable = parseHeader(held.data(), header) &&
                            (frames == 0 || (header.version == first.version && header.rate == first.rate &&
                                             header.channels == first.channels));
        if (!usable) {
            phase = Phase::tail;
            tail = held;
            held.clear();
            return;
        }
        if (frames == 0) {
            first = header;
            framesBegin = next;
            phase = Phase::frames;
        }
        ++frames;
        next += header.bytes;
        framesEnd = next;
        restart();
    }

    void restart() {
        held.clear();
        need = 4;
    }

    Phase phase = Phase::tags;
    int64_t fed = 0;   // bytes fed so far
    int64_t next = 0;  // where the next tag or frame header starts
    std::vector<unsigned char> held;
    std::size_t need = 4;
    std::vector<unsigned char> tail;
};

uint32_t bigEndian32(const unsigned char* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// The audio frames a Xing or LAME ("Info") tag in the first frame announces, -1 without one. The
// tag stands after the header, its checksum and the side information.
int64_t announcedFrames(ByteSource& file, int64_t firstFrame, const FrameHeader& header) {
    unsigned char head[64] = {};
    if (!file.seek(firstFrame, SEEK_SET)) return -1;
    const long got = file.read(head, long(sizeof head));
    if (got < long(sizeof head)) return -1;
    const bool mono = header.channels == 1;
    const int sideInfo = header.version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    const int at = 4 + ((head[1] & 1) ? 0 : 2) + sideInfo;
    if (std::memcmp(head + at, "Xing", 4) != 0 && std::memcmp(head + at, "Info", 4) != 0) return -1;
    if (!(bigEndian32(head + at + 4) & 1)) return -1;  // no frame count
    return bigEndian32(head + at + 8);
}

// 16-bit samples at every rate and channel count: the frames' own format is checked against the
// walk's afterwards. (Allowing only that one would make the library print an error of its own,
// quiet or not, on a file that disagrees.)
bool allowOnly16Bit(mpg123_handle* handle) {
    if (mpg123_format_none(handle) != MPG123_OK) return false;
    const long* rates = nullptr;
    std::size_t count = 0;
    mpg123_rates(&rates, &count);
    for (std::size_t i = 0; i < count; ++i) {
        if (mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK) return false;
    }
    return true;
}

const char* describe(mpg123_handle* handle) {
    const char* text = handle ? mpg123_strerror(handle) : nullptr;
    return text ? text : "the MP3 decoder failed";
}

// libmpg123's reader over the frames.
mpg123_ssize_t readFrames(void* source, void* out, size_t size) {
    return static_cast<ByteSource*>(source)->read(out, long(std::min<size_t>(size, 1 << 30)));
}

off_t seekFrames(void* source, off_t offset, int whence) {
    auto* frames = static_cast<ByteSource*>(source);
    return frames->seek(offset, whence) ? off_t(frames->tell()) : off_t(-1);
}

class Mp3Decoder final : public FormatDecoder {
public:
    Mp3Decoder(std::unique_ptr<ByteSource> file, int64_t begin, int64_t length)
        : file(std::move(file)), frames(*this->file, begin, length) {}
    ~Mp3Decoder() override {
        if (handle) mpg123_delete(handle);  // closes; before the file goes
    }
    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;

    bool start(const FrameHeader& format, std::string& error) {
        // A no-op since libmpg123 1.27, needed before it.
        static const bool initialised = mpg123_init() == MPG123_OK;
        int code = MPG123_OK;
        handle = initialised ? mpg123_new(nullptr, &code) : nullptr;
        if (!handle) {
            error = "the MP3 decoder did not start";
            return false;
        }
        // The frames were checked: no resync past damage, no change of format, no tags to parse;
        // the encoder's delay and padding (in the LAME tag) are taken off.
        const long flags = MPG123_QUIET | MPG123_GAPLESS | MPG123_NO_RESYNC | MPG123_NO_FRANKENSTEIN | MPG123_SKIP_ID3V2;
        if (mpg123_param(handle, MPG123_FLAGS, flags, 0) != MPG123_OK || !allowOnly16Bit(handle) ||
            mpg123_replace_reader_handle(handle, readFrames, seekFrames, nullptr) != MPG123_OK ||
            mpg123_open_handle(handle, &frames) != MPG123_OK) {
            error = describe(handle);
            return false;
        }
        // Indexes the frames, for seeking and an exact length.
        if (mpg123_scan(handle) != MPG123_OK) {
            error = describe(handle);
            return false;
        }
        const off_t length = mpg123_length(handle);
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK) {
            error = describe(handle);
            return false;
        }
        if (rate != format.rate || channels != format.channels || encoding != MPG123_ENC_SIGNED_16) {
            error = "the decoder disagrees with the frame headers";
            return false;
        }
        channelCount = channels;
        sampleRate = int(rate);
        total = length > 0 ? int64_t(length) : -1;
        return true;
    }

    long read(int16_t* out, long maxFrames) override {
        const std::size_t frameBytes = std::size_t(channelCount) * 2;
        const std::size_t bytes = std::size_t(std::clamp<long>(maxFrames, 0, kMaxReadFrames)) * frameBytes;
        if (bytes == 0) return 0;
        // The decoder may answer a format note, or a frame with nothing to give yet (the LAME tag,
        // the encoder's delay): a few rounds, then it is broken.
        for (int round = 0; round < 64; ++round) {
            std::size_t done = 0;
            const int result = mpg123_read(handle, out, bytes, &done);
            if (done > 0) return long(done / frameBytes);
            if (result == MPG123_DONE) return 0;
            if (result == MPG123_NEW_FORMAT) {
                long rate = 0;
                int channels = 0, encoding = 0;
                mpg123_getformat(handle, &rate, &channels, &encoding);
                if (rate != sampleRate || channels != channelCount) return 0;
                continue;
            }
            if (result != MPG123_OK) return -1;
        }
        return -1;
    }

    bool seekFrame(int64_t frame) override { return frame >= 0 && mpg123_seek(handle, off_t(frame), SEEK_SET) >= 0; }

private:
    std::unique_ptr<ByteSource> file;
    WindowSource frames;  // over *file
    mpg123_handle* handle = nullptr;
};

}  // namespace

bool isMp3FrameHeader(const unsigned char* header) {
    FrameHeader ignored;
    return parseHeader(header, ignored);
}

std::unique_ptr<FormatDecoder> openMp3(std::unique_ptr<ByteSource> source, std::string& error) {
    FrameWalk walk;
    const bool whole = readThrough(
        *source, [&](const unsigned char* data, std::size_t size) { return walk.feed(data, size, error); }, error);
    if (!whole || !walk.finish(error)) return nullptr;
    // A file cut at a frame boundary has fewer frames than its tag announces (the tag's own frame
    // is not counted).
    const int64_t announced = announcedFrames(*source, walk.framesBegin, walk.first);
    if (announced >= 0 && walk.frames - 1 < announced) {
        error = "cut short: " + std::to_string(walk.frames - 1) + " of the " + std::to_string(announced) +
                " frames its tag announces";
        return nullptr;
    }
    auto decoder = std::make_unique<Mp3Decoder>(std::move(source), walk.framesBegin, walk.framesEnd - walk.framesBegin);
    if (!decoder->start(walk.first, error)) return nullptr;
    return decoder;
}

}  // namespace platform::sound::detail
