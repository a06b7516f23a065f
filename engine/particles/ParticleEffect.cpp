// The particle effect node: starting, stepping, finishing and drawing one emitter.
#include "engine/particles/ParticleEffect.h"

#include <cmath>
#include <exception>
#include <string>

#include "engine/core/Platform.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/particles/ParticleLibrary.h"
#include "engine/particles/ParticleManager.h"
#include "engine/render/Graphics.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "platform/particles/Emitter.h"

namespace QV {
namespace {

// Steps up to this long are taken whole while the emission point stays within kMaxStillMove.
constexpr float kMaxSingleStep = 0.04f;
// Measured in the same units as emitterPosition; a longer move between frames forces sub-stepping.
constexpr float kMaxStillMove = 8.0f;
// A 0.1 s step therefore runs as ten emit-and-move calls.
constexpr float kSubStep = 0.01f;
// Bounds of the span one advance simulates (see getMaxAdvance): up to a second is always taken as
// asked, so ordinary head starts and slow frames keep every birth where it would be; a minute
// (six thousand sub-steps) when the particles may live longer (immortal layers, lives of minutes).
constexpr float kMinSpan = 1.0f;
constexpr float kMaxSpan = 60.0f;

}  // namespace

ParticleEffect::ParticleEffect(const boost::shared_ptr<ParticleLibrary>& library) : library(library) {
    // The first emitter is the default; without a library, emitterName keeps its initial value and
    // start() later warns.
    if (library) emitterName = library->emitterName(0);
    setLuaClass("ParticleEffect");
}

ParticleEffect::ParticleEffect(const boost::shared_ptr<ParticleLibrary>& library, const utf8string& emitter)
    : library(library) {
    // An unknown name is ignored, leaving emitterName at its initial value.
    if (library && library->hasEmitter(emitter)) emitterName = emitter;
    setLuaClass("ParticleEffect");
}

ParticleEffect::ParticleEffect(const boost::shared_ptr<ParticleLibrary>& library, int32_t emitterIndex)
    : library(library) {
    if (library) emitterName = library->emitterName(emitterIndex);
    setLuaClass("ParticleEffect");
}

ParticleEffect::~ParticleEffect() {
    // The emitter borrows its library's file.
    emitter.reset();
    library.reset();
}

int32_t ParticleEffect::getParticleCount() const { return emitter ? emitter->particleCount() : 0; }

float ParticleEffect::getMaxAdvance() const {
    // An emission older than the longest life plus its own sub-step has nothing left to show.
    const float span = (emitter ? emitter->longestLife() : kMaxSpan) + kSubStep;
    // The negated test also sends NaN to kMaxSpan, since any comparison with NaN is false.
    if (!(span <= kMaxSpan)) return kMaxSpan;
    return span < kMinSpan ? kMinSpan : span;
}

void ParticleEffect::setSpeedMultiplier(float s) {
    // Zero is accepted and freezes the effect, because each tick then adds no time.
    if (!std::isfinite(s) || s < 0.0f) {
        warn("speed multiplier " + utf8string(std::to_string(s)) + " refused; it stays " +
             utf8string(std::to_string(speedMultiplier)));
        return;
    }
    speedMultiplier = s;
}

void ParticleEffect::warn(const utf8string& what) const {
    // The node's name appears in quotes only when it has one.
    log("ParticleEffect" + (getName().empty() ? utf8string() : " '" + getName() + "'") + ": " + what + "\n");
}

void ParticleEffect::warnSilent(const utf8string& why) {
    // The warning is logged only once per node, so a silent effect restarted every frame does not
    // flood the log.
    if (warnedSilent) return;
    warnedSilent = true;
    warn(why);
}

void ParticleEffect::start() {
    // Starting always restarts: times are reset and any current emitter is dropped first.
    stop();
    if (!library) {
        warnSilent("no particle library, so nothing plays");
        return;
    }
    if (!library->hasEmitter(emitterName)) {
        warnSilent("no emitter '" + emitterName + "' in '" + library->getPath() + "', so nothing plays");
        return;
    }
    emitter = library->createEmitter(emitterName);
    // A failed createEmitter leaves the effect silently not playing.
    if (!emitter) return;
    playing = true;
    firstStep = true;
    // The head start is simulated at once, bounded by getMaxAdvance.
    if (initialTime > 0.0f) advance(initialTime);
}

void ParticleEffect::stop() {
    elapsed = 0.0f;
    lastAliveTime = -1.0f;
    playing = false;
    firstStep = true;
    emitter.reset();
}

void ParticleEffect::addInitialTime(int32_t ms) {
    // For example, 500 ms at multiplier 2 adds 1 s. While an emitter exists, that time is
    // simulated immediately; otherwise it waits for start().
    const float s = static_cast<float>(ms) * speedMultiplier / 1000.0f;
    initialTime += s;
    if (emitter) advance(s);
}

void ParticleEffect::setEmitterByIndex(int32_t index) {
    if (library && library->isValidEmitterIndex(index)) emitterName = library->emitterName(index);
}

void ParticleEffect::step(float time, float dt, float x, float y) {
    if (!emitter) return;
    // Emission comes before motion, so new particles move within the same step.
    emitter->emit(time, dt, x, y, 0.0f, emitterEnabled);
    emitter->move(time, dt);
}

void ParticleEffect::advance(float dt) {
    // On the first step, or while emission is off, no trail is drawn from an old position.
    if (firstStep || !emitterEnabled) previousPosition = emitterPosition;
    const float time = initialTime + elapsed;
    const float span = getMaxAdvance();
    if (dt > span) {
        // Only the end of a long step can be seen (a large head start, a slow frame at high
        // speed): it starts where the emission point was at that time.
        const float skipped = 1.0f - span / dt;
        previousPosition.x += (emitterPosition.x - previousPosition.x) * skipped;
        previousPosition.y += (emitterPosition.y - previousPosition.y) * skipped;
        dt = span;
    }
    const float dx = emitterPosition.x - previousPosition.x;
    const float dy = emitterPosition.y - previousPosition.y;
    // A disabled emitter counts as still, because no births depend on its path.
    const bool still = !emitterEnabled || std::sqrt(dx * dx + dy * dy) <= kMaxStillMove;
    if (dt <= kMaxSingleStep && still) {
        step(time, dt, emitterPosition.x, emitterPosition.y);
    } else {
        // For example, 0.035 s of movement gives n = ceil(3.5) = 4 sub-steps of lengths 0.01,
        // 0.01, 0.01 and 0.005. A dt of 0 still runs one zero-length step.
        const int32_t n = dt > 0.0f ? luaNumberToInteger<int32_t>(std::ceil(dt / kSubStep)) : 1;
        for (int32_t i = 0; i < n; ++i) {
            float x = emitterPosition.x;
            float y = emitterPosition.y;
            if (dt != 0.0f) {
                // The fraction (i + 1) / n places the last sub-step exactly at the current
                // emission point.
                const float f = static_cast<float>(i + 1) / static_cast<float>(n);
                x = previousPosition.x + dx * f;
                y = previousPosition.y + dy * f;
            }
            float length = dt - static_cast<float>(i) * kSubStep;
            length = length < 0.0f ? 0.0f : (length > kSubStep ? kSubStep : length);
            // Every sub-step is given the same time value; only the length and the position
            // change.
            step(time, length, x, y);
        }
    }
    // lastAliveTime is the play time of the most recent advance that still had particles; tick
    // uses it to measure idleness.
    if (emitter && emitter->hasParticles()) lastAliveTime = elapsed + initialTime;
    previousPosition = emitterPosition;
    // Staying on the first step while disabled makes re-enabling start from the current position.
    firstStep = !emitterEnabled;
}

void ParticleEffect::tick(int32_t elapsedMs) {
    if (!emitter) return;
    const float s = static_cast<float>(elapsedMs) * speedMultiplier / 1000.0f;
    elapsed += s;
    advance(s);
    // Truncated toward zero, saturated: the play time has no bound at a large speed multiplier.
    const auto maxIdleMs = luaNumberToInteger<int32_t>(maxIdleTime * 1000.0f);
    // A negative limit (neverIdle) disables finishing. The effect must have had particles at least
    // once, and have none now.
    if (maxIdleMs < 0 || !emitter || emitter->hasParticles() || lastAliveTime < 0.0f) return;
    const auto idle = luaNumberToInteger<int32_t>((elapsed - lastAliveTime) * 1000.0f);
    // The limit is scaled by the multiplier because elapsed is in scaled time. A 2 s limit at
    // multiplier 2 allows 4000 scaled ms, which is still 2 real seconds.
    const float limit = static_cast<float>(maxIdleMs) * speedMultiplier;
    if (static_cast<float>(idle) > limit) finish();
}

void ParticleEffect::finish() {
    // Looping reuses the same emitter, with its particles killed; initialTime is not simulated
    // again.
    if (loop) {
        elapsed = 0.0f;
        lastAliveTime = -1.0f;
        emitter->killParticles();
        playing = true;
        firstStep = true;
        return;
    }
    // The handler may drop the last other reference to this node.
    SmartPtr<ParticleEffect> self(this);
    stop();
    fireEvent("onFinished");
    // Removal is marked only after the event, so handlers still see the node.
    if (removeWhenFinished) setObsolete(true);
}

void ParticleEffect::draw(Graphics& graphics) {
    Sprite::draw(graphics);
    if (!emitter || !library || !library->getManager()) return;
    ParticleManager& manager = *library->getManager();
    // The node's own settings, such as colour and blend mode, become the context that the device
    // reads during render.
    graphics.copyFrom(static_cast<const GraphicsSettings&>(*this));
    // The manager holds the context only during render and is cleared afterwards, even when render
    // throws.
    manager.setGraphics(graphics.sharedFromThisAs<Graphics>());
    try {
        emitter->render();
    } catch (const std::exception& error) {
        // Errors are logged, not propagated, so one failing effect does not abort the frame's
        // drawing.
        log(utf8string("ParticleEffect: drawing failed: ") + error.what() + "\n");
    }
    manager.setGraphics({});
}

utf8string ParticleEffect::toString() const {
    return Sprite::toString() + " Num:" + utf8string(std::to_string(getParticleCount())) + "; ";
}

void ParticleEffect::setup(const LuaVar& desc) {
    Sprite::setup(desc);
    if (!desc.isTable()) return;
    utf8string name;
    if (desc.tryGetStringField("library|particle", name)) {
        utf8string section;
        // A section is appended as "library:section" to form the resource name.
        if (desc.tryGetStringField("section", section) && !section.empty()) name += ":" + section;
        ResourceManager* resources = getApplicationResourceManager();
        library = resources ? resources->getParticle(name) : boost::shared_ptr<ParticleLibrary>();
        if (!library) warnSilent("no particle library '" + name + "'");
    }
    const LuaVar which = desc.getField("emitter|default");
    if (which.isString()) {
        const utf8string wanted = which.toString();
        if (library && library->hasEmitter(wanted)) emitterName = wanted;
    } else {
        // Numbers are truncated to an index; any other value selects index 0. An invalid index
        // leaves the name unchanged.
        setEmitterByIndex(which.isNumber() ? luaNumberToInteger<int32_t>(which.toNumber()) : 0);
    }
    const LuaVar neverIdle = desc.getField("neverIdle");
    const LuaVar idle = desc.getField("maxIdleTime");
    // neverIdle takes precedence over maxIdleTime. A positive maxIdleTime is given in ms and
    // stored in seconds; zero or a negative value is kept as it is, and a negative value disables
    // finishing.
    if (neverIdle.isBoolean() && neverIdle.toBool()) {
        maxIdleTime = -1.0f;
    } else if (idle.isNumber()) {
        const auto value = static_cast<float>(idle.toNumber());
        maxIdleTime = value > 0.0f ? value / 1000.0f : value;
    }
    const LuaVar initial = desc.getField("initialTime");
    if (initial.isNumber()) {
        const int32_t t = luaNumberToInteger<int32_t>(initial.toNumber());
        // Only a positive head start counts, and it adds to any time already set.
        if (t > 0) addInitialTime(t);
    }
    const LuaVar looping = desc.getField("loop");
    if (looping.isBoolean()) loop = looping.toBool();
    const LuaVar play = desc.getField("play|start|loop");
    // A true "loop" field also starts playback, since it is one of the names tried here.
    if (play.isBoolean() && play.toBool()) start();
    firstStep = true;
}

SmartPtr<GameNode> ParticleEffect::ParticleEffectFactory::create(const LuaVar& desc) {
    SmartPtr<ParticleEffect> node(new ParticleEffect());
    LuaObject& scriptable = *node;
    // The new node is set up from the description and laid out before it is returned.
    scriptable.setup(desc);
    scriptable.layout();
    return node;
}

void setEmitterPosition(GameNode* node, float x, float y, bool setX, bool setY) {
    auto* effect = dynamic_cast<ParticleEffect*>(node);
    // Nodes that are not particle effects are ignored; setX and setY choose which coordinates
    // change.
    if (!effect) return;
    if (setX) effect->emitterPosition.x = x;
    if (setY) effect->emitterPosition.y = y;
}

}  // namespace QV
