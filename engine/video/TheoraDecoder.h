#pragma once
#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <functional>
#include <memory>

namespace QV {
class ArchiveFile;
class Image;

// One opened Ogg Theora file: the Ogg layers, the Theora stream found among the file's streams,
// its decoder, the playback clock and the image the shown frames are written into. A file's
// other streams (its sound track included) are skipped. Works without a window: the image comes
// from whoever opens the file, and no image means frames are decoded but not written. Owned by
// a shared pointer. Main thread only.
class TheoraDecoder {
public:
    // The image for a picture of w x h; empty when none can be made.
    using ImageMaker = std::function<boost::shared_ptr<Image>(int32_t w, int32_t h)>;

    TheoraDecoder();
    ~TheoraDecoder();
    TheoraDecoder(const TheoraDecoder&) = delete;
    TheoraDecoder& operator=(const TheoraDecoder&) = delete;

    // Reads the headers of the file (none: a decoder without video). The current image is kept
    // when its first frame has the picture's size, else makeImage is asked. False without file.
    bool open(std::shared_ptr<ArchiveFile> file, const ImageMaker& makeImage);
    // Decodes up to the clock (now, ms): late frames are decoded and dropped, the first frame is
    // shown at once, a frame ahead of the clock waits. Decides the end when the file runs dry.
    void step(uint64_t now);
    // Playback time in seconds at now.
    double playbackTime(uint64_t now) const;
    // Freezes the clock at now; resume moves the start by the time paused.
    void pause(uint64_t now);
    void resume(uint64_t now);

    bool hasVideo() const { return video; }
    bool hasEnded() const { return !video || ended; }
    bool isPaused() const { return paused; }
    bool isFirstFrameShown() const { return firstFrameShown; }
    bool isFrameReady() const { return frameReady; }
    double getFrameTime() const { return frameTime; }
    // How many frames were written into the image.
    int64_t getFramesShown() const { return framesShown; }
    const th_info& getInfo() const { return info; }
    // The picture as shown: the picture size widened so that its offset can start on even pixels.
    int32_t getImageWidth() const { return imageWidth; }
    int32_t getImageHeight() const { return imageHeight; }

    boost::shared_ptr<Image> image;
    float audioVolume = 1.0f;  // kept for the sound a video may carry; nothing plays it
    // Pictures with more pixels than this are refused (0: no limit); a fuzzer sets it.
    int64_t maxPictureArea = 0;

private:
    void clear();
    // Reads one block into the sync layer; false when the file gave nothing.
    bool readBlock();
    // Reads blocks until pages come out, each into the Theora stream; false when none came.
    bool readPages();
    void convertFrame();

    std::shared_ptr<ArchiveFile> file;
    ogg_sync_state sync{};
    ogg_page page{};
    ogg_stream_state stream{};
    bool streamInitialised = false;
    th_info info{};
    th_dec_ctx* context = nullptr;
    bool video = false;
    bool ended = false;
    bool paused = false;
    bool firstFrameShown = false;
    bool started = false;       // the clock runs from the first step
    uint64_t startTime = 0;     // ms
    uint64_t pauseTime = 0;     // ms
    bool frameReady = false;
    double frameTime = 0.0;     // s
    int64_t framesShown = 0;
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
};

}  // namespace QV
