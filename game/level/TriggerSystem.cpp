/*
 * Schedules the level's scripted triggers and fires them as the level's elapsed time passes them.
 * setup copies the description's "triggers" table into the system's own table, and load turns each
 * table entry into a Trigger. Each entry's delay comes from a number or the level's
 * "getDifficultyValue", is adjusted by the level's "spawnDelay" tunings, and is counted from the
 * latest fire time so far. The resulting Trigger is inserted so that triggers stays sorted by fire
 * time. update then walks that list from nextTrigger, handing each due trigger to the level
 * script's "fireTrigger".
 */
#include "game/level/TriggerSystem.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <limits>

#include "engine/core/Platform.h"
#include "engine/lua/LuaWrapper.h"
#include "game/level/Level.h"

namespace {

// Delays below this are not raised to it by the tuning floor.
constexpr int32_t kDefaultFloor = 1000;

int32_t clampedSum(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

}  // namespace

TriggerSystem::TriggerSystem() : SpriteExt(0.0f, 0.0f) {
    setLuaClass(kClassName);
    setName("TRIGGERSYSTEM");
}

TriggerSystem::~TriggerSystem() { triggers.clear(); }

void TriggerSystem::setup(const QV::LuaVar& desc) {
    SpriteExt::setup(desc);
    // load reads this copy, so it must run after setup.
    if (desc.isTable() && table.isTable()) table.setNamedField("triggers", desc.getField("triggers"));
}

void TriggerSystem::setLevel(Level* owner) { level = owner; }

Level* TriggerSystem::getLevel() const { return level.lock().get(); }

// The list is sorted, so its back holds the latest time; −1 marks an empty list.
int32_t TriggerSystem::lastTriggerTime() const { return triggers.empty() ? -1 : triggers.back()->fireTime; }

void TriggerSystem::load() {
    if (!table.isTable()) return;
    QV::SmartPtr<TriggerSystem> keep(this);  // the level's hooks run scripts
    const QV::LuaVar list = table.getField("triggers");
    if (!list.isTable()) {
        if (!list.isNil()) QV::log("TriggerSystem: \"triggers\" is no table; there are no triggers\n");
        return;
    }
    const int32_t entries = list.countEntries();
    if (entries > triggers.capacity()) triggers.reserve(entries);
    for (const auto& pair : list) {
        if (!pair.value().isTable()) {
            QV::logf("TriggerSystem: the entry \"%s\" of \"triggers\" is no table; it is skipped\n",
                     pair.key().toString().c_str());
            continue;
        }
        const int32_t last = lastTriggerTime();
        // Each delay counts from the latest fire time so far, and a negative or empty result
        // counts from 0.
        parseTrigger(pair.value(), last > 0 ? last : 0);
    }
}

int32_t TriggerSystem::readDelay(const QV::LuaVar& entry, const QV::LuaVar& levelTable) const {
    const QV::LuaVar delay = entry.getField("delay");
    if (delay.isTable()) {
        // Only the level script can turn a table into a number.
        if (!levelTable.isTable()) {
            QV::logf("TriggerSystem: the trigger \"%s\" has a table as delay but no level to read it; it counts 0\n",
                     entry.getField("trigger").toString().c_str());
            return 0;
        }
        const QV::LuaVar value = levelTable.getField("getDifficultyValue").call(levelTable, delay);
        return QV::luaNumberToInteger<int32_t>(value.toNumber());
    }
    if (delay.isNumber()) return QV::luaNumberToInteger<int32_t>(delay.toNumber());
    return 0;
}

void TriggerSystem::parseTrigger(const QV::LuaVar& entry, int32_t base) {
    QV::SmartPtr<Level> owner = level.lock();
    const QV::LuaVar levelTable = owner ? owner->getLuaTable() : QV::LuaVar(entry.getState());
    const QV::LuaVar trigger = entry.getField("trigger");
    if (levelTable.isTable()) {
        const QV::LuaVar ask = levelTable.getField("shouldCreateTrigger");
        // Any truthy hook is called; only an explicit false skips the entry, while nil or any
        // other answer creates the trigger.
        if (ask.toBool()) {
            const QV::LuaVar answer = ask.call(levelTable, trigger, entry);
            if (answer.isBoolean() && !answer.toBool()) return;
        }
    }
    const QV::utf8string name = trigger.isString() ? trigger.toString() : QV::utf8string();
    int32_t delay = readDelay(entry, levelTable);
    if (owner) {
        // The final delay is the larger of the level's "spawnDelay" value for the delay and its
        // "spawnDelayMinimum" value, whose base is the delay capped at 1000.
        const int32_t minimum = owner->calcValueI("spawnDelayMinimum", std::min(delay, kDefaultFloor), nullptr);
        const int32_t scaled = owner->calcValueI("spawnDelay", delay, nullptr);
        delay = std::max(scaled, minimum);
    }
    auto made = boost::make_shared<Trigger>(name, clampedSum(int64_t{base} + delay), entry);
    // After every trigger not later than it: equal times keep the order of their entries.
    auto at = std::upper_bound(triggers.begin(), triggers.end(), made->fireTime,
                               [](int32_t time, const boost::shared_ptr<Trigger>& t) { return time < t->fireTime; });
    triggers.insert(at, made);
}

void TriggerSystem::update(int32_t dt) {
    QV::SmartPtr<TriggerSystem> keep(this);  // "fireTrigger" may end the level and this system
    SpriteExt::tick(dt);
    QV::SmartPtr<Level> owner = level.lock();
    // Nothing fires while the level is missing or not playing, and nextTrigger stays put, so due
    // triggers fire later.
    if (!owner || !owner->isPlaying()) return;
    const float elapsed = owner->elapsedTime;
    // An elapsed time of zero or NaN fires nothing.
    if (!(elapsed > 0.0f)) return;
    while (nextTrigger < triggers.size()) {
        const boost::shared_ptr<Trigger> due = triggers[nextTrigger];
        if (static_cast<float>(due->fireTime) > elapsed) break;
        // Counted before the call, so that a script that ticks the tree again cannot fire it twice.
        ++nextTrigger;
        const QV::LuaVar levelTable = owner->getLuaTable();
        // A trigger stays counted even when there is no level table to fire it through.
        if (!levelTable.isTable()) continue;
        const QV::LuaVar answer = levelTable.getField("fireTrigger").call(levelTable, due->name, due->description);
        // "yield" leaves the remaining due triggers for the next update.
        if (answer.equalsString("yield")) break;
    }
}
