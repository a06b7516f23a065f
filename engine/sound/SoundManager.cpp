// The sound manager: kit set-up, volumes, named loops and the music stream's fades and switches.
#include "engine/sound/SoundManager.h"

#include <boost/function.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "engine/core/Message.h"
#include "engine/core/Platform.h"
#include "engine/files/ArchiveFile.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/ResourceImage.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundStream.h"
#include "engine/window/GameWindow.h"
#include "platform/sound/SoundSystem.h"

namespace QV {
namespace {

// The window message types after which the manager re-checks whether the window is inactive.
constexpr int32_t kMessageDisplayChanged = 514;
constexpr int32_t kMessageMinimised = 517;
constexpr int32_t kMessageActivated = 518;

// The live manager, read through instance(); set by the newest constructor and cleared by its
// destructor.
SoundManager* gInstance = nullptr;
// Serials start at 1 and only grow, so 0 matches no manager. Samples, stream handles and Lua
// bindings keep the serial of the manager they belong to.
uint64_t gNextSerial = 1;

// Maps 0..1 to the kit's byte scale: 1.0 gives 255, 0.5 gives 127.
int volumeByte(float value) { return static_cast<int>(value * 255.0f) & 0xFF; }

// The kit's file callbacks over the stream's archive file. The handle is the SoundStream; the
// kit calls open on the main thread and the others on one thread at a time.
void* soundFileOpen(void* userData, const char*) {
    // userData is the SoundStream that switchTo passes to openStream. It is returned as the kit's
    // handle, so every other callback gets the same object; the name argument is ignored.
    auto* stream = static_cast<SoundStream*>(userData);
    if (!stream || !stream->getFile()) return nullptr;
    // Reopening keeps the old position; the decoder reads the headers from the start.
    stream->getFile()->open();
    stream->getFile()->seek(0, 0);
    return stream;
}

void soundFileClose(void* handle) {
    auto* stream = static_cast<SoundStream*>(handle);
    if (stream && stream->getFile()) stream->getFile()->close();
}

int soundFileRead(void* handle, void* buffer, int size) {
    auto* stream = static_cast<SoundStream*>(handle);
    if (!stream || !stream->getFile()) return 0;
    // Reads size single bytes and returns the count read.
    return stream->getFile()->read(buffer, 1, size);
}

// Origin 2 counts back from the end, as the archive files do; the result is the new position.
int soundFileSeek(void* handle, int position, int origin) {
    auto* stream = static_cast<SoundStream*>(handle);
    if (!stream || !stream->getFile()) return 0;
    return stream->getFile()->seek(position, origin);
}

int soundFileTell(void* handle) {
    auto* stream = static_cast<SoundStream*>(handle);
    if (!stream || !stream->getFile()) return 0;
    return stream->getFile()->getPosition();
}

// The manager a Lua function was bound by, while it is still the live one.
SoundManager* managerOfSerial(uint64_t serial) {
    SoundManager* manager = SoundManager::instance();
    // An old binding whose manager was replaced finds a different serial and does nothing.
    return manager && manager->getSerial() == serial ? manager : nullptr;
}

}  // namespace

SoundManager::SoundManager(LuaState* state, WindowAccessor windowAccessor)
    : iTask("SoundManager"), kit(std::make_unique<platform::sound::SoundSystem>()), window(std::move(windowAccessor)),
      serial(gNextSerial++) {
    gInstance = this;
    // available must be known before applyVolumes, which skips every kit call while it is false.
    available = initSoundSystem();
    // A manager without a window starts inactive, so all volumes stay at 0 until a window is
    // active.
    inactive = computeInactive();
    applyVolumes();
    bindLuaFunctions(state);
}

SoundManager::~SoundManager() {
    // The streams' kit handles die with the kit; the streams' serial keeps them from being used.
    currentStream.reset();
    nextStream.reset();
    // Another manager may already be live; the global is cleared only if it still points here.
    if (gInstance == this) gInstance = nullptr;
    available = false;
    // The kit goes last, after both streams are released.
    kit.reset();
}

SoundManager* SoundManager::instance() { return gInstance; }

bool SoundManager::isSoundAvailable() { return gInstance && gInstance->available; }

platform::sound::SoundSystem* SoundManager::availableKit() {
    return isSoundAvailable() ? gInstance->kit.get() : nullptr;
}

bool SoundManager::initSoundSystem() {
    // A kit older than that version leaves sound off, and every later kit call is skipped.
    if (platform::sound::SoundSystem::version() < 3.75) return false;
    // The callbacks are installed before start, so every stream opened later reads through the
    // archive files.
    kit->setFileCallbacks({soundFileOpen, soundFileClose, soundFileRead, soundFileSeek, soundFileTell});
    if (kit->driverCount() <= 0) {
        log("SoundManager: no audio driver; sound is off\n");
        return false;
    }
    if (!kit->start()) {
        log("SoundManager: the audio device did not open; sound is off\n");
        return false;
    }
    return true;
}

void SoundManager::bindLuaFunctions(LuaState* state) {
    if (!state) return;
    LuaVar engine = state->getEngineTable();
    if (!engine.isTable()) return;
    // The closures capture the serial, not this, so a call after this manager is destroyed reaches
    // no freed object.
    const uint64_t id = serial;
    bindFunction(state, engine, "loopSound", boost::function<void(utf8string)>([id](utf8string name) {
                     if (SoundManager* m = managerOfSerial(id)) m->loopSound(name);
                 }));
    bindFunction(state, engine, "stopAllLoops", boost::function<void()>([id] {
                     if (SoundManager* m = managerOfSerial(id)) m->stopAllLoops();
                 }));
    bindFunction(state, engine, "stopLoop", boost::function<void(utf8string)>([id](utf8string name) {
                     if (SoundManager* m = managerOfSerial(id)) m->stopLoop(name);
                 }));
    bindFunction(state, engine, "setStreamVolumeTimed", boost::function<void(float, double)>([id](float v, double ms) {
                     // Lua passes the time as a number; it is converted to whole milliseconds.
                     if (SoundManager* m = managerOfSerial(id)) m->setStreamVolumeTimed(v, luaNumberToInteger<int32_t>(ms));
                 }));
}

GameWindow* SoundManager::getWindow() const { return window ? window() : nullptr; }

bool SoundManager::computeInactive() const {
    GameWindow* w = getWindow();
    // No window counts as inactive.
    return !w || !w->isActive() || w->isMinimised();
}

// ---- volumes ----

void SoundManager::setSoundVolume(float value) {
    soundVolume = std::clamp(value, 0.0f, 1.0f);
    // While muted, inactive or without sound, the value is only stored; applyVolumes sends it
    // later.
    if (available && !muted && !inactive) kit->setEffectsVolume(volumeByte(soundVolume));
}

// Only stored. Streams pick it up at their next applyStreamVolume, which update makes every frame
// while a stream is current, and Sound::play reads it for volume -1.
void SoundManager::setMusicVolume(float value) { musicVolume = std::clamp(value, 0.0f, 1.0f); }

void SoundManager::applyStreamVolume(const boost::shared_ptr<SoundStream>& stream, float value) {
    if (!stream) return;
    // The stream's own volume is kept even when nothing can hear it, so unmuting restores it.
    stream->volume = std::clamp(value, 0.0f, 1.0f);
    // Base 0.8, stream 0.5 and music 1.0 give 0.4, sent as byte 102.
    const float channelVolume = (muted || inactive) ? 0.0f : stream->baseVolume * stream->volume * musicVolume;
    if (available && stream->getHandle()) kit->setVolumeAbsolute(stream->channel, volumeByte(channelVolume));
}

void SoundManager::applyVolumes() {
    // Muting or losing focus zeroes the kit volumes but not the stored ones, so the path below
    // restores the same levels.
    if (muted || inactive) {
        if (!available) return;
        kit->setEffectsVolume(0);
        for (const auto* s : {&currentStream, &nextStream}) {
            if (*s && (*s)->getHandle()) kit->setVolumeAbsolute((*s)->channel, 0);
        }
        return;
    }
    // setSoundVolume re-sends the effects volume now that it is audible again.
    setSoundVolume(soundVolume);
    applyStreamVolume(currentStream, currentStream ? currentStream->volume : 0.0f);
    applyStreamVolume(nextStream, nextStream ? nextStream->volume : 0.0f);
}

void SoundManager::setMuted(bool value) {
    muted = value;
    applyVolumes();
}

void SoundManager::onMessage(Message* message) {
    if (!message) return;
    const int32_t type = message->type;
    // Any other message is ignored.
    if (type != kMessageDisplayChanged && type != kMessageMinimised && type != kMessageActivated) return;
    const bool now = computeInactive();
    // Nothing is re-sent when the state did not change.
    if (now == inactive) return;
    inactive = now;
    applyVolumes();
}

// ---- named loops ----

void SoundManager::loopSound(const utf8string& name) {
    ResourceManager* resources = getApplicationResourceManager();
    // A missing resource manager is treated as a missing sound.
    boost::shared_ptr<Sound> sound = resources ? resources->getSound(name) : boost::shared_ptr<Sound>();
    if (!sound) {
        log("SoundManager: loopSound found no sound \"" + name + "\"\n");
        return;
    }
    // Plays at neutral factors. play also lists the channel under "", so it sits under both names.
    loops[name].insert(sound->play(1.0f, 0.0f, 1.0f, true));
}

void SoundManager::registerLoopChannel(int32_t channel, const utf8string& name) { loops[name].insert(channel); }

void SoundManager::stopLoop(const utf8string& name) {
    auto it = loops.find(name);
    if (it == loops.end()) return;
    // The set is moved out first, because erasing the entry would destroy it.
    const std::set<int32_t> stopped = std::move(it->second);
    loops.erase(it);
    if (available) {
        for (int32_t channel : stopped) kit->stop(channel);
    }
    // A named loop's channel is also listed under "" (every looping play): it leaves every name,
    // or each loop started and stopped under the other name would stay listed for good.
    for (auto other = loops.begin(); other != loops.end();) {
        for (int32_t channel : stopped) other->second.erase(channel);
        // Names left empty are dropped; erase returns the next element, so the loop stays valid.
        other = other->second.empty() ? loops.erase(other) : std::next(other);
    }
}

void SoundManager::stopAllLoops() {
    if (available) {
        for (const auto& [name, channels] : loops) {
            for (int32_t channel : channels) kit->stop(channel);
        }
    }
    // Names are forgotten even when sound is off.
    loops.clear();
}

// Only loop channels are paused; one-shot plays and streams are left alone.
void SoundManager::pauseAll(bool pausedNow) {
    if (!available) return;
    for (const auto& [name, channels] : loops) {
        for (int32_t channel : channels) kit->setPaused(channel, pausedNow);
    }
}

// ---- music ----

void SoundManager::fadeTo(const boost::shared_ptr<SoundStream>& stream, float from, float to, int32_t ms) {
    if (!stream) return;
    stream->volume = from;
    stream->targetVolume = to;
    // Volume change per millisecond: fading 1.0 to 0 over 500 ms gives 0.002, so a 16 ms frame
    // lowers it by 0.032. An ms of 0 or less fades within one millisecond.
    stream->fadeStep = std::fabs(to - from) / static_cast<float>(std::max(ms, 1));
}

void SoundManager::fadeStep(const boost::shared_ptr<SoundStream>& stream) {
    if (!stream) return;
    // While a switch waits on its delay, the incoming stream's volume stays put and the delay
    // counts down by the frame time instead.
    if (switchPending && stream == nextStream && switchDelay != 0) {
        switchDelay -= elapsed;
        if (switchDelay < 0) {
            // The incoming music starts from its beginning once its delay is over.
            if (available && stream->getHandle()) kit->setStreamTime(stream->getHandle(), 0);
            switchDelay = 0;
        }
    } else {
        // The step is clamped at the target, so update's equality test can see the fade end.
        const float step = static_cast<float>(elapsed) * stream->fadeStep;
        if (stream->volume < stream->targetVolume) {
            stream->volume = std::min(stream->volume + step, stream->targetVolume);
        } else if (stream->volume > stream->targetVolume) {
            stream->volume = std::max(stream->volume - step, stream->targetVolume);
        }
    }
    applyStreamVolume(stream, stream->volume);
}

void SoundManager::update(int32_t elapsedMs) {
    // elapsed is shared with fadeStep for this frame.
    elapsed = elapsedMs;
    // Focus is also polled each frame, not only on messages.
    const bool now = computeInactive();
    if (now != inactive) {
        inactive = now;
        applyVolumes();
    }
    if (currentStream) {
        fadeStep(currentStream);
        fadeStep(nextStream);
    }
    // Pending pauses and switches wait until the current stream's fade has reached its target.
    if (!currentStream || currentStream->volume != currentStream->targetVolume) return;
    if (pausing) {
        // pausing is cleared first because pauseMusic refuses to act while it is set.
        pausing = false;
        pauseMusic(0);
    }
    // A switch completes only when the incoming stream has also reached its target, which cannot
    // happen while its delay still runs.
    if (switchPending && nextStream && nextStream->volume == nextStream->targetVolume) {
        finishSwitch();
        switchPending = false;
    }
}

void SoundManager::playStream(int32_t fadeOutMs, float volume, int32_t fadeInMs,
                              const boost::shared_ptr<SoundStream>& stream, int32_t delayMs) {
    // With no current music the stream starts at once; the volume, fades and delay are not used.
    if (!currentStream) {
        startStream(stream);
        return;
    }
    // Same file as the current music: there is no switch, only a fade of the current stream to the
    // new volume, and startStream({}) runs switchTo on the current stream, reopening it if its
    // handle is closed.
    if (!switchPending && stream && stream->getFile() && currentStream->getFile() &&
        stream->getFile()->getFullPath() == currentStream->getFile()->getFullPath()) {
        fadeTo(currentStream, currentStream->volume, volume, fadeOutMs);
        startStream({});
        return;
    }
    // A switch still in progress is completed at once, so its incoming stream becomes current and
    // fades out in turn.
    if (switchPending) finishSwitch();
    switchPending = true;
    nextStream = stream;
    switchDelay = delayMs;
    fadeTo(currentStream, currentStream->volume, 0.0f, fadeOutMs);
    // The crossfade: the current stream goes from its level to 0 over fadeOutMs, the new one from
    // 0 to volume over fadeInMs, after delayMs.
    fadeTo(nextStream, 0.0f, volume, fadeInMs);
    // switchTo starts the new stream while the current one keeps playing.
    switchTo(currentStream, nextStream);
}

bool SoundManager::switchTo(const boost::shared_ptr<SoundStream>& previous, const boost::shared_ptr<SoundStream>& stream) {
    // Same stream: nothing changes and any pause state is kept.
    if (previous == stream) return true;
    // Starting music cancels any pause, finished or in progress.
    pausing = false;
    paused = false;
    if (!stream) return false;
    if (stream != currentStream) {
        if (switchPending && currentStream) {
            // During a switch currentStream keeps playing; only the incoming stream's own old
            // handle, if it has one, is closed, and it is reopened below.
            stopAndClose(stream);
        } else {
            stopAndClose(currentStream);
            // Otherwise the stream replaces the current one outright.
            currentStream = stream;
        }
    }
    if (!stream->getHandle()) {
        // A stream without a file can only report whether it already has a channel.
        if (!stream->getFile()) return stream->channel >= 0;
        if (!available) return false;
        const utf8string path = stream->getFile()->getFullPath();
        // The stream is the callbacks' user data, and the handle is tagged with this manager's
        // serial.
        stream->setHandle(kit->openStream(path.c_str(), stream.get(), true), serial);
        if (!stream->getHandle()) {
            log("SoundManager: the music \"" + path + "\" did not open\n");
            return false;
        }
    }
    // A position saved by pauseMusic is restored once; 0 means the start, so nothing is done.
    if (stream->resumeTime != 0) {
        kit->setStreamTime(stream->getHandle(), stream->resumeTime);
        stream->resumeTime = 0;
    }
    stream->channel = kit->playStream(stream->getHandle());
    applyStreamVolume(stream, stream->volume);
    return stream->channel >= 0;
}

bool SoundManager::startStream(const boost::shared_ptr<SoundStream>& stream) {
    if (!available) return false;
    // Asking for the current stream does not restart it.
    if (stream && stream == currentStream) return true;
    if (switchPending) {
        // A pending switch is abandoned: both its streams are stopped and closed.
        stopBothStreams();
        switchPending = false;
    }
    if (stream) return switchTo(currentStream, stream);
    // With no stream given, the current one is started again through switchTo.
    return switchTo({}, currentStream);
}

bool SoundManager::stopAndClose(const boost::shared_ptr<SoundStream>& stream) {
    if (!stream || !stream->getHandle() || !available) return false;
    // If either the stop or the close fails, the channel and handle are left as they were and
    // false is returned.
    if (!kit->stopStream(stream->getHandle()) || !kit->closeStream(stream->getHandle())) return false;
    stream->channel = -1;
    stream->setHandle(nullptr, 0);
    return true;
}

bool SoundManager::closeCurrentStream() { return stopAndClose(currentStream); }

void SoundManager::stopBothStreams() {
    stopAndClose(currentStream);
    stopAndClose(nextStream);
}

void SoundManager::finishSwitch() {
    if (currentStream == nextStream) return;
    stopAndClose(currentStream);
    // The incoming stream becomes current; nextStream is left holding the closed outgoing one.
    std::swap(currentStream, nextStream);
}

bool SoundManager::pauseMusic(int32_t fadeMs) {
    if (!available || !currentStream || paused || pausing) return false;
    // With a fade the pause is only scheduled. update calls pauseMusic(0) when the fade ends, and
    // false here means not paused yet.
    if (fadeMs != 0) {
        pausing = true;
        fadeTo(currentStream, currentStream->volume, 0.0f, fadeMs);
        if (switchPending) {
            fadeTo(nextStream, nextStream ? nextStream->volume : 0.0f, 0.0f, fadeMs);
            // A delayed incoming stream starts fading out at once instead of waiting.
            switchDelay = 0;
        }
        return false;
    }
    if (currentStream->getHandle()) {
        // Pausing mid-switch drops the outgoing stream and pauses the incoming one in its place.
        if (switchPending) {
            kit->stopStream(currentStream->getHandle());
            finishSwitch();
            switchPending = false;
        }
        if (currentStream->getHandle()) {
            const int time = kit->streamTime(currentStream->getHandle());
            // The position is kept for switchTo to resume from; a negative time is stored as 0.
            currentStream->resumeTime = std::max(time, 0);
            // Only a successful stop counts as paused; the handle stays open for the resume.
            if (kit->stopStream(currentStream->getHandle())) {
                currentStream->channel = -1;
                paused = true;
                pausing = false;
                return true;
            }
        }
    }
    pausing = false;
    return false;
}

void SoundManager::silenceStreams() {
    for (const auto* s : {&currentStream, &nextStream}) {
        if (!*s) continue;
        (*s)->targetVolume = 0.0f;
        applyStreamVolume(*s, 0.0f);
    }
}

void SoundManager::setStreamVolumeTimed(float volume, int32_t ms) {
    if (!currentStream) return;
    if (switchPending) {
        // During a switch the fade applies to the incoming stream but starts from the current
        // stream's volume.
        fadeTo(nextStream, currentStream->volume, volume, ms);
    } else {
        fadeTo(currentStream, currentStream->volume, volume, ms);
    }
}

}  // namespace QV
