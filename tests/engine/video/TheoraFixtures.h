// Ogg Theora files made with libtheoraenc for the video tests, the fuzz seeds and the
// benchmark: frames of solid colours or gradients at any picture size, offset and pixel format,
// optionally behind a stream that is not Theora.
#pragma once
#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace theora_fixture {

struct Rgb {
    int r, g, b;
};

struct YCbCr {
    int y, cb, cr;
};

// BT.601 video range.
inline YCbCr toYCbCr(Rgb c) {
    const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
    auto round = [](double v) { return std::clamp(int(v + 0.5), 0, 255); };
    return {round(16 + 65.481 * r + 128.553 * g + 24.966 * b), round(128 - 37.797 * r - 74.203 * g + 112.0 * b),
            round(128 + 112.0 * r - 93.786 * g - 18.214 * b)};
}

struct Options {
    int width = 32;   // the picture
    int height = 32;
    int picX = 0;
    int picY = 0;
    th_pixel_fmt format = TH_PF_420;
    int fps = 10;
    int quality = 63;
    // A beginning-of-stream page of another (not Theora) stream comes first.
    bool otherStreamFirst = false;
};

// The colour of a frame at a picture pixel.
using Painter = std::function<YCbCr(int frame, int x, int y)>;

inline void appendPage(std::vector<uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

inline std::vector<uint8_t> encode(const Options& o, int frames, const Painter& paint) {
    std::vector<uint8_t> out;
    th_info info;
    th_info_init(&info);
    info.frame_width = unsigned(o.picX + o.width + 15) & ~15u;
    info.frame_height = unsigned(o.picY + o.height + 15) & ~15u;
    info.pic_width = unsigned(o.width);
    info.pic_height = unsigned(o.height);
    info.pic_x = unsigned(o.picX);
    info.pic_y = unsigned(o.picY);
    info.fps_numerator = unsigned(o.fps);
    info.fps_denominator = 1;
    info.aspect_numerator = info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = o.format;
    info.quality = o.quality;
    info.keyframe_granule_shift = 6;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    if (!encoder) {
        th_info_clear(&info);
        return out;
    }

    ogg_stream_state other;
    if (o.otherStreamFirst) {
        ogg_stream_init(&other, 77);
        unsigned char bytes[] = "\x01notvideo-header";
        ogg_packet p{};
        p.packet = bytes;
        p.bytes = long(sizeof(bytes) - 1);
        p.b_o_s = 1;
        ogg_stream_packetin(&other, &p);
        ogg_page page;
        while (ogg_stream_flush(&other, &page)) appendPage(out, page);
    }

    ogg_stream_state stream;
    ogg_stream_init(&stream, 1234);
    th_comment comment;
    th_comment_init(&comment);
    ogg_packet packet;
    ogg_page page;
    bool first = true;
    while (th_encode_flushheader(encoder, &comment, &packet) > 0) {
        ogg_stream_packetin(&stream, &packet);
        // The first header sits alone on the beginning-of-stream page.
        if (first) {
            while (ogg_stream_flush(&stream, &page)) appendPage(out, page);
            first = false;
        }
    }
    while (ogg_stream_flush(&stream, &page)) appendPage(out, page);
    if (o.otherStreamFirst) {
        // The other stream ends: one more page of its own after the headers.
        unsigned char bytes[] = "tail";
        ogg_packet p{};
        p.packet = bytes;
        p.bytes = 4;
        p.e_o_s = 1;
        p.packetno = 1;
        ogg_stream_packetin(&other, &p);
        while (ogg_stream_flush(&other, &page)) appendPage(out, page);
        ogg_stream_clear(&other);
    }

    const int xShift = o.format == TH_PF_444 ? 0 : 1;
    const int yShift = o.format == TH_PF_420 ? 1 : 0;
    const int fw = int(info.frame_width), fh = int(info.frame_height);
    std::vector<unsigned char> planes[3] = {std::vector<unsigned char>(size_t(fw) * fh),
                                            std::vector<unsigned char>(size_t(fw >> xShift) * (fh >> yShift)),
                                            std::vector<unsigned char>(size_t(fw >> xShift) * (fh >> yShift))};
    for (int f = 0; f < frames; ++f) {
        // Outside the picture the planes repeat its nearest edge pixel.
        for (int y = 0; y < fh; ++y) {
            for (int x = 0; x < fw; ++x) {
                const int px = std::clamp(x - o.picX, 0, o.width - 1), py = std::clamp(y - o.picY, 0, o.height - 1);
                const YCbCr c = paint(f, px, py);
                planes[0][size_t(y) * fw + x] = (unsigned char)c.y;
                if ((x & ((1 << xShift) - 1)) == 0 && (y & ((1 << yShift) - 1)) == 0) {
                    const size_t at = size_t(y >> yShift) * (fw >> xShift) + (x >> xShift);
                    planes[1][at] = (unsigned char)c.cb;
                    planes[2][at] = (unsigned char)c.cr;
                }
            }
        }
        th_ycbcr_buffer buffer;
        for (int i = 0; i < 3; ++i) {
            buffer[i].width = i == 0 ? fw : fw >> xShift;
            buffer[i].height = i == 0 ? fh : fh >> yShift;
            buffer[i].stride = buffer[i].width;
            buffer[i].data = planes[i].data();
        }
        th_encode_ycbcr_in(encoder, buffer);
        while (th_encode_packetout(encoder, f == frames - 1, &packet) > 0) {
            ogg_stream_packetin(&stream, &packet);
            while (ogg_stream_pageout(&stream, &page)) appendPage(out, page);
        }
    }
    while (ogg_stream_flush(&stream, &page)) appendPage(out, page);
    ogg_stream_clear(&stream);
    th_comment_clear(&comment);
    th_encode_free(encoder);
    th_info_clear(&info);
    return out;
}

// Each frame one solid colour, in turn.
inline std::vector<uint8_t> solidFrames(const Options& o, const std::vector<Rgb>& colours) {
    return encode(o, int(colours.size()), [&](int f, int, int) { return toYCbCr(colours[size_t(f)]); });
}

// A horizontal grey ramp over the picture, every frame.
inline std::vector<uint8_t> gradient(const Options& o, int frames) {
    return encode(o, frames, [&](int, int x, int) { return YCbCr{16 + x * 219 / std::max(1, o.width - 1), 128, 128}; });
}

// n frames of distinct greys, frame i at luma 20 + i * step (wrapping below 236).
inline int greyOf(int frame) { return 20 + (frame * 12) % 210; }
inline std::vector<uint8_t> numberedFrames(const Options& o, int frames) {
    return encode(o, frames, [](int f, int, int) { return YCbCr{greyOf(f), 128, 128}; });
}

}  // namespace theora_fixture
