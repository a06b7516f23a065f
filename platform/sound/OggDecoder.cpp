// Ogg Vorbis through libvorbisfile.
#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/sound/FormatDecoder.h"

namespace platform::sound::detail {

namespace {

constexpr int kBigEndian = std::endian::native == std::endian::big ? 1 : 0;
// Holes (lost or corrupt pages) are skipped; this many in one read means the data is garbage.
constexpr int kMaxHolesPerRead = 4096;

const char* describe(int code) {
    switch (code) {
        case OV_EREAD: return "the data could not be read";
        case OV_ENOTVORBIS: return "not Ogg Vorbis data";
        case OV_EVERSION: return "unsupported Vorbis version";
        case OV_EBADHEADER: return "bad Vorbis header";
        case OV_EFAULT: return "decoder fault";
        case OV_EBADLINK: return "corrupt link in the file";
        case OV_EINVAL: return "invalid data";
        default: return "undecodable data";
    }
}

// ---- the page check ----

// Debian's libogg 1.3.5 writes out of bounds (a negative memmove in ogg_stream_pagein) when
// vorbisfile opens a seekable file whose pages belong to more than one logical stream or stand
// between stray bytes; a plain reader of the library alone does it. So the pages are checked
// first, with the library's sync layer only: a sound is whole pages of one logical stream.
class PageCheck {
public:
    PageCheck() { ogg_sync_init(&sync); }
    ~PageCheck() { ogg_sync_clear(&sync); }
    PageCheck(const PageCheck&) = delete;
    PageCheck& operator=(const PageCheck&) = delete;

    // Feeds bytes; false (with the reason) as soon as the pages are not plain.
    bool feed(const void* data, std::size_t size, std::string& error) {
        while (size > 0) {
            const long piece = long(std::min<std::size_t>(size, 1 << 16));
            char* buffer = ogg_sync_buffer(&sync, piece);
            if (!buffer) {
                error = "out of memory";
                return false;
            }
            std::memcpy(buffer, data, std::size_t(piece));
            ogg_sync_wrote(&sync, piece);
            data = static_cast<const char*>(data) + piece;
            size -= std::size_t(piece);
            ogg_page page;
            int result;
            while ((result = ogg_sync_pageout(&sync, &page)) != 0) {
                if (result < 0) {
                    error = "stray bytes between its pages";
                    return false;
                }
                const long serial = ogg_page_serialno(&page);
                if (pages > 0 && (serial != firstSerial || ogg_page_bos(&page))) {
                    error = "more than one logical stream";
                    return false;
                }
                if (pages == 0) firstSerial = serial;
                ++pages;
            }
        }
        return true;
    }
    bool finish(std::string& error) {
        if (pages == 0) error = "no Ogg pages";
        return pages > 0;
    }

private:
    ogg_sync_state sync;
    long pages = 0;
    long firstSerial = 0;
};

// ---- vorbisfile's callbacks over the byte source ----

size_t sourceRead(void* out, size_t size, size_t count, void* source) {
    if (size == 0 || count == 0) return 0;
    const std::size_t bytes = std::min<std::size_t>(size * count, INT_MAX / 2) / size * size;
    const long got = static_cast<ByteSource*>(source)->read(out, long(bytes));
    // The decoder tells an end of file from an error by errno alone.
    if (got < 0) {
        errno = EIO;
        return 0;
    }
    errno = 0;
    return std::size_t(got) / size;
}

// vorbisfile wants 0 on success.
int sourceSeek(void* source, ogg_int64_t offset, int whence) {
    return static_cast<ByteSource*>(source)->seek(offset, whence) ? 0 : -1;
}

long sourceTell(void* source) {
    const int64_t position = static_cast<ByteSource*>(source)->tell();
    return position > LONG_MAX ? -1 : long(position);
}

bool usableInfo(OggVorbis_File& vf, int& channels, int& rate, std::string& error) {
    const vorbis_info* info = ov_info(&vf, -1);
    if (!info) {
        error = "no stream information";
        return false;
    }
    if (info->channels < 1 || info->channels > 2) {
        error = std::to_string(info->channels) + " channels (only mono and stereo are played)";
        return false;
    }
    if (info->rate < 1 || info->rate > INT_MAX) {
        error = "bad sample rate";
        return false;
    }
    channels = info->channels;
    rate = int(info->rate);
    return true;
}

class OggDecoder final : public FormatDecoder {
public:
    explicit OggDecoder(std::unique_ptr<ByteSource> source) : source(std::move(source)) {}
    ~OggDecoder() override {
        if (open) ov_clear(&vf);  // before the source goes
    }
    OggDecoder(const OggDecoder&) = delete;
    OggDecoder& operator=(const OggDecoder&) = delete;

    bool start(std::string& error) {
        const ov_callbacks adapters{sourceRead, sourceSeek, nullptr, sourceTell};
        const int opened = ov_open_callbacks(source.get(), &vf, nullptr, 0, adapters);
        if (opened != 0) {
            error = describe(opened);
            return false;
        }
        open = true;
        if (!usableInfo(vf, channelCount, sampleRate, error)) return false;
        if (!ov_seekable(&vf)) {
            error = "the file cannot be sought, so it cannot loop";
            return false;
        }
        // The length the file claims is only a hint: a corrupt file may claim anything.
        const ogg_int64_t frames = ov_pcm_total(&vf, -1);
        total = frames > 0 ? frames : -1;
        return true;
    }

    long read(int16_t* out, long maxFrames) override {
        const long frameBytes = long(channelCount) * 2;
        const int length = int(std::min<long>(maxFrames * frameBytes, INT_MAX / 2) / frameBytes * frameBytes);
        if (length <= 0) return 0;
        for (int holes = 0; holes < kMaxHolesPerRead; ++holes) {
            int link = 0;
            const long got = ov_read(&vf, reinterpret_cast<char*>(out), length, kBigEndian, 2, 1, &link);
            if (got == OV_HOLE) continue;
            if (got < 0) return -1;
            if (got == 0) return 0;
            const vorbis_info* info = ov_info(&vf, -1);
            // A chained file may switch to another channel count: what follows is not ours to play.
            if (!info || info->channels != channelCount) return 0;
            return got / frameBytes;
        }
        return -1;
    }

    bool seekFrame(int64_t frame) override { return ov_pcm_seek(&vf, frame) == 0; }

private:
    std::unique_ptr<ByteSource> source;
    OggVorbis_File vf;
    bool open = false;
};

}  // namespace

std::unique_ptr<FormatDecoder> openOggVorbis(std::unique_ptr<ByteSource> source, std::string& error) {
    {
        // The whole file goes through the page check first, then the decoder starts over.
        PageCheck check;
        const bool plain = readThrough(
            *source, [&](const unsigned char* data, std::size_t size) { return check.feed(data, size, error); }, error);
        if (!plain || !check.finish(error)) return nullptr;
    }
    auto decoder = std::make_unique<OggDecoder>(std::move(source));
    if (!decoder->start(error)) return nullptr;
    return decoder;
}

}  // namespace platform::sound::detail
