#include "platform/sound/Decoding.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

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

// ---- reading from memory (whole samples) ----

struct MemoryReader {
    const unsigned char* data;
    std::size_t size;
    std::size_t position = 0;
};

size_t memoryRead(void* out, size_t size, size_t count, void* source) {
    auto* reader = static_cast<MemoryReader*>(source);
    if (size == 0) return 0;
    const std::size_t wanted = std::min(count, (reader->size - reader->position) / size);
    std::memcpy(out, reader->data + reader->position, wanted * size);
    reader->position += wanted * size;
    errno = 0;
    return wanted;
}

int memorySeek(void* source, ogg_int64_t offset, int whence) {
    auto* reader = static_cast<MemoryReader*>(source);
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR) base = ogg_int64_t(reader->position);
    else if (whence == SEEK_END) base = ogg_int64_t(reader->size);
    else if (whence != SEEK_SET) return -1;
    if (offset > 0 && base > INT64_MAX - offset) return -1;
    const ogg_int64_t target = base + offset;
    if (target < 0 || target > ogg_int64_t(reader->size)) return -1;
    reader->position = std::size_t(target);
    return 0;
}

long memoryTell(void* source) { return long(static_cast<MemoryReader*>(source)->position); }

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

// ---- reading through the caller's file callbacks (streams) ----

struct CallbackSource {
    FileCallbacks callbacks;
    void* handle;
};

size_t callbackRead(void* out, size_t size, size_t count, void* source) {
    auto* file = static_cast<CallbackSource*>(source);
    if (size == 0 || count == 0) return 0;
    const std::size_t bytes = std::min<std::size_t>(size * count, INT_MAX / 2) / size * size;
    const int got = file->callbacks.read(file->handle, out, int(bytes));
    // The decoder tells an end of file from an error by errno alone.
    if (got < 0) {
        errno = EIO;
        return 0;
    }
    errno = 0;
    return std::min(std::size_t(got), bytes) / size;
}

// The callbacks' origin 2 counts back from the end (size - position), where vorbisfile's SEEK_END
// adds its offset to the size; and vorbisfile wants 0 on success, where the callbacks may give
// the new position.
int callbackSeek(void* source, ogg_int64_t offset, int whence) {
    auto* file = static_cast<CallbackSource*>(source);
    int origin = 0;
    ogg_int64_t position = offset;
    switch (whence) {
        case SEEK_SET: origin = 0; break;
        case SEEK_CUR: origin = 1; break;
        case SEEK_END: origin = 2; position = -offset; break;
        default: return -1;
    }
    if (position < INT_MIN || position > INT_MAX) return -1;
    return file->callbacks.seek(file->handle, int(position), origin) < 0 ? -1 : 0;
}

long callbackTell(void* source) {
    auto* file = static_cast<CallbackSource*>(source);
    return file->callbacks.tell(file->handle);
}

int callbackClose(void* source) {
    auto* file = static_cast<CallbackSource*>(source);
    if (file->handle) file->callbacks.close(file->handle);
    file->handle = nullptr;
    return 0;
}

// Reads up to maxFrames frames of channels channels into out; as StreamDecoder::read.
long readFrames(OggVorbis_File& vf, int channels, int16_t* out, long maxFrames) {
    const long frameBytes = long(channels) * 2;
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
        if (!info || info->channels != channels) return 0;
        return got / frameBytes;
    }
    return -1;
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

}  // namespace

