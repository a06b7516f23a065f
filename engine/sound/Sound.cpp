// A sound sample and its plays.
#include "engine/sound/Sound.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/Platform.h"
#include "engine/files/ArchiveFile.h"
#include "engine/files/OpenFile.h"
#include "engine/sound/SoundManager.h"
#include "platform/sound/SoundSystem.h"

namespace QV {

Sound::Sound(float volume, float pan, float pitch) : defaultVolume(volume), defaultPan(pan), defaultPitch(pitch) {}

Sound::~Sound() {
    // The sample is freed only while the manager that loaded it is still live; otherwise it went
    // with that manager's kit and must not be touched.
    if (platform::sound::Sample* s = sampleOfLiveKit()) SoundManager::availableKit()->freeSample(s);
}

platform::sound::Sample* Sound::sampleOfLiveKit() const {
    if (!sample) return nullptr;
    SoundManager* manager = SoundManager::instance();
    // Serials start at 1 and each manager takes a new one, so a sample loaded under an earlier
    // manager, or never loaded (serial 0), never matches.
    if (!manager || manager->getSerial() != sampleSerial || !SoundManager::isSoundAvailable()) return nullptr;
    return sample;
}

bool Sound::load(const utf8string& path) {
    platform::sound::SoundSystem* kit = SoundManager::availableKit();
    // With sound off there is nothing to decode into; reporting success keeps the resource from
    // flagging an error.
    if (!kit) return true;
    std::shared_ptr<ArchiveFile> file = openFile(path);
    if (!file) return false;
    const uint8_t* data = file->loadAll();
    if (!data) return false;
    const int size = file->getSize();
    // The previous sample is freed before it is replaced, but only if it still belongs to the live
    // kit.
    if (platform::sound::Sample* old = sampleOfLiveKit()) kit->freeSample(old);
    // A negative size from the file is passed as 0.
    sample = kit->loadSample(data, static_cast<std::size_t>(std::max(size, 0)));
    // availableKit returned non-null, so a live manager exists here.
    sampleSerial = SoundManager::instance()->getSerial();
    if (!sample) log("Sound: \"" + path + "\" is not a sound this program plays (Ogg Vorbis, MP3 or M4A)\n");
    return sample != nullptr;
}

int32_t Sound::play(float volume, float pan, float pitch, bool loop) {
    platform::sound::Sample* s = sampleOfLiveKit();
    if (!s) return -1;
    SoundManager* manager = SoundManager::instance();
    platform::sound::SoundSystem& kit = manager->getKit();
    // Volume -1 takes the music volume as it is, without the default factor. Any other value is
    // multiplied by the default and clamped: a default of 0.8 times 0.5 gives 0.4.
    const float v = volume == -1.0f ? manager->getMusicVolume() : std::clamp(defaultVolume * volume, 0.0f, 1.0f);
    const float p = std::clamp(defaultPan * pan, -1.0f, 1.0f);
    const float f = defaultPitch * pitch;
    kit.setSampleLoop(s, loop);
    int32_t channel = -1;
    // Near-neutral settings (volume 1, pan 0, pitch 1, each within 0.001) play as they are,
    // without touching the channel.
    if (std::fabs(v - 1.0f) <= 0.001f && std::fabs(p) <= 0.001f && std::fabs(f - 1.0f) <= 0.001f) {
        channel = kit.play(s);
    } else {
        // Pitch scales the sample's own rate: 44,100 Hz at pitch 0.5 gives 22,050 Hz, then clamped
        // to the kit's frequency range.
        const double scaled = static_cast<double>(kit.sampleFrequency(s)) * static_cast<double>(f);
        int frequency = platform::sound::kMaxFrequency;  // also for a pitch that is not a number
        if (scaled <= double(platform::sound::kMinFrequency)) {
            frequency = platform::sound::kMinFrequency;
        } else if (scaled < double(platform::sound::kMaxFrequency)) {
            frequency = static_cast<int>(scaled);
        }
        // The channel is unpaused only after its volume, pan and frequency are set.
        channel = kit.play(s, true);
        if (channel >= 0) {
            kit.setVolume(channel, static_cast<int>(v * 255.0f) & 0xFF);
            // Pan -1..1 maps to bytes 0..255: -1 gives 0, 0 gives 127 and 1 gives 255. Volume 0.5
            // gives byte 127.
            kit.setPan(channel, static_cast<int>(p * 127.5f + 127.5f) & 0xFF);
            kit.setFrequency(channel, frequency);
            kit.setPaused(channel, false);
        }
    }
    // Every looping play is listed under the empty name, so the manager's stopAllLoops and
    // pauseAll reach it.
    if (loop && channel >= 0) manager->registerLoopChannel(channel, "");
    return channel;
}

int32_t Sound::playNamed(const utf8string& name, float volume, float pan, float pitch) {
    stopNamed(name);
    const int32_t channel = play(volume, pan, pitch, true);
    // The channel is recorded even when it is -1.
    namedChannels[name] = channel;
    return channel;
}

void Sound::stopNamed(const utf8string& name) {
    auto it = namedChannels.find(name);
    if (it == namedChannels.end()) return;
    // The name stays in namedChannels after it is stopped.
    if (platform::sound::SoundSystem* kit = SoundManager::availableKit()) kit->stop(it->second);
}

unsigned Sound::getDurationMs() const {
    platform::sound::Sample* s = sampleOfLiveKit();
    if (!s) return 0;
    const platform::sound::SoundSystem& kit = SoundManager::instance()->getKit();
    const int rate = kit.sampleFrequency(s);
    // A non-positive rate gives 0 instead of a division. The length is widened to 64 bits before
    // the multiply by 1000, since a ten-minute 44,100 Hz sample (26,460,000 frames) reaches
    // 26,460,000,000 before the division.
    if (rate <= 0) return 0;
    // By the sample's own rate: a 22,050 Hz sample lasts twice as long as its frame count at
    // the output rate would say.
    return static_cast<unsigned>(uint64_t(kit.sampleLength(s)) * 1000u / unsigned(rate));
}

int32_t Sound::getFrequency() const {
    platform::sound::Sample* s = sampleOfLiveKit();
    return s ? SoundManager::instance()->getKit().sampleFrequency(s) : 0;
}

// Reports whether a sample pointer is set, even one from a manager that is gone.
utf8string Sound::toString() const { return sample ? "Sound (loaded)" : "Sound"; }

}  // namespace QV
