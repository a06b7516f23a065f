#pragma once
// Writes small MP3 and M4A files with FFmpeg's libavcodec and libavformat: MP3 through its LAME
// encoder (the muxer adds the LAME tag with the encoder's delay and padding, so the decoded length
// is exact), M4A through its own AAC encoder (an edit list in the sample rate's units does the
// same). For the sound tests, the fuzz seeds, the benchmarks and the demo data. Header-only; link
// libavformat, libavcodec and libavutil.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace av_fixture {

namespace detail {

// An AVIOContext seek within a file of size bytes: the new position, or the size when asked.
inline int64_t seekIn(int64_t& position, int64_t size, int64_t offset, int whence) {
    if (whence & AVSEEK_SIZE) return size;
    whence &= ~AVSEEK_FORCE;
    const int64_t base = whence == SEEK_CUR ? position : whence == SEEK_END ? size : 0;
    if (base + offset < 0) return -1;
    position = base + offset;
    return position;
}

// The muxer's output: a growing file in memory that it may seek back into (to finish headers).
struct Output {
    std::vector<uint8_t> bytes;
    int64_t position = 0;

    static int write(void* opaque, uint8_t* data, int size) {
        auto* out = static_cast<Output*>(opaque);
        if (out->position + size > int64_t(out->bytes.size())) out->bytes.resize(std::size_t(out->position + size));
        std::memcpy(out->bytes.data() + out->position, data, std::size_t(size));
        out->position += size;
        return size;
    }
    static int64_t seek(void* opaque, int64_t offset, int whence) {
        auto* out = static_cast<Output*>(opaque);
        return seekIn(out->position, int64_t(out->bytes.size()), offset, whence);
    }
};

// A second look at the output, reading: moving the index before the audio reads the file back
// while writing it, through the muxer's io_open.
struct ReadBack {
    Output* file;
    int64_t position = 0;

    static int read(void* opaque, uint8_t* data, int size) {
        auto* in = static_cast<ReadBack*>(opaque);
        const int64_t n = std::min<int64_t>(size, int64_t(in->file->bytes.size()) - in->position);
        if (n <= 0) return AVERROR_EOF;
        std::memcpy(data, in->file->bytes.data() + in->position, std::size_t(n));
        in->position += n;
        return int(n);
    }
    static int64_t seek(void* opaque, int64_t offset, int whence) {
        auto* in = static_cast<ReadBack*>(opaque);
        return seekIn(in->position, int64_t(in->file->bytes.size()), offset, whence);
    }
    static int open(AVFormatContext* muxer, AVIOContext** pb, const char*, int flags, AVDictionary**) {
        if (flags & AVIO_FLAG_WRITE) return AVERROR(EPERM);
        auto* in = new ReadBack{static_cast<Output*>(muxer->opaque)};
        auto* buffer = static_cast<unsigned char*>(av_malloc(1 << 16));
        *pb = buffer ? avio_alloc_context(buffer, 1 << 16, 0, in, read, nullptr, seek) : nullptr;
        if (!*pb) {
            av_free(buffer);
            delete in;
            return AVERROR(ENOMEM);
        }
        return 0;
    }
    static int close(AVFormatContext*, AVIOContext* pb) {
        delete static_cast<ReadBack*>(pb->opaque);
        av_freep(&pb->buffer);
        avio_context_free(&pb);
        return 0;
    }
};

// Everything one encoding holds, freed whatever happens.
struct Session {
    AVCodecContext* codec = nullptr;
    AVFormatContext* muxer = nullptr;
    AVIOContext* io = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    AVDictionary* options = nullptr;
    ~Session() {
        av_dict_free(&options);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (io) av_freep(&io->buffer);
        avio_context_free(&io);
        avformat_free_context(muxer);
    }
};

inline void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("av_fixture: ") + what);
}

}  // namespace detail

