#pragma once
#include <boost/shared_ptr.hpp>

#include "engine/core/MessageSender.h"
#include "engine/core/utf8string.h"
#include "engine/scene/Sprite.h"

namespace QV {
class LuaState;
class SoundStream;

// A sprite that plays a video: the file's name, the playback options and the Lua interface
// (class "Video", base "Sprite"); decoding is the subclasses'. Its sound is not the file's but a
// separate music stream (the custom stream) played by the sound manager. Sends its own messages
// (kEndReached at the end of the stream). Owned through SmartPtr like every node. Main thread
// only.
class Video : public Sprite, public MessageSender {
public:
    // Sent through the video's own sender at each end of its stream; the payload is a
    // TemplateMessageData<void*> holding the video.
    static constexpr int32_t kEndReached = 1793;

    Video();
    ~Video() override;

    // Stores the name; true when it is not empty.
    virtual bool open(const utf8string& name);
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    virtual bool isPaused() const = 0;
    virtual void setVolume(float value) { volume = value; }
    virtual void setLooped(bool value) { looped = value; }
    virtual void setHoldLastFrame(bool value) { holdLastFrame = value; }

    const utf8string& getFileName() const { return fileName; }
    float getVolume() const { return volume; }
    bool isLooped() const { return looped; }
    bool getHoldLastFrame() const { return holdLastFrame; }
    const boost::shared_ptr<SoundStream>& getCustomStream() const { return customStream; }
    void setCustomStream(const boost::shared_ptr<SoundStream>& stream) { customStream = stream; }
    // The stream resource of that name from the application's resource manager, loaded when
    // needed; an unknown name leaves no custom stream (logged).
    void setCustomStreamByName(const utf8string& name);

    static void registerLuaClass(LuaState* state);

protected:
    utf8string fileName;
    float volume = 1.0f;
    bool looped = false;
    bool holdLastFrame = true;
    boost::shared_ptr<SoundStream> customStream;
};

}  // namespace QV
