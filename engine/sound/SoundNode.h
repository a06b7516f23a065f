#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/scene/GameNode.h"

namespace QV {
class LuaState;
class Sound;

// A scene node that plays one sound with its own volume, pan and pitch. It counts its users so
// that repeated plays while it sounds do not pile up channels, refuses restarts that come too
// soon after a start, stops a one-shot once it has run out, and can pan by its parent's screen x.
// Owned through SmartPtr like every node; holds its sound. Main thread only. Does nothing while
// there is no sound (no manager, or no audio driver).
class SoundNode : public GameNode {
public:
    static constexpr int32_t kDefaultMinStartIntervalMs = 200;

    SoundNode();
    explicit SoundNode(boost::shared_ptr<Sound> sound);
    // Stops its channel.
    ~SoundNode() override;

    // GameNode
    // Counts the one-shot's time down (stopping it at the end) and pans by the parent's screen x.
    void tick(int32_t elapsedMs) override;
    // LuaObject: the node's keys, then "sound" (a sound resource name), "section", "looped",
    // "volume", "panning", "pitch", "screenPosPanning", "panMinX", "panMaxX", "panMinValue",
    // "panMaxValue", "forcedRestart", "forcedStop", "maxUsers", "minStartInterval".
    void setup(const LuaVar& desc) override;

    // Starts the sound unless it already sounds for maxUsers users (then only counts the user),
    // or a one-shot started less than minStartInterval ago. The channel handle, -1 for none.
    int32_t playWith(float volume, float pan, float pitch, bool looped, bool force);
    int32_t play(bool looped);
    // Counts a user off; the last one (or force, or forcedStop) stops the sound. Whether the
    // kit stopped a channel.
    bool stop(bool force);
    bool setPaused(bool value);
    // Clamped to [0, 1] and applied to the channel at once.
    void setVolume(float value);
    // Clamped between panMinValue and panMaxValue (in either order); channel pan
    // (pan * defaultPan * 127 + 128).
    void setPan(float value);
    // Clamped to [0.0001, 7056]; the channel's frequency follows.
    void setPitch(float value);

    const boost::shared_ptr<Sound>& getSound() const { return sound; }
    void setSound(boost::shared_ptr<Sound> value) { sound = std::move(value); }
    int32_t getChannel() const { return channel; }
    int32_t getUsers() const { return users; }
    int32_t getRemainingMs() const { return remainingMs; }
    bool isLooped() const { return looped; }
    bool isPaused() const { return paused; }
    float getVolume() const { return volume; }
    float getPan() const { return pan; }
    float getPitch() const { return pitch; }

    bool screenPosPanning = false;
    int32_t panMinX = -1;  // read from descriptions, not used
    int32_t panMaxX = -1;
    float panMinValue = -1.0f;
    float panMaxValue = 1.0f;
    bool forcedRestart = false;
    bool forcedStop = false;
    int32_t maxUsers = 1;
    int32_t minStartInterval = kDefaultMinStartIntervalMs;

    // The Lua class "SoundNode" (base "GameNode") with "play" and "stop", in SoundNodeLua.cpp.
    static void registerLuaClass(LuaState* state);

private:
    unsigned soundDurationMs() const;
    void applyPan();

    boost::shared_ptr<Sound> sound;
    int32_t channel = -1;
    bool looped = false;
    bool paused = false;
    int32_t users = 0;
    float volume = 1.0f;
    float pan = 0.0f;
    float pitch = 1.0f;
    int32_t remainingMs = 0;
};

}  // namespace QV
