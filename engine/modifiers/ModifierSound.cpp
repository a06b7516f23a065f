// The sound modifier: one play, the wait for its end, and the stop of a loop it waits for.
#include "engine/modifiers/ModifierSound.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <limits>

#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/SoundNode.h"
#include "platform/sound/SoundSystem.h"

namespace QV {
namespace {

int32_t durationAsTime(unsigned ms) {
    return static_cast<int32_t>(std::min<unsigned>(ms, std::numeric_limits<int32_t>::max()));
}

boost::shared_ptr<Sound> soundNamed(const utf8string& name) {
    ResourceManager* resources = getApplicationResourceManager();
    return resources ? resources->getSound(name) : boost::shared_ptr<Sound>();
}

}  // namespace

ModifierSound::ModifierSound(const boost::shared_ptr<Sound>& sound, float volume, float pan, float pitch,
                             uint32_t options)
    : sound(sound), volume(volume), pitch(pitch), pan(pan) {
    this->options = options;
}

ModifierSound::ModifierSound(const utf8string& name, float volume, float pan, float pitch, uint32_t options)
    : ModifierSound(soundNamed(name), volume, pan, pitch, options) {}

ModifierSound::~ModifierSound() { stopLoop(); }

void ModifierSound::play() {
    // Set first: finish() below would otherwise play again.
    played = true;
    const bool loop = (options & kLoop) != 0;
    if (sound) {
        channel = sound->play(volume, pan, pitch, loop);
        remaining = durationAsTime(sound->getDurationMs());
    } else if (soundNode) {
        soundNode->stop(false);
        soundNode->playWith(volume, pan, pitch, loop, false);
        const boost::shared_ptr<Sound>& nodeSound = soundNode->getSound();
        remaining = nodeSound ? durationAsTime(nodeSound->getDurationMs()) : 0;
    } else {
        finish();
    }
}

int32_t ModifierSound::update(int32_t dt) {
    if (!played) play();
    // Nothing to play: done at once, with the whole step left.
    if (isFinished()) return dt;
    if (loopsUntilRemoved()) return -1;
    if ((options & kWait) != 0) {
        const int64_t left = int64_t(remaining) - dt;
        remaining = int32_t(std::max<int64_t>(left, -std::numeric_limits<int32_t>::max()));
        if (remaining > 0) return -1;
        finish();
        return -remaining;
    }
    finish();
    return dt;
}

void ModifierSound::setRemoved(bool value) {
    Modifier::setRemoved(value);
    if (value) stopLoop();
}

void ModifierSound::finish() {
    if (isFinished()) return;
    Modifier::finish();
    if (!played) play();
}

void ModifierSound::setSoundNode(SoundNode* node) {
    soundNode = node;
    setClient(node);
}

void ModifierSound::stopLoop() {
    // Only what this modifier started, and only once: the node may sound for others later.
    if (!loopsUntilRemoved() || !played || loopStopped) return;
    loopStopped = true;
    if (channel >= 0) {
        // The kit refuses a handle whose sound has ended or whose slot went to another sound.
        if (platform::sound::SoundSystem* kit = SoundManager::availableKit()) kit->stop(channel);
        channel = -1;
    }
    if (soundNode) soundNode->stop(true);
}

boost::shared_ptr<ModifierSound> ModifierSound::create(const boost::shared_ptr<Sound>& sound, float volume, float pan,
                                                       float pitch, uint32_t options) {
    return boost::make_shared<ModifierSound>(sound, volume, pan, pitch, options);
}

}  // namespace QV
