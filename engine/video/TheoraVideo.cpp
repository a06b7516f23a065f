/*
 * Plays a Theora file as a sprite. createDecoder builds a TheoraDecoder over the file, and each
 * tick steps it by the video clock and puts its image on the sprite. At the end of the stream the
 * script callback and the message run, then the video loops, holds or stops. Having a decoder is
 * what playing or paused means, and stop drops it. keptImage carries the picture's image from one
 * decoder to the next.
 */
#include "engine/video/TheoraVideo.h"

#include "engine/core/Message.h"
#include "engine/core/Platform.h"
#include "engine/core/SmartPtr.h"
#include "engine/files/ArchiveFile.h"
#include "engine/files/OpenFile.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/sound/SoundManager.h"
#include "engine/video/TheoraDecoder.h"
#include "engine/video/VideoClock.h"

namespace QV {

TheoraVideo::TheoraVideo(const utf8string& name) {
    setLuaClass("TheoraVideo");
    fileName = name;
    if (!name.empty()) createDecoder();
    keptImage = getImage();
}

TheoraVideo::~TheoraVideo() {
    if (customStream) closeCustomStream();
}

void TheoraVideo::setup(const LuaVar& desc) {
    Sprite::setup(desc);
    const LuaVar file = desc.getField("file");
    if (file.isString()) open(file.toString());
}

bool TheoraVideo::createDecoder() {
    // Every call replaces the decoder, so a loop starts the file again with a fresh clock; the
    // kept image is offered for reuse when its size matches.
    decoder = std::make_shared<TheoraDecoder>();
    decoder->image = keptImage;
    const TheoraDecoder::ImageMaker makeImage = [](int32_t w, int32_t h) {
        Renderer* renderer = getApplicationRenderer();
        return renderer ? renderer->createImage("TheoraVideo1", 3, w, h, 1, 1, false, true) : boost::shared_ptr<Image>();
    };
    std::shared_ptr<ArchiveFile> file = fileName.empty() ? nullptr : openFile(fileName);
    if (!file) logf("TheoraVideo: cannot open \"%s\"\n", fileName.c_str());
    // Only a missing file makes open fail, and the sprite's image is then left as it was.
    if (!decoder->open(std::move(file), makeImage)) return false;
    if (!decoder->hasVideo()) logf("TheoraVideo: \"%s\" holds no playable Theora stream\n", fileName.c_str());
    setImage(decoder->image);
    keptImage = getImage();
    return true;
}

void TheoraVideo::decodeStep() {
    if (decoder) decoder->step(videoClockNow());
}

void TheoraVideo::tick(int32_t /*elapsedMs*/) {
    if (!decoder) return;
    decoder->audioVolume = volume;
    decodeStep();
    // A paused decoder is skipped here, so a video holding its last frame reports its end once. A
    // file without video counts as ended.
    if (!decoder->isPaused() && decoder->hasEnded()) {
        // The script may release the node: it lives until this tick is done.
        SmartPtr<GameNode> keep(this);
        const LuaVar onEnd = table.isTable() ? table.getField("onEndReached") : LuaVar();
        // The callback runs unless it is nil or false, with the table as its argument.
        if (!onEnd.isNil() && !(onEnd.isBoolean() && !onEnd.toBool())) onEnd.call(table);
        Message message(kEndReached, new TemplateMessageData<void*>(static_cast<Video*>(this)));
        send(&message, 2);
        if (looped) {
            // One step right away shows the new pass's first frame within this tick.
            createDecoder();
            decodeStep();
        } else if (holdLastFrame) {
            pause();
        } else {
            stop();
        }
        return;
    }
    setImage(decoder->image);
}

bool TheoraVideo::open(const utf8string& name) {
    const bool named = Video::open(name);
    // With a decoder already there, the new name is only stored.
    if (named && !decoder) createDecoder();
    return named;
}

void TheoraVideo::play() {
    if (!decoder) createDecoder();
    setSuspended(false);
    decodeStep();
    if (decoder && decoder->isPaused()) decoder->resume(videoClockNow());
    SoundManager* sound = SoundManager::instance();
    if (customStream && sound) {
        if (!sound->isPaused() && !sound->isPausing()) sound->startStream(customStream);
        else sound->startStream({});
    }
}

void TheoraVideo::pause() {
    if (decoder) {
        decoder->pause(videoClockNow());
        setSuspended(true);
    }
    SoundManager* sound = SoundManager::instance();
    if (customStream && sound) sound->pauseMusic(0);
}

void TheoraVideo::stop() {
    decoder.reset();
    // After this, isPlaying and isPaused are both false and tick does nothing.
    setImage({});
    if (customStream) closeCustomStream();
}

void TheoraVideo::closeCustomStream() {
    SoundManager* sound = SoundManager::instance();
    if (sound) sound->closeCurrentStream();
}

bool TheoraVideo::isPlaying() const { return decoder && !decoder->isPaused(); }

bool TheoraVideo::isPaused() const { return decoder && decoder->isPaused(); }

}  // namespace QV
