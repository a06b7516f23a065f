// M4A (AAC in an ISO media file) through FFmpeg's libavformat and libavcodec, held to the one
// demuxer and the one decoder it needs. FFmpeg is loaded when the first M4A is opened (Libav.h).
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>

#include "platform/sound/FormatDecoder.h"
#include "platform/sound/Libav.h"

namespace platform::sound::detail {

namespace {

constexpr int kIoBufferBytes = 32 * 1024;
// Decoding starts this many frames before a seek's target, so that the overlap of the transform
// (and of spectral band replication) is rebuilt by the target.
constexpr int64_t kSeekPreroll = 4096;
// The demuxer's own names: the ISO family's reader is the only one a file can reach.
constexpr const char* kDemuxer = "mov,mp4,m4a,3gp,3g2,mj2";
constexpr const char* kDecoder = "aac";

int readPacket(void* source, uint8_t* out, int size) {
    const long got = static_cast<ByteSource*>(source)->read(out, size);
    if (got < 0) return AVERROR(EIO);
    return got == 0 ? AVERROR_EOF : int(got);
}

int64_t seekPacket(void* source, int64_t offset, int whence) {
    auto* bytes = static_cast<ByteSource*>(source);
    if (whence & AVSEEK_SIZE) {
        const int64_t size = bytes->size();
        return size < 0 ? AVERROR(ENOSYS) : size;
    }
    return bytes->seek(offset, whence & ~AVSEEK_FORCE) ? bytes->tell() : AVERROR(EIO);
}

// The demuxer may try to open files a media file refers to (data references): never.
int refuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

uint64_t bigEndian(const unsigned char* p, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | p[i];
    return value;
}

// The file's top-level boxes must fill it exactly, as the Ogg pages and the MP3 frames must: a file
// cut short (inside its index or its audio) is refused before the demuxer sees it.
bool wholeBoxes(ByteSource& source, std::string& error) {
    const int64_t size = source.size();
    if (size < 0) {
        error = "the file's size is unknown";
        return false;
    }
    for (int64_t at = 0; at < size;) {
        unsigned char header[16] = {};
        const long wanted = long(std::min<int64_t>(16, size - at));
        if (wanted < 8 || !source.seek(at, SEEK_SET) || source.read(header, wanted) != wanted) {
            error = wanted < 8 ? "cut short" : "the data could not be read";
            return false;
        }
        uint64_t box = bigEndian(header, 4);
        uint64_t least = 8;
        if (box == 1) {
            // A 64-bit size follows the type.
            if (wanted < 16) {
                error = "cut short";
                return false;
            }
            box = bigEndian(header + 8, 8);
            least = 16;
        } else if (box == 0) {
            box = uint64_t(size - at);  // to the end of the file
        }
        if (box < least) {
            error = "a box of " + std::to_string(box) + " bytes";
            return false;
        }
        if (box > uint64_t(size - at)) {
            error = "cut short";
            return false;
        }
        at += int64_t(box);
    }
    if (!source.seek(0, SEEK_SET)) {
        error = "the file cannot be sought, so it cannot loop";
        return false;
    }
    return true;
}

std::string describe(const Libav& lib, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    lib.av_strerror(code, text, sizeof text);
    return text;
}

class M4aDecoder final : public FormatDecoder {
public:
    M4aDecoder(std::shared_ptr<const Libav> lib, std::unique_ptr<ByteSource> source)
        : lib(std::move(lib)), source(std::move(source)) {}
    ~M4aDecoder() override {
        lib->av_frame_free(&frame);
        lib->av_packet_free(&packet);
        lib->avcodec_free_context(&codec);
        lib->avformat_close_input(&format);  // leaves our own I/O context
        if (io) lib->av_freep(&io->buffer);
        lib->avio_context_free(&io);
    }
    M4aDecoder(const M4aDecoder&) = delete;
    M4aDecoder& operator=(const M4aDecoder&) = delete;

