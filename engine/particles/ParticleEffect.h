#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/Factory.h"
#include "engine/core/Point.h"
#include "engine/core/utf8string.h"
#include "engine/scene/Sprite.h"

namespace platform::particles {
class Emitter;
}

namespace QV {
class ParticleLibrary;

// A scene node that plays one emitter of a particle library at a point of its own space: start
// makes the emitter instance, every tick steps it by the frame time times speedMultiplier (in
// sub-steps of at most 10 ms when the frame was long or the emission point jumped), draw renders
// it through the particle device into the draw context, and once no particle has lived for
// maxIdleTime it loops, or stops, calls its script's "onFinished" and (removeWhenFinished) marks
// itself obsolete. Moving the node moves the live particles; moving emitterPosition leaves a trail.
// Defaults: removeWhenFinished and emitterEnabled on, no loop, maxIdleTime 0.1 s, speed 1.
// Registered as "ParticleEffect" (base "Sprite"). Owned through the node's reference count; holds
// its library and emitter, and lets the emitter go first. Main thread only.
class ParticleEffect : public Sprite {
public:
    class ParticleEffectFactory;

    // Plays the library's first emitter (library may be empty: a silent effect).
    explicit ParticleEffect(const boost::shared_ptr<ParticleLibrary>& library = {});
    // Plays the named emitter when the library has it; else none.
    ParticleEffect(const boost::shared_ptr<ParticleLibrary>& library, const utf8string& emitter);
    ParticleEffect(const boost::shared_ptr<ParticleLibrary>& library, int32_t emitterIndex);
    // Two nodes never share one emitter instance.
    ParticleEffect(const ParticleEffect&) = delete;
    ParticleEffect& operator=(const ParticleEffect&) = delete;
    ~ParticleEffect() override;

    // ---- GameNode
    void tick(int32_t elapsedMs) override;
    // The sprite, then the particles in the node's render state.
    void draw(Graphics& graphics) override;
    // The node's text, then " Num:<live particles>; ".
    utf8string toString() const override;

    // ---- LuaObject
    // The sprite's keys, then "library|particle" (with "section"), "emitter|default",
    // "neverIdle", "maxIdleTime" (ms), "initialTime" (ms), "loop" and "play|start|loop".
    void setup(const LuaVar& desc) override;

    // ---- ParticleEffect
    // A new emitter instance from the start; silent when the library lacks the emitter.
    void start();
    // Drops the emitter; library and emitter name stay, so start plays again.
    void stop();
    // Advances the emitter by ms (scaled) at once and keeps it as a head start of later starts.
    void addInitialTime(int32_t ms);
    void neverMaxIdleTime() { maxIdleTime = -1.0f; }
    // Chooses the library's emitter of that index; an invalid index changes nothing.
    void setEmitterByIndex(int32_t index);
    // One simulation step of dt seconds (already scaled); of a longer step only its last
    // getMaxAdvance() seconds are simulated.
    void advance(float dt);
    // The most one advance simulates: the emitter's longest particle life plus one sub-step, as
    // older emissions cannot be seen at its end; at least a second, at most a minute.
    float getMaxAdvance() const;

    // Lua's integer milliseconds: read truncated toward zero, written divided by 1000.
    int32_t getMaxIdleTimeMs() const { return static_cast<int32_t>(maxIdleTime * 1000.0f); }
    void setMaxIdleTimeMs(int32_t ms) { maxIdleTime = static_cast<float>(ms) / 1000.0f; }
    bool getEmitterEnabled() const { return emitterEnabled; }
    void setEmitterEnabled(bool on) { emitterEnabled = on; }
    bool getRemoveWhenFinished() const { return removeWhenFinished; }
    void setRemoveWhenFinished(bool on) { removeWhenFinished = on; }
    bool getLoop() const { return loop; }
    void setLoop(bool on) { loop = on; }
    float getSpeedMultiplier() const { return speedMultiplier; }
    // A negative or non-finite multiplier is refused with a log line; the old one stays.
    void setSpeedMultiplier(float s);
    bool isPlaying() const { return playing; }
    // Live particles; 0 without emitter.
    int32_t getParticleCount() const;

    const boost::shared_ptr<ParticleLibrary>& getLibrary() const { return library; }
    const boost::shared_ptr<platform::particles::Emitter>& getEmitter() const { return emitter; }
    const utf8string& getEmitterName() const { return emitterName; }

    // The Lua class "ParticleEffect" (base "Sprite"), in ParticleEffectLua.cpp.
    static void registerLuaClass(LuaState* state);

    float initialTime = 0.0f;      // s
    float elapsed = 0.0f;          // s, scaled
    float lastAliveTime = -1.0f;   // emitter clock of the last step with live particles
    float maxIdleTime = 0.1f;      // s; negative: never finishes
    Point_t<float> emitterPosition{0.0f, 0.0f};
    Point_t<float> previousPosition{0.0f, 0.0f};
    bool firstStep = true;

protected:
    // One emission and one move at emitter time `time`; tests watch the steps here.
    virtual void step(float time, float dt, float x, float y);

private:
    void finish();
    // One log line naming the effect.
    void warn(const utf8string& what) const;
    // One log line per effect for why it stays silent.
    void warnSilent(const utf8string& why);

    boost::shared_ptr<platform::particles::Emitter> emitter;
    boost::shared_ptr<ParticleLibrary> library;
    utf8string emitterName;
    bool playing = false;
    bool emitterEnabled = true;
    bool removeWhenFinished = true;
    bool loop = false;
    float speedMultiplier = 1.0f;
    bool warnedSilent = false;
};

// Makes "ParticleEffect" nodes: no library, then the description and the Lua "layout".
class ParticleEffect::ParticleEffectFactory final : public Factory {
public:
    void registerLuaClass(LuaState* state) override { ParticleEffect::registerLuaClass(state); }
    SmartPtr<GameNode> create(const LuaVar& desc) override;
};

// The location setter of position tweens for effects: moves the emission point of an effect
// (only the axes asked for); any other node is left alone.
void setEmitterPosition(GameNode* node, float x, float y, bool setX, bool setY);

}  // namespace QV
