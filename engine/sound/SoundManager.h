#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <unordered_map>

#include "engine/core/Task.h"
#include "engine/core/iMessageListener.h"
#include "engine/core/utf8string.h"

namespace platform::sound {
class SoundSystem;
}

namespace QV {
class GameWindow;
class LuaState;
class SoundStream;

// The application's sound: sets the sound kit up, owns the effect and music volumes, silences
// everything while the window is inactive or minimised, keeps the named looping sounds, and
// plays, cross-fades, pauses and resumes the music stream. One at a time: the latest made is
// the instance sounds and nodes play through. Owned by the application (shared pointer); a task
// ("SoundManager") and a message listener. Main thread only; the kit mixes and streams on its
// own threads.
class SoundManager : public iTask, public iMessageListener {
public:
    // Whether the window is gone, inactive or minimised asks this; empty or null: no window,
    // which counts as inactive.
    using WindowAccessor = std::function<GameWindow*()>;

    // Sets the kit up (soundAvailable holds the result), applies the volumes and binds
    // "loopSound", "stopAllLoops", "stopLoop" and "setStreamVolumeTimed" into the state's table
    // "QV" (state may be null). The functions do nothing once this manager is gone.
    explicit SoundManager(LuaState* state, WindowAccessor window = {});
    ~SoundManager() override;
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // The live manager, null when there is none.
    static SoundManager* instance();
    // Whether the live manager's kit started; false without one. While false nothing reaches the
    // kit and every sound operation silently does nothing.
    static bool isSoundAvailable();
    // The live manager's kit while sound is available, else null. Borrowed for the call.
    static platform::sound::SoundSystem* availableKit();
    // Changes with every manager, so that samples and streams of an earlier kit are never handed
    // to a later one.
    uint64_t getSerial() const { return serial; }
    platform::sound::SoundSystem& getKit() const { return *kit; }

    // iTask: each frame; elapsedMs in milliseconds.
    void update(int32_t elapsedMs) override;
    // iMessageListener: 514, 517 and 518 recompute the inactive state.
    void onMessage(Message* message) override;

    virtual float getSoundVolume() const { return soundVolume; }
    virtual float getMusicVolume() const { return musicVolume; }
    // Clamped to [0, 1]. Sound: the kit's effects volume at once; music: at the next update.
    void setSoundVolume(float value);
    void setMusicVolume(float value);
    void setMuted(bool value);
    bool isMuted() const { return muted; }
    bool isInactive() const { return inactive; }
    void setWindowAccessor(WindowAccessor accessor) { window = std::move(accessor); }
    // The window the accessor gives; null without one.
    GameWindow* getWindow() const;

    // Named loops: channel handles of the kit, so a stopped or ended sound's handle is refused by
    // the kit instead of reaching a later sound on the same channel.
    void loopSound(const utf8string& name);
    void stopLoop(const utf8string& name);
    void stopAllLoops();
    void pauseAll(bool paused);
    void registerLoopChannel(int32_t channel, const utf8string& name);
    const std::unordered_map<utf8string, std::set<int32_t>>& getLoops() const { return loops; }

    // Music. Times in milliseconds, volumes in [0, 1].
    void playStream(int32_t fadeOutMs, float volume, int32_t fadeInMs, const boost::shared_ptr<SoundStream>& stream,
                    int32_t delayMs);
    // An empty pointer resumes the current stream.
    bool startStream(const boost::shared_ptr<SoundStream>& stream);
    bool pauseMusic(int32_t fadeMs);
    void setStreamVolumeTimed(float volume, int32_t ms);
    // Both music streams (current and next) at volume 0 at once, any fade of theirs ending there.
    void silenceStreams();
    bool closeCurrentStream();
    bool switchTo(const boost::shared_ptr<SoundStream>& previous, const boost::shared_ptr<SoundStream>& stream);
    bool stopAndClose(const boost::shared_ptr<SoundStream>& stream);
    void finishSwitch();
    void stopBothStreams();
    void fadeTo(const boost::shared_ptr<SoundStream>& stream, float from, float to, int32_t ms);
    void fadeStep(const boost::shared_ptr<SoundStream>& stream);
    void applyStreamVolume(const boost::shared_ptr<SoundStream>& stream, float value);
    void applyVolumes();
    bool initSoundSystem();

    const boost::shared_ptr<SoundStream>& getCurrentStream() const { return currentStream; }
    const boost::shared_ptr<SoundStream>& getNextStream() const { return nextStream; }
    bool isSwitchPending() const { return switchPending; }
    int32_t getSwitchDelay() const { return switchDelay; }
    bool isPausing() const { return pausing; }
    bool isPaused() const { return paused; }

private:
    bool computeInactive() const;
    void bindLuaFunctions(LuaState* state);

    std::unique_ptr<platform::sound::SoundSystem> kit;
    WindowAccessor window;
    uint64_t serial = 0;
    bool available = false;
    bool muted = false;
    bool inactive = false;
    float soundVolume = 1.0f;
    float musicVolume = 1.0f;
    boost::shared_ptr<SoundStream> currentStream;
    boost::shared_ptr<SoundStream> nextStream;  // incoming during a switch, then the outgoing one
    bool switchPending = false;
    int32_t switchDelay = 0;
    bool pausing = false;
    bool paused = false;
    int32_t elapsed = 0;  // this frame's time, for fadeStep
    std::unordered_map<utf8string, std::set<int32_t>> loops;  // "" collects every looping play
};

}  // namespace QV
