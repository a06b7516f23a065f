/*
 * Decodes one Ogg Theora file read through an archive file. Bytes go in 4096-byte blocks into the
 * Ogg sync layer, pages come out and are fed into the one Theora stream, and packets from that
 * stream go into the libtheora decoder. open must run first: it scans the beginning-of-stream
 * pages, reads the three headers, and makes the decoder and the target image. step then decodes
 * packets up to the playback clock and converts the due frame into the image, while pause and
 * resume shift that clock. sync, page and stream are shared by open, readPages and step, and clear
 * resets them all for the next open.
 */
#include "engine/video/TheoraDecoder.h"

#include <algorithm>

#include "engine/core/Platform.h"
#include "engine/files/ArchiveFile.h"
#include "engine/render/Image.h"
#include "engine/render/ImageData.h"
#include "engine/render/ImageFrame.h"
#include "engine/video/YCbCrTables.h"

namespace QV {
namespace {

constexpr int kBlockSize = 4096;
// Bounds the packets one step may take, so a file that keeps yielding frames behind the clock
// cannot hold the main thread for long; the rest is decoded on the next step.
constexpr int kMaxPasses = 999;

}  // namespace

TheoraDecoder::TheoraDecoder() {
    ogg_sync_init(&sync);
    th_info_init(&info);
}

TheoraDecoder::~TheoraDecoder() {
    clear();
    ogg_sync_clear(&sync);
}

// Brings the decoder back to its unopened state. The decoder and stream are freed only when they
// exist, info is cleared and set up again, and the sync reset drops bytes buffered from a previous
// file.
void TheoraDecoder::clear() {
    if (context) th_decode_free(context);
    context = nullptr;
    if (streamInitialised) ogg_stream_clear(&stream);
    streamInitialised = false;
    th_info_clear(&info);
    th_info_init(&info);
    ogg_sync_reset(&sync);
    video = ended = paused = firstFrameShown = started = frameReady = false;
    startTime = pauseTime = 0;
    frameTime = 0.0;
    imageWidth = imageHeight = 0;
}

bool TheoraDecoder::readBlock() {
    if (!file) return false;
    char* buffer = ogg_sync_buffer(&sync, kBlockSize);
    if (!buffer) return false;
    const int got = file->read(buffer, 1, kBlockSize);
    if (got <= 0) return false;
    ogg_sync_wrote(&sync, got);
    return true;
}

// Pages read before a stream exists are consumed and dropped. True means some pages came out, not
// that any belonged to the Theora stream, so callers ask the stream for packets again.
bool TheoraDecoder::readPages() {
    for (;;) {
        bool pages = false;
        while (ogg_sync_pageout(&sync, &page) > 0) {
            pages = true;
            if (streamInitialised) ogg_stream_pagein(&stream, &page);
        }
        if (pages) return true;
        if (!readBlock()) return false;
    }
}

bool TheoraDecoder::open(std::shared_ptr<ArchiveFile> source, const ImageMaker& makeImage) {
    clear();
    file = std::move(source);
    if (!file) return false;

    th_comment comment;
    th_comment_init(&comment);
    th_setup_info* setup = nullptr;
    int headers = 0;

    // Beginning-of-stream pages: the first stream whose first packet is a Theora header is
    // the video; the others are dropped. The first other page ends the scan.
    bool scanning = true;
    while (scanning && readBlock()) {
        while (ogg_sync_pageout(&sync, &page) > 0) {
            // The first page that is not beginning-of-stream ends the scan. It goes into the video
            // stream since it may hold the next headers, and pages left in the sync layer are
            // taken by readPages later.
            if (!ogg_page_bos(&page)) {
                if (streamInitialised) ogg_stream_pagein(&stream, &page);
                scanning = false;
                break;
            }
            // Each beginning-of-stream page gets a stream of its own, so its first packet can be
            // tried as a Theora header.
            ogg_stream_state candidate;
            ogg_stream_init(&candidate, ogg_page_serialno(&page));
            ogg_stream_pagein(&candidate, &page);
            ogg_packet packet;
            if (!video && ogg_stream_packetout(&candidate, &packet) > 0 &&
                th_decode_headerin(&info, &comment, &setup, &packet) >= 0) {
                // The struct copy takes over the candidate's buffers, which is why the candidate
                // is cleared only when it is not kept.
                stream = candidate;
                streamInitialised = true;
                video = true;
                headers = 1;
            } else {
                ogg_stream_clear(&candidate);
            }
        }
    }

    // The other two headers.
    while (video && headers < 3) {
        ogg_packet packet;
        const int out = ogg_stream_packetout(&stream, &packet);
        // Negative means a gap in the stream and zero means more pages are needed.
        // th_decode_headerin gives zero for a video packet, so a data packet before the third
        // header also drops the video.
        if (out < 0) {
            video = false;
        } else if (out > 0) {
            if (th_decode_headerin(&info, &comment, &setup, &packet) <= 0) video = false;
            else ++headers;
        } else if (!readPages()) {
            video = false;
        }
    }

    if (video) {
        // The picture is widened to even edges: pic_x 3 and pic_width 10 give x = 2 and w = ((10 +
        // 3 + 1) & ~1) - 2 = 12, covering pixels 2 to 13.
        const int64_t x = info.pic_x & ~1u;
        const int64_t y = info.pic_y & ~1u;
        const int64_t w = ((int64_t(info.pic_width) + info.pic_x + 1) & ~int64_t(1)) - x;
        const int64_t h = ((int64_t(info.pic_height) + info.pic_y + 1) & ~int64_t(1)) - y;
        // The limit is checked against the coded frame size, not the picture size.
        if (maxPictureArea > 0 && int64_t(info.frame_width) * info.frame_height > maxPictureArea) {
            logf("TheoraDecoder: %s: a picture of %u x %u is refused\n", file->getPath().c_str(), info.frame_width,
                 info.frame_height);
            video = false;
        } else {
            context = th_decode_alloc(&info, setup);
            if (!context) video = false;
        }
        if (video) {
            int level = 0;
            // Post-processing level 0: frames come out without the decoder's extra filtering.
            th_decode_ctl(context, TH_DECCTL_SET_PPLEVEL, &level, sizeof(level));
            imageWidth = static_cast<int32_t>(w);
            imageHeight = static_cast<int32_t>(h);
            // The current image is kept only when its first frame's data already has the picture's
            // size. Without a maker the image becomes empty, and frames are then decoded but not
            // written.
            const boost::shared_ptr<ImageFrame> first = firstSharedElement(image);
            const bool fits = first && first->getImageData() && first->getImageData()->width == imageWidth &&
                              first->getImageData()->height == imageHeight;
            if (!fits) image = makeImage ? makeImage(imageWidth, imageHeight) : boost::shared_ptr<Image>();
        }
    }
    // A failed open leaves info empty, so getInfo does not show half-read headers.
    if (!video) {
        th_info_clear(&info);
        th_info_init(&info);
    }
    th_comment_clear(&comment);
    th_setup_free(setup);
    // True whenever a file was given, with or without video; hasVideo tells the two apart.
    return true;
}

double TheoraDecoder::playbackTime(uint64_t now) const {
    if (!started) return 0.0;
    // Paused time stays at the freeze point: start 1000 ms and pause at 3500 ms give 2.5 s however
    // late now is.
    if (paused) return pauseTime > startTime ? double(pauseTime - startTime) / 1000.0 : 0.0;
    return now > startTime ? double(now - startTime) / 1000.0 : 0.0;
}

void TheoraDecoder::pause(uint64_t now) {
    if (paused) return;
    paused = true;
    pauseTime = now;
}

void TheoraDecoder::resume(uint64_t now) {
    if (!paused) return;
    paused = false;
    // The start moves by the paused span, so time goes on from the freeze. For example, start
    // 1000, pause at 3000 and resume at 5000 give start 3000 and 2.0 s at 5000.
    if (started && now > pauseTime) startTime += now - pauseTime;
}

void TheoraDecoder::step(uint64_t now) {
    // The clock starts on the first step, not at open.
    if (!started) {
        started = true;
        startTime = now;
    }
    const double t = playbackTime(now);
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        if (!video || frameReady) break;
        ogg_packet packet;
        if (ogg_stream_packetout(&stream, &packet) > 0) {
            // Passing the packet's granule position keeps the decoder's frame count in line with
            // the stream.
            if (packet.granulepos >= 0) {
                ogg_int64_t position = packet.granulepos;
                th_decode_ctl(context, TH_DECCTL_SET_GRANPOS, &position, sizeof(position));
            }
            ogg_int64_t granule = 0;
            // A packet the decoder refuses is skipped.
            if (th_decode_packetin(context, &packet, &granule) >= 0) {
                frameTime = th_granule_time(context, granule);
                // Frames before the clock are decoded and overwritten by the next one, which drops
                // them. The first frame at or past the clock stops the loop.
                if (frameTime >= t) frameReady = true;
            }
            continue;
        }
        if (readPages()) continue;
        // No packet and the file is dry: nothing more will come.
        ended = true;
        break;
    }
    // The first frame is shown at once even when it is ahead. A later ready frame waits, and
    // frameReady stays set so the next steps only recheck the time.
    if (frameReady && (!firstFrameShown || frameTime <= t)) {
        convertFrame();
        frameReady = false;
        firstFrameShown = true;
    }
}

// Converts the decoder's last frame into the image's first frame. Nothing happens without an image
// or when it cannot be locked for writing, and framesShown counts only successful conversions.
void TheoraDecoder::convertFrame() {
    th_ycbcr_buffer planes;
    if (th_decode_ycbcr_out(context, planes) != 0) return;
    const boost::shared_ptr<ImageFrame> first = firstSharedElement(image);
    const boost::shared_ptr<ImageData> data = first ? first->getImageData() : boost::shared_ptr<ImageData>();
    if (!data || !data->lock(Lockable::kWrite | Lockable::kDiscard)) return;
    uint8_t* bits = data->getBits();
    // The size is capped by the image's data; convertYCbCr itself rounds pic_x and pic_y down to
    // even.
    if (bits && convertYCbCr(planes, info.pixel_fmt, int32_t(info.pic_x), int32_t(info.pic_y),
                             std::min(imageWidth, data->width), std::min(imageHeight, data->height), bits, data->pitch))
        ++framesShown;
    data->unlock();
}

}  // namespace QV
