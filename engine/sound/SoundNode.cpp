// The sound node.
#include "engine/sound/SoundNode.h"

#include <algorithm>

#include "engine/core/Platform.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundManager.h"
#include "engine/window/GameWindow.h"
#include "platform/sound/SoundSystem.h"

namespace QV {
namespace {

// Clamps to the bounds in either order: scripts set them, and std::clamp needs low <= high.
float clampBetween(float value, float a, float b) {
    // Example: bounds 1 and -1 give low -1 and high 1, so a value of 2 becomes 1.
    const auto [low, high] = std::minmax(a, b);
    return std::clamp(value, low, high);
}

}  // namespace

SoundNode::SoundNode() { setLuaClass("SoundNode"); }

SoundNode::SoundNode(boost::shared_ptr<Sound> value) : sound(std::move(value)) { setLuaClass("SoundNode"); }

SoundNode::~SoundNode() {
    // Stops the channel only while sound is available; a node that never played hands the kit
    // channel -1.
    if (platform::sound::SoundSystem* kit = SoundManager::availableKit()) kit->stop(channel);
}

unsigned SoundNode::soundDurationMs() const { return sound ? sound->getDurationMs() : 0u; }

int32_t SoundNode::playWith(float volumeFactor, float panFactor, float pitchFactor, bool loop, bool force) {
    if (!SoundManager::isSoundAvailable()) return -1;
    // The node's forcedRestart and looped settings widen the call's flags, so once a node has
    // played looped, later plays loop too.
    force = force || forcedRestart;
    loop = loop || looped;
    // At the user limit a restart is skipped: a loop just gains a user and keeps its channel.
    if (!force && users >= maxUsers) {
        if (loop) {
            ++users;
            return channel;
        }
        // Time since the last start is the duration minus what is left: a duration of 1000 with
        // 900 left gives 100 ms, under the default 200, so the channel is reused; past the
        // interval the sound restarts.
        if (soundDurationMs() - static_cast<unsigned>(remainingMs) < static_cast<unsigned>(minStartInterval)) {
            ++users;
            return channel;
        }
    }
    // A missing sound leaves channel -1; the countdown restarts at the full duration.
    channel = sound ? sound->play(volumeFactor, panFactor, pitchFactor, loop) : -1;
    looped = loop;
    remainingMs = static_cast<int32_t>(soundDurationMs());
    ++users;
    return channel;
}

int32_t SoundNode::play(bool loop) { return playWith(volume, pan, pitch, loop, false); }

bool SoundNode::stop(bool force) {
    platform::sound::SoundSystem* kit = SoundManager::availableKit();
    if (!kit) return false;
    force = force || forcedStop;
    // Example: with 3 users stop(false) leaves 2 and returns false while the channel keeps
    // sounding; force drops the count to 0 at once.
    if (users > 0) {
        users = force ? 0 : users - 1;
    } else {
        if (!force) return false;
        users = 0;
    }
    if (users != 0) return false;
    const bool stopped = kit->stop(channel);
    channel = -1;
    paused = false;
    return stopped;
}

void SoundNode::tick(int32_t elapsedMs) {
    if (!SoundManager::isSoundAvailable()) return;
    // Loops count down too but are never stopped here; a one-shot is stopped once, and stop(false)
    // counts off only one user, so a shared channel keeps sounding.
    if (remainingMs > 0) {
        remainingMs -= elapsedMs;
        if (!looped && remainingMs <= 0 && users > 0) stop(false);
    }
    if (screenPosPanning) {
        // Without a window a width of 1024 is assumed, so a parent screen x of 512 gives pan 0.5
        // before clamping; instance() is not null here because sound is available.
        float unitWidth = 1024.0f;
        if (GameWindow* window = SoundManager::instance()->getWindow()) unitWidth = window->getUnitWidth();
        const float x = getParent() && unitWidth != 0.0f ? getParent()->getScreenX() / unitWidth : 0.0f;
        pan = clampBetween(x, panMinValue, panMaxValue);
        applyPan();
    }
}

void SoundNode::applyPan() {
    if (platform::sound::SoundSystem* kit = SoundManager::availableKit()) {
        const float factor = sound ? sound->getDefaultPan() : 1.0f;
        // Maps pan to the kit's byte: 0 gives 128, 1 gives 255 and -1 gives 1, with the sound's
        // default pan scaling the value first.
        kit->setPan(channel, static_cast<int>(pan * factor * 127.0f + 128.0f) & 0xFF);
    }
}

void SoundNode::setVolume(float value) {
    // The clamped value is kept even without a kit, since play passes it on. Example: 0.5 at
    // default volume 1 sends the kit 127.
    volume = std::clamp(value, 0.0f, 1.0f);
    if (platform::sound::SoundSystem* kit = SoundManager::availableKit()) {
        const float factor = sound ? sound->getDefaultVolume() : 1.0f;
        kit->setVolume(channel, static_cast<int>(volume * factor * 255.0f) & 0xFF);
    }
}

void SoundNode::setPan(float value) {
    pan = clampBetween(value, panMinValue, panMaxValue);
    applyPan();
}

void SoundNode::setPitch(float value) {
    pitch = std::clamp(value, 0.0001f, 7056.0f);
    platform::sound::SoundSystem* kit = SoundManager::availableKit();
    if (!kit || !sound) return;
    // Example: pitch 2 on a sound of frequency 22050 at default pitch 1 asks for 44100, which is
    // then held between the kit's bounds.
    const double scaled = double(sound->getDefaultPitch()) * double(pitch) * double(sound->getFrequency());
    int frequency = platform::sound::kMaxFrequency;
    if (scaled <= double(platform::sound::kMinFrequency)) {
        frequency = platform::sound::kMinFrequency;
    } else if (scaled < double(platform::sound::kMaxFrequency)) {
        frequency = static_cast<int>(scaled);
    }
    kit->setFrequency(channel, frequency);
}

bool SoundNode::setPaused(bool value) {
    platform::sound::SoundSystem* kit = SoundManager::availableKit();
    if (!kit) return false;
    // The node's paused state follows the request even when the kit refuses it; the return value
    // is the kit's answer.
    setSuspended(value);
    paused = value;
    return kit->setPaused(channel, value);
}

void SoundNode::setup(const LuaVar& desc) {
    GameNode::setup(desc);
    if (!desc.isTable()) return;
    LuaVar value = desc.getField("sound");
    if (value.isString()) {
        utf8string name = value.toString();
        LuaVar section = desc.getField("section");
        // A non-empty section is appended, so sound "click" with section "ui" looks up "click:ui".
        if (section.isString() && !section.toString().empty()) name = name + ":" + section.toString();
        ResourceManager* resources = getApplicationResourceManager();
        sound = resources ? resources->getSound(name) : boost::shared_ptr<Sound>();
        if (!sound) log("SoundNode: no sound \"" + name + "\"\n");
    } else if (!value.isNil()) {
        // Sounds have no Lua tables of their own, so only names can reach a description.
        log("SoundNode: \"sound\" must name a sound resource\n");
    }
    // Missing keys and values of the wrong type keep the current field; values are stored without
    // the clamping the setters apply and are not sent to the channel.
    auto readBool = [&desc](const char* key, bool& out) {
        LuaVar v = desc.getField(key);
        if (v.isBoolean()) out = v.toBool();
    };
    auto readFloat = [&desc](const char* key, float& out) {
        LuaVar v = desc.getField(key);
        if (v.isNumber()) out = luaNumberToFloat(v.toNumber());
    };
    auto readInt = [&desc](const char* key, int32_t& out) {
        LuaVar v = desc.getField(key);
        if (v.isNumber()) out = luaNumberToInteger<int32_t>(v.toNumber());
    };
    readBool("looped", looped);
    readFloat("volume", volume);
    readFloat("panning", pan);
    readFloat("pitch", pitch);
    readBool("screenPosPanning", screenPosPanning);
    readInt("panMinX", panMinX);
    readInt("panMaxX", panMaxX);
    readFloat("panMinValue", panMinValue);
    readFloat("panMaxValue", panMaxValue);
    readBool("forcedRestart", forcedRestart);
    readBool("forcedStop", forcedStop);
    readInt("maxUsers", maxUsers);
    readInt("minStartInterval", minStartInterval);
}

}  // namespace QV
