// A level sprite's particle effect, its sounds (once or looping, panned by where it stands on
// the screen) and its tuning values with the timed multipliers and adders kept in its Lua table.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/app/Application.h"
#include "engine/core/Platform.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/particles/ParticleEffect.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundManager.h"
#include "engine/window/GameWindow.h"
#include "game/level/Level.h"
#include "game/level/SpriteExt.h"

namespace {

// The tables of the sprite's own Lua table that each sprite gets a copy of.
constexpr const char* kValueModifierTables[] = {"valueAdders", "valueMultipliers", "timedValueMultipliers"};
constexpr const char* kTimedMultipliers = "timedValueMultipliers";
constexpr const char* kTimedAdders = "timedValueAdders";
// How far a sound pans at the edges of the screen.
constexpr float kPanReach = 0.85f;
constexpr float kDefaultLogicalWidth = 1024.0f;

// The sound of that name while the application can play sounds; empty otherwise or when missing.
boost::shared_ptr<QV::Sound> playableSound(const QV::utf8string& name) {
    QV::ResourceManager* resources = QV::getApplicationResourceManager();
    if (!QV::Application::instance() || !resources || !QV::SoundManager::instance()) return {};
    return resources->getSound(name);
}

bool canPlaySounds() {
    return QV::Application::instance() && QV::getApplicationResourceManager() && QV::SoundManager::instance();
}

int32_t saturatedSum(int32_t a, int64_t b) {
    const int64_t sum = int64_t(a) + b;
    return static_cast<int32_t>(
        std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

// ---- Effect

void SpriteExt::setEffect(const QV::LuaVar& value) {
    // Holds a reference to the sprite for the rest of the call, while the old effect is marked
    // obsolete and released and a new child may be added.
    QV::SmartPtr<QV::GameNode> keep(this);
    // The old effect always goes first, so a value that names nothing usable (nil, an unknown
    // name, a non-effect description) leaves the sprite with no effect.
    if (effect) {
        effect->setObsolete(true);
        effect.reset();
    }
    // The value is either the effect's id itself or a table that holds it in "effectId" next to
    // its options; the id may be a resource name or an object description table.
    const bool described = value.isTable();
    const QV::LuaVar id = described ? value.getField("effectId") : value;
    if (id.isString()) {
        QV::utf8string name = id.toString();
        if (described) {
            const QV::LuaVar section = value.getField("section");
            // With a section the resource looked up is "name:section", e.g. effectId "fire" and
            // section "big" give "fire:big".
            if (section.isString()) name += ":" + section.toString();
        }
        QV::ResourceManager* resources = QV::getApplicationResourceManager();
        boost::shared_ptr<QV::ParticleLibrary> library = resources ? resources->getParticle(name) : nullptr;
        if (library) {
            const QV::LuaVar index = described ? value.getField("effectIdx") : QV::LuaVar();
            const QV::LuaVar emitter = described ? value.getField("effectName") : QV::LuaVar();
            // Emitter choice: a numeric "effectIdx" wins over "effectName", and an empty name
            // counts as none; with neither, the effect is built from the library alone.
            if (index.isNumber()) {
                effect = new QV::ParticleEffect(library, QV::luaNumberToInteger<int32_t>(index.toNumber()));
            } else if (emitter.isString() && !emitter.toString().empty()) {
                effect = new QV::ParticleEffect(library, emitter.toString());
            } else {
                effect = new QV::ParticleEffect(library);
            }
        } else {
            QV::logf("SpriteExt: no particle resource \"%s\"; \"%s\" has no effect\n", name.c_str(),
                     getName().c_str());
        }
    } else if (id.isTable()) {
        QV::Application* app = QV::Application::instance();
        QV::ObjectFactory* factory = app ? app->getObjectFactory() : nullptr;
        QV::SmartPtr<QV::GameNode> made = factory ? factory->createFromDescription<QV::GameNode>(id) : nullptr;
        // The cast yields null when the factory made no node or something other than a
        // ParticleEffect, and the next line then leaves the sprite without an effect.
        effect = dynamic_cast<QV::ParticleEffect*>(made.get());
    }
    if (!effect) return;

    // A bare name or description table gives an effect that starts at once and stays attached
    // after it finishes.
    bool autoPlay = true;
    bool removeOnFinish = false;
    if (described) {
        value.tryGetBool("effectAutoPlay", autoPlay);
        value.tryGetBool("effectRemoveOnFinish", removeOnFinish);
        const QV::LuaVar initialTime = value.getField("initialTime");
        if (initialTime.isNumber()) effect->addInitialTime(QV::luaNumberToInteger<int32_t>(initialTime.toNumber()));
        const QV::LuaVar position = value.getField("effectPos");
        if (position.isTable()) {
            // The point is seeded with the effect's own position before setFromLua reads
            // "effectPos" into it.
            QV::Point_t<float> at{effect->getX(), effect->getY()};
            QV::setFromLua(at, position);
            effect->setPosition(at.x, at.y);
        }
    }
    // With "effectAutoPlay" false the effect is still added as a child but waits for startEffect
    // or setEffectEnabled(true).
    if (autoPlay) effect->start();
    effect->setRemoveWhenFinished(removeOnFinish);
    addChild(effect.get());
}

void SpriteExt::setEffectEnabled(bool on) {
    if (!effect) return;
    // Turning on also starts a stopped effect, and an effect that lost its parent is attached
    // again; turning off only disables the emitter and does not stop the effect.
    QV::SmartPtr<QV::ParticleEffect> held = effect;
    if (on && !held->isPlaying()) held->start();
    if (!held->getParent()) addChild(held.get());
    held->setEmitterEnabled(on);
}

void SpriteExt::startEffect() {
    if (effect) effect->start();
}

void SpriteExt::stopEffect() {
    if (effect) effect->stop();
}

// ---- Sounds

void SpriteExt::playSample(const QV::utf8string& name, float volume, float pan, float pitch) {
    // The final false plays the sound once; no name is recorded, so stopLoopSample cannot stop it.
    if (boost::shared_ptr<QV::Sound> sound = playableSound(name)) sound->play(volume, pan, pitch, false);
}

void SpriteExt::loopSample(const QV::utf8string& name, float volume, float pan, float pitch) {
    if (!canPlaySounds()) return;
    // A sprite keeps at most one loop: the previous one stops even when the new name is not found,
    // and loopingSample is set only after the new sound started.
    stopLoopSample();
    if (boost::shared_ptr<QV::Sound> sound = playableSound(name)) {
        sound->playNamed(name, volume, pan, pitch);
        loopingSample = name;
    }
}

void SpriteExt::stopLoopSample() {
    // Without a sound system nothing happens, not even clearing the name, so the loop can still be
    // stopped later.
    if (loopingSample.empty() || !canPlaySounds()) return;
    if (boost::shared_ptr<QV::Sound> sound = playableSound(loopingSample)) sound->stopNamed(loopingSample);
    loopingSample = QV::utf8string();
}

// Maps the node's screen X across the window's unit width onto -0.85..0.85. Example: width 1024,
// screenX 256 gives p 0.25 and pan 0.25 × 1.7 - 0.85 = -0.425; off-screen positions clamp to the
// edges, and a null node pans to the centre.
float SpriteExt::panOf(const QV::GameNode* node) {
    if (!node) return 0.0f;
    float width = kDefaultLogicalWidth;
    QV::Application* app = QV::Application::instance();
    if (QV::GameWindow* window = app ? app->getGameWindow() : nullptr) {
        if (window->getUnitWidth() > 0.0f) width = window->getUnitWidth();
    }
    const float p = std::clamp(node->getScreenX() / width, 0.0f, 1.0f);
    return p * kPanReach * 2.0f - kPanReach;
}

// ---- Tuning values

float SpriteExt::calcValue(const QV::utf8string& name, float defaultValue) {
    // Without a current level the default comes back unchanged.
    Level* level = Level::getCurrent();
    return level ? level->calcDifficultyValue(name, defaultValue, this) : defaultValue;
}

void SpriteExt::addTimedMultiplier(const QV::utf8string& id, const QV::LuaVar& change, int32_t duration) {
    addTimed(timedMultipliers, kTimedMultipliers, true, id, change, duration);
}

void SpriteExt::addTimedAdder(const QV::utf8string& id, const QV::LuaVar& change, int32_t duration) {
    addTimed(timedAdders, kTimedAdders, false, id, change, duration);
}

void SpriteExt::addTimed(std::unordered_map<QV::utf8string, TimedModifier>& map, const char* tableName,
                         bool multiply, const QV::utf8string& id, const QV::LuaVar& change, int32_t duration) {
    // Only the first key/value pair of change is used. The combined table is made on demand, then
    // one of three cases applies: a value not yet present is set to amount; a new id folds amount
    // into the present value; a running id only gets more time.
    QV::LuaVar own = getLuaTable();
    if (!own.isTable() || !change.isTable()) return;
    QV::LuaVar::iterator first(change);
    if (first.atEnd()) return;
    const QV::utf8string valueName = first.key().toString();
    const auto amount = static_cast<float>(first.value().toNumber());
    QV::LuaVar combined = own.getField(tableName);
    if (!combined.isTable()) {
        combined = own.newTable();
        own[tableName] = combined;
    }
    QV::LuaState* state = own.getState();
    const QV::LuaVar current = combined[valueName];
    auto entry = map.find(id);
    if (current.isNil()) {
        combined[valueName] = QV::LuaVar::fromNumber(state, amount);
        // Example: no "speed" yet and {speed = 0.5} make speed 0.5; with speed 2 already there and
        // a new id, the multiplier gives 1.0 and the adder 2.5.
        map[id] = {valueName, amount, duration};
    } else if (entry == map.end()) {
        map[id] = {valueName, amount, duration};
        const double now = current.toNumber();
        combined[valueName] = QV::LuaVar::fromNumber(state, multiply ? now * amount : now + amount);
    } else {
        // A running id lasts longer; it does not count twice.
        entry->second.remaining = saturatedSum(entry->second.remaining, duration);
    }
}

// 0 for an id never added or already expired, since expiry erases it.
int32_t SpriteExt::getTimedMultiplierDuration(const QV::utf8string& id) const {
    auto found = timedMultipliers.find(id);
    return found == timedMultipliers.end() ? 0 : found->second.remaining;
}

int32_t SpriteExt::getTimedAdderDuration(const QV::utf8string& id) const {
    auto found = timedAdders.find(id);
    return found == timedAdders.end() ? 0 : found->second.remaining;
}

void SpriteExt::expireTimedModifiers(int32_t dt) {
    expireTimed(timedMultipliers, kTimedMultipliers, true, dt);
    expireTimed(timedAdders, kTimedAdders, false, dt);
}

void SpriteExt::expireTimed(std::unordered_map<QV::utf8string, TimedModifier>& map, const char* tableName,
                            bool multiply, int32_t dt) {
    for (auto it = map.begin(); it != map.end(); ++it) {
        TimedModifier& modifier = it->second;
        // -dt is formed in 64 bits so even the lowest int32 dt negates without overflow, and the
        // sum clamps to the int32 range.
        modifier.remaining = saturatedSum(modifier.remaining, -int64_t(dt));
        if (modifier.remaining > 0) continue;

        QV::LuaVar own = getLuaTable();
        QV::LuaVar combined = own.isTable() ? own.getField(tableName) : QV::LuaVar();
        const QV::LuaVar current = combined.isTable() ? QV::LuaVar(combined[modifier.valueName]) : QV::LuaVar();
        // A value a script took out of the table stays out.
        if (current.isNumber()) {
            QV::LuaState* state = own.getState();
            bool keepValue = true;
            double rest = 0.0;
            if (!multiply) {
                // An adder is subtracted, and a result of 0 or less removes the value, e.g. 5 - 5
                // = 0.
                rest = current.toNumber() - modifier.amount;
                keepValue = rest > 0.0;
            } else if (modifier.amount == 0.0f) {
                // Dividing by the factor 0 would leave infinity or NaN: the product of the
                // multipliers still running on the value takes its place.
                rest = 1.0;
                keepValue = false;
                // Example: other multipliers 2 and 3 still on the same value give 6; with none
                // left the value is removed.
                for (auto other = map.begin(); other != map.end(); ++other) {
                    if (other == it || other->second.valueName != modifier.valueName) continue;
                    rest *= other->second.amount;
                    keepValue = true;
                }
            } else {
                // Dividing out the factor, e.g. 3 / 1.5 = 2 stays, while 1.5 / 1.5 = 1 falls
                // within 0.999..1.001 and is removed as a neutral factor.
                rest = current.toNumber() / modifier.amount;
                keepValue = !(rest > 0.999 && rest < 1.001);
            }
            // When not kept, the slot gets an empty LuaVar built from the state instead of a
            // number.
            combined[modifier.valueName] = keepValue ? QV::LuaVar::fromNumber(state, rest) : QV::LuaVar(state);
        }
        // Erasing invalidates it, so the walk returns here rather than reaching ++it.
        map.erase(it);
        return;
    }
}

// Each present modifier table is replaced by its copy(-1), so later changes through this sprite's
// table go to its own copy.
void SpriteExt::loadValueModifiers() {
    QV::LuaVar own = getLuaTable();
    if (!own.isTable()) return;
    for (const char* key : kValueModifierTables) {
        QV::LuaVar value = own.getField(key);
        if (!value.isNil()) own[key] = value.copy(-1);
    }
}
