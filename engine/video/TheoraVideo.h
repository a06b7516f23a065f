#pragma once
#include <boost/shared_ptr.hpp>

#include <memory>

#include "engine/video/Video.h"

namespace QV {
class Image;
class TheoraDecoder;

// A video of an Ogg Theora file read through the archives (class "TheoraVideo", base "Video";
// description key "file"). Its tick decodes in step with the video clock and, at the end of the
// stream, calls the table's "onEndReached", sends kEndReached, then loops, holds the last frame
// (paused) or stops. The picture goes into an image made through the application's renderer and
// kept for the next decoder of the same size. Main thread only.
class TheoraVideo : public Video {
public:
    // With a name the file is opened at once.
    explicit TheoraVideo(const utf8string& name = utf8string());
    // Stops and closes the custom stream when there is one.
    ~TheoraVideo() override;

    // The sprite's keys, then "file" (a string: open).
    void setup(const LuaVar& desc) override;
    void tick(int32_t elapsedMs) override;

    // Stores the name; opens it when there is no decoder yet (another file needs stop first).
    bool open(const utf8string& name) override;
    // Opens the file when needed, resumes the node and the clock, decodes; starts the custom
    // stream, or resumes it when the music is paused.
    void play() override;
    // Freezes the clock and suspends the node; the custom stream's music pauses at once.
    void pause() override;
    // Drops the decoder and the picture; the custom stream is stopped and closed.
    void stop() override;
    bool isPlaying() const override;
    bool isPaused() const override;
    void setVolume(float value) override { volume = value; }

    // A new decoder over the file from its start; false when the file could not be opened (the
    // decoder then has no video and counts as ended).
    bool createDecoder();
    // One decode step at the video clock's time.
    void decodeStep();
    const std::shared_ptr<TheoraDecoder>& getDecoder() const { return decoder; }

    static void registerLuaClass(LuaState* state);

private:
    void closeCustomStream();

    std::shared_ptr<TheoraDecoder> decoder;
    boost::shared_ptr<Image> keptImage;
};

}  // namespace QV