// Encodes interleaved samples in [-1, 1] (channels per frame) at rate with the named encoder into
// the named muxer's format, with the muxer's options. Throws when a step fails.
inline std::vector<uint8_t> encode(const std::vector<float>& interleaved, int channels, int rate, const char* encoderName,
                                   const char* muxerName, int bitRate,
                                   const std::vector<std::pair<std::string, std::string>>& muxerOptions = {}) {
    av_log_set_level(AV_LOG_QUIET);
    detail::Session s;
    detail::Output output;
    const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName);
    detail::check(encoder && encoder->sample_fmts, "no such encoder");
    AVSampleFormat format = AV_SAMPLE_FMT_NONE;
    for (const AVSampleFormat* f = encoder->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f) {
        if (*f == AV_SAMPLE_FMT_FLTP || *f == AV_SAMPLE_FMT_FLT) format = *f;
    }
    detail::check(format != AV_SAMPLE_FMT_NONE, "the encoder takes no float samples");
    s.codec = avcodec_alloc_context3(encoder);
    detail::check(s.codec != nullptr, "no codec context");
    s.codec->sample_fmt = format;
    s.codec->sample_rate = rate;
    av_channel_layout_default(&s.codec->ch_layout, channels);
    s.codec->bit_rate = bitRate;
    s.codec->time_base = AVRational{1, rate};
    detail::check(avformat_alloc_output_context2(&s.muxer, nullptr, muxerName, nullptr) >= 0, "no such muxer");
    if (s.muxer->oformat->flags & AVFMT_GLOBALHEADER) s.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    detail::check(avcodec_open2(s.codec, encoder, nullptr) >= 0, "the encoder refused the settings");

    auto* buffer = static_cast<unsigned char*>(av_malloc(1 << 16));
    detail::check(buffer != nullptr, "out of memory");
    s.io = avio_alloc_context(buffer, 1 << 16, 1, &output, nullptr, detail::Output::write, detail::Output::seek);
    if (!s.io) av_free(buffer);
    detail::check(s.io != nullptr, "no output context");
    s.muxer->pb = s.io;
    s.muxer->flags |= AVFMT_FLAG_CUSTOM_IO;
    s.muxer->opaque = &output;
    s.muxer->io_open = detail::ReadBack::open;
    s.muxer->io_close2 = detail::ReadBack::close;
    AVStream* stream = avformat_new_stream(s.muxer, nullptr);
    detail::check(stream && avcodec_parameters_from_context(stream->codecpar, s.codec) >= 0, "no stream");
    stream->time_base = AVRational{1, rate};
    for (const auto& [key, value] : muxerOptions) av_dict_set(&s.options, key.c_str(), value.c_str(), 0);
    detail::check(avformat_write_header(s.muxer, &s.options) >= 0, "the muxer refused the header");

    s.frame = av_frame_alloc();
    s.packet = av_packet_alloc();
    detail::check(s.frame && s.packet, "out of memory");
    auto drain = [&] {
        while (avcodec_receive_packet(s.codec, s.packet) == 0) {
            av_packet_rescale_ts(s.packet, s.codec->time_base, stream->time_base);
            s.packet->stream_index = stream->index;
            detail::check(av_interleaved_write_frame(s.muxer, s.packet) >= 0, "writing a packet failed");
        }
    };
    const std::size_t frames = interleaved.size() / std::size_t(channels);
    const std::size_t chunk = s.codec->frame_size > 0 ? std::size_t(s.codec->frame_size) : 1024;
    const bool planar = format == AV_SAMPLE_FMT_FLTP;
    for (std::size_t at = 0; at < frames; at += chunk) {
        const std::size_t n = std::min(chunk, frames - at);
        s.frame->nb_samples = int(n);
        s.frame->format = format;
        s.frame->sample_rate = rate;
        detail::check(av_channel_layout_copy(&s.frame->ch_layout, &s.codec->ch_layout) >= 0 &&
                          av_frame_get_buffer(s.frame, 0) >= 0,
                      "no frame");
        for (std::size_t i = 0; i < n; ++i) {
            for (int c = 0; c < channels; ++c) {
                const float v = interleaved[(at + i) * std::size_t(channels) + std::size_t(c)];
                if (planar) reinterpret_cast<float*>(s.frame->data[c])[i] = v;
                else reinterpret_cast<float*>(s.frame->data[0])[i * std::size_t(channels) + std::size_t(c)] = v;
            }
        }
        s.frame->pts = int64_t(at);
        detail::check(avcodec_send_frame(s.codec, s.frame) >= 0, "the encoder refused a frame");
        av_frame_unref(s.frame);
        drain();
    }
    detail::check(avcodec_send_frame(s.codec, nullptr) >= 0, "the encoder did not flush");
    drain();
    detail::check(av_write_trailer(s.muxer) >= 0, "the muxer did not finish");
    avio_flush(s.io);
    return output.bytes;
}

// An MP3 with an ID3v2 tag and a LAME tag, at 64 kbit/s a channel.
inline std::vector<uint8_t> mp3(const std::vector<float>& interleaved, int channels, int rate) {
    return encode(interleaved, channels, rate, "libmp3lame", "mp3", 64000 * channels);
}

// An M4A ("ipod" brand) of AAC-LC at 64 kbit/s a channel; moovFirst puts the index before the
// audio, as files prepared for streaming have it.
inline std::vector<uint8_t> m4a(const std::vector<float>& interleaved, int channels, int rate, bool moovFirst = false) {
    std::vector<std::pair<std::string, std::string>> options{{"movie_timescale", std::to_string(rate)}};
    if (moovFirst) options.emplace_back("movflags", "+faststart");
    return encode(interleaved, channels, rate, "aac", "ipod", 64000 * channels, options);
}

}  // namespace av_fixture
