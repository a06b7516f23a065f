#pragma once
// FFmpeg for the M4A decoder, loaded when the first M4A is opened rather than linked: its
// libraries bring some eighty others, which a linked program would load at every start. The
// headers give only the types. Only M4aDecoder.cpp and the tests include this header.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
}

#include <memory>
#include <string>

namespace platform::sound::detail {

// Every call the decoder makes, by library.
#define QV_LIBAVUTIL(X)                                                                            \
    X(av_log_set_level) X(av_max_alloc) X(av_strerror) X(av_malloc) X(av_free) X(av_freep)        \
    X(av_dict_set) X(av_dict_free) X(av_frame_alloc) X(av_frame_free) X(av_frame_unref)           \
    X(av_rescale_q)
#define QV_LIBAVCODEC(X)                                                                           \
    X(avcodec_find_decoder_by_name) X(avcodec_alloc_context3) X(avcodec_free_context)             \
    X(avcodec_parameters_to_context) X(avcodec_open2) X(avcodec_send_packet)                      \
    X(avcodec_receive_frame) X(avcodec_flush_buffers) X(av_packet_alloc) X(av_packet_free)        \
    X(av_packet_unref)
#define QV_LIBAVFORMAT(X)                                                                          \
    X(av_find_input_format) X(avformat_alloc_context) X(avformat_open_input)                      \
    X(avformat_close_input) X(avformat_seek_file) X(av_read_frame)                                \
    X(avformat_index_get_entries_count) X(avformat_index_get_entry) X(avio_alloc_context)         \
    X(avio_context_free)

struct Libav {
#define QV_LIBAV_MEMBER(name) decltype(&::name) name = nullptr;
    QV_LIBAVUTIL(QV_LIBAV_MEMBER)
    QV_LIBAVCODEC(QV_LIBAV_MEMBER)
    QV_LIBAVFORMAT(QV_LIBAV_MEMBER)
#undef QV_LIBAV_MEMBER
};

// The libraries' file names: by default those of the major versions the headers describe
// ("libavutil.so.57", ...).
struct LibavNames {
    std::string util;
    std::string codec;
    std::string format;
};
LibavNames defaultLibavNames();

// The process's FFmpeg, loaded on the first call and set up for the decoder (quiet, each
// allocation bounded). Null, with the reason in error, when a library or an entry point is
// missing; that answer is kept, so a missing library is looked for once. Any thread.
std::shared_ptr<const Libav> libav(std::string& error);

// Tests: the names the next call of libav loads (a missing one stands for an uninstalled
// library); the answer kept so far is dropped. Returns the names used until now.
LibavNames setLibavNames(const LibavNames& names);

}  // namespace platform::sound::detail