std::optional<DecodedSound> decodeWhole(const void* data, std::size_t size, std::size_t maxFrames, std::string& error) {
    if (!data || size == 0) {
        error = "no data";
        return std::nullopt;
    }
    {
        PageCheck check;
        if (!check.feed(data, size, error) || !check.finish(error)) return std::nullopt;
    }
    MemoryReader reader{static_cast<const unsigned char*>(data), size};
    const ov_callbacks callbacks{memoryRead, memorySeek, nullptr, memoryTell};
    OggVorbis_File vf;
    const int opened = ov_open_callbacks(&reader, &vf, nullptr, 0, callbacks);
    if (opened != 0) {
        error = describe(opened);
        return std::nullopt;
    }
    DecodedSound sound;
    if (!usableInfo(vf, sound.channels, sound.rate, error)) {
        ov_clear(&vf);
        return std::nullopt;
    }
    // The length the file claims is only a hint: a corrupt file may claim anything.
    const ogg_int64_t claimed = ov_pcm_total(&vf, -1);
    if (claimed > 0) sound.samples.reserve(std::size_t(std::min<ogg_int64_t>(claimed, 1 << 20)) * sound.channels);
    std::vector<int16_t> chunk(4096 * 2);
    for (;;) {
        const long frames = readFrames(vf, sound.channels, chunk.data(), 4096);
        if (frames < 0) {
            error = "decoding failed";
            ov_clear(&vf);
            return std::nullopt;
        }
        if (frames == 0) break;
        if (sound.frames + std::size_t(frames) > maxFrames) {
            error = "longer than " + std::to_string(maxFrames) + " frames";
            ov_clear(&vf);
            return std::nullopt;
        }
        sound.samples.insert(sound.samples.end(), chunk.begin(), chunk.begin() + frames * sound.channels);
        sound.frames += std::size_t(frames);
    }
    ov_clear(&vf);
    if (sound.frames == 0) {
        error = "no audio in the file";
        return std::nullopt;
    }
    return sound;
}

struct StreamDecoder::Impl {
    CallbackSource source;
    OggVorbis_File vf;
    bool open = false;
    ~Impl() {
        if (open) ov_clear(&vf);  // runs callbackClose
    }
};

StreamDecoder::StreamDecoder(std::unique_ptr<Impl> impl) : impl(std::move(impl)) {}
StreamDecoder::~StreamDecoder() = default;

std::unique_ptr<StreamDecoder> StreamDecoder::open(const FileCallbacks& callbacks, void* handle, std::string& error) {
    {
        // The whole file goes through the page check first, then the decoder starts over.
        PageCheck check;
        std::vector<char> chunk(1 << 16);
        bool plain = true;
        for (;;) {
            const int got = callbacks.read(handle, chunk.data(), int(chunk.size()));
            if (got < 0) {
                error = "the data could not be read";
                plain = false;
                break;
            }
            if (got == 0) break;
            if (!check.feed(chunk.data(), std::size_t(got), error)) {
                plain = false;
                break;
            }
        }
        if (plain) plain = check.finish(error);
        if (plain && callbacks.seek(handle, 0, 0) < 0) {
            error = "the file cannot be sought, so it cannot loop";
            plain = false;
        }
        if (!plain) {
            callbacks.close(handle);
            return nullptr;
        }
    }
    auto impl = std::make_unique<Impl>();
    impl->source = {callbacks, handle};
    const ov_callbacks adapters{callbackRead, callbackSeek, callbackClose, callbackTell};
    const int opened = ov_open_callbacks(&impl->source, &impl->vf, nullptr, 0, adapters);
    if (opened != 0) {
        // vorbisfile leaves the source to its caller when opening fails.
        callbacks.close(handle);
        error = describe(opened);
        return nullptr;
    }
    impl->open = true;
    int channels = 0, rate = 0;
    if (!usableInfo(impl->vf, channels, rate, error)) return nullptr;  // Impl's ov_clear closes
    if (!ov_seekable(&impl->vf)) {
        error = "the file cannot be sought, so it cannot loop";
        return nullptr;
    }
    const ogg_int64_t frames = ov_pcm_total(&impl->vf, -1);
    std::unique_ptr<StreamDecoder> decoder(new StreamDecoder(std::move(impl)));
    decoder->channelCount = channels;
    decoder->sampleRate = rate;
    decoder->total = frames > 0 ? frames : -1;
    return decoder;
}

long StreamDecoder::read(int16_t* out, long maxFrames) { return readFrames(impl->vf, channelCount, out, maxFrames); }

bool StreamDecoder::seekFrame(int64_t frame) { return ov_pcm_seek(&impl->vf, frame) == 0; }

}  // namespace platform::sound::detail