    bool start(std::string& error) {
        const AVInputFormat* demuxer = lib->av_find_input_format("mov");
        const AVCodec* decoder = lib->avcodec_find_decoder_by_name(kDecoder);
        packet = lib->av_packet_alloc();
        frame = lib->av_frame_alloc();
        auto* buffer = static_cast<unsigned char*>(lib->av_malloc(kIoBufferBytes));
        if (buffer) io = lib->avio_alloc_context(buffer, kIoBufferBytes, 0, source.get(), readPacket, nullptr, seekPacket);
        if (!buffer || !io) lib->av_free(buffer);
        format = lib->avformat_alloc_context();
        if (!demuxer || !decoder || !packet || !frame || !io || !format) {
            error = "the M4A decoder did not start";
            return false;
        }
        // Our bytes only: no probing (the demuxer is given), no protocol, no other file, no codec
        // but AAC, no chapters (which would send the reader round the file).
        format->pb = io;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        format->io_open = refuseOpen;
        AVDictionary* options = nullptr;
        lib->av_dict_set(&options, "format_whitelist", kDemuxer, 0);
        lib->av_dict_set(&options, "codec_whitelist", kDecoder, 0);
        lib->av_dict_set(&options, "protocol_whitelist", "none", 0);
        lib->av_dict_set(&options, "ignore_chapters", "1", 0);
        lib->av_dict_set(&options, "enable_drefs", "0", 0);
        const int opened = lib->avformat_open_input(&format, "", demuxer, &options);
        lib->av_dict_free(&options);
        if (opened < 0) {
            error = "not a readable M4A file (" + describe(*lib, opened) + ")";
            return false;
        }
        if (!pickStream(error) || !openCodec(decoder, error) || !checkIndex(error)) return false;
        // The first frame tells the real format: spectral band replication may double the rate the
        // header gives, parametric stereo make two channels of one.
        const int first = nextFrame();
        if (first <= 0) {
            error = first == 0 ? "no audio in the file" : "decoding failed";
            return false;
        }
        channelCount = frame->ch_layout.nb_channels;
        sampleRate = frame->sample_rate;
        if (frame->format != AV_SAMPLE_FMT_FLTP || channelCount < 1 || sampleRate < 1) {
            error = "the decoder gave no usable samples";
            return false;
        }
        const AVStream* stream = format->streams[streamIndex];
        if (stream->duration > 0) total = lib->av_rescale_q(stream->duration, stream->time_base, AVRational{1, sampleRate});
        placeFrame();
        return true;
    }

    long read(int16_t* out, long maxFrames) override {
        long written = 0;
        while (written < maxFrames) {
            if (!frameReady) {
                const int got = nextFrame();
                if (got < 0) return written > 0 ? written : -1;
                if (got == 0 || !sameFormat()) break;
                placeFrame();
            }
            const int64_t left = frame->nb_samples - used;
            if (position < discardUntil) {
                // Before a seek's target (or the encoder's priming): dropped.
                const int64_t skip = std::min(left, discardUntil - position);
                advance(skip);
                continue;
            }
            if (total >= 0 && position >= total) break;  // the encoder's padding after the end
            int64_t n = std::min<int64_t>(left, maxFrames - written);
            if (total >= 0) n = std::min(n, total - position);
            convert(out + written * channelCount, n);
            written += long(n);
            advance(n);
        }
        return written;
    }

    bool seekFrame(int64_t target) override {
        if (target < 0 || (total >= 0 && target > total)) return false;
        const AVStream* stream = format->streams[streamIndex];
        const int64_t at = lib->av_rescale_q(target - kSeekPreroll, AVRational{1, sampleRate}, stream->time_base);
        if (lib->avformat_seek_file(format, streamIndex, INT64_MIN, at, at, 0) < 0) return false;
        lib->avcodec_flush_buffers(codec);
        draining = false;
        frameReady = false;
        discardUntil = target;
        position = std::max<int64_t>(target - kSeekPreroll, 0);
        return true;
    }

private:
    bool pickStream(std::string& error) {
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            AVStream* stream = format->streams[i];
            const bool aac = stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && stream->codecpar->codec_id == AV_CODEC_ID_AAC;
            if (aac && streamIndex < 0) {
                streamIndex = int(i);
            } else {
                stream->discard = AVDISCARD_ALL;
            }
        }
        if (streamIndex < 0) {
            error = "no AAC sound in the file";
            return false;
        }
        const AVStream* stream = format->streams[streamIndex];
        if (stream->time_base.num <= 0 || stream->time_base.den <= 0) {
            error = "bad time base";
            return false;
        }
        return true;
    }

    bool openCodec(const AVCodec* decoder, std::string& error) {
        codec = lib->avcodec_alloc_context3(decoder);
        if (!codec || lib->avcodec_parameters_to_context(codec, format->streams[streamIndex]->codecpar) < 0) {
            error = "the AAC decoder did not start";
            return false;
        }
        codec->pkt_timebase = format->streams[streamIndex]->time_base;
        codec->thread_count = 1;
        AVDictionary* options = nullptr;
        lib->av_dict_set(&options, "codec_whitelist", kDecoder, 0);
        const int opened = lib->avcodec_open2(codec, decoder, &options);
        lib->av_dict_free(&options);
        if (opened < 0) {
            error = "the AAC decoder refused the file (" + describe(*lib, opened) + ")";
            return false;
        }
        return true;
    }

    // Every packet lies within the file: a hostile index is refused here, not halfway through.
    bool checkIndex(std::string& error) {
        AVStream* stream = format->streams[streamIndex];
        const int entries = lib->avformat_index_get_entries_count(stream);
        const int64_t size = source->size();
        if (entries <= 0) {
            error = "no audio in the file";
            return false;
        }
        for (int i = 0; i < entries && size >= 0; ++i) {
            const AVIndexEntry* entry = lib->avformat_index_get_entry(stream, i);
            if (entry && (entry->pos < 0 || entry->pos > size - entry->size)) {
                error = "cut short";
                return false;
            }
        }
        return true;
    }

    // The next decoded frame into frame: 1, 0 at the end, -1 on an error.
    int nextFrame() {
        for (;;) {
            const int received = lib->avcodec_receive_frame(codec, frame);
            if (received == 0) return 1;
            if (received == AVERROR_EOF) return 0;
            if (received != AVERROR(EAGAIN) || draining) return -1;
            const int got = lib->av_read_frame(format, packet);
            if (got == AVERROR_EOF) {
                draining = true;
                if (lib->avcodec_send_packet(codec, nullptr) < 0) return 0;
                continue;
            }
            if (got < 0) return -1;
            // An empty packet would be taken for the end of the data.
            const bool ours = packet->stream_index == streamIndex && packet->size > 0;
            const int sent = ours ? lib->avcodec_send_packet(codec, packet) : 0;
            lib->av_packet_unref(packet);
            if (sent < 0) return -1;
        }
    }

    bool sameFormat() const {
        return frame->format == AV_SAMPLE_FMT_FLTP && frame->ch_layout.nb_channels == channelCount &&
               frame->sample_rate == sampleRate;
    }

    // The frame just decoded starts at its time stamp, else where the one before ended.
    void placeFrame() {
        const int64_t stamp = frame->best_effort_timestamp;
        if (stamp != AV_NOPTS_VALUE) {
            position = lib->av_rescale_q(stamp, format->streams[streamIndex]->time_base, AVRational{1, sampleRate});
        }
        used = 0;
        frameReady = true;
    }

    void advance(int64_t frames) {
        used += frames;
        position += frames;
        if (used >= frame->nb_samples) {
            frameReady = false;
            lib->av_frame_unref(frame);
        }
    }

    void convert(int16_t* out, int64_t frames) const {
        for (int c = 0; c < channelCount; ++c) {
            const float* plane = reinterpret_cast<const float*>(frame->extended_data[c]) + used;
            for (int64_t i = 0; i < frames; ++i) {
                const float scaled = std::clamp(plane[i] * 32768.0f, -32768.0f, 32767.0f);
                out[i * channelCount + c] = int16_t(std::lrint(std::isnan(scaled) ? 0.0f : scaled));
            }
        }
    }

    std::shared_ptr<const Libav> lib;
    std::unique_ptr<ByteSource> source;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int streamIndex = -1;
    bool draining = false;    // the decoder was told the data ended
    bool frameReady = false;  // frame holds samples not handed out yet
    int64_t used = 0;         // of frame's samples
    int64_t position = 0;     // in frames: where frame's next sample plays
    int64_t discardUntil = 0;
};

}  // namespace

std::unique_ptr<FormatDecoder> openM4a(std::unique_ptr<ByteSource> source, std::string& error) {
    if (!wholeBoxes(*source, error)) return nullptr;
    std::shared_ptr<const Libav> lib = libav(error);
    if (!lib) return nullptr;
    auto decoder = std::make_unique<M4aDecoder>(std::move(lib), std::move(source));
    if (!decoder->start(error)) return nullptr;
    return decoder;
}

}  // namespace platform::sound::detail
