#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/BaseObject.h"
#include "engine/core/QVVector.h"
#include "engine/core/WeakPtr.h"
#include "engine/core/utf8string.h"
#include "engine/lua/LuaVar.h"
#include "game/level/SpriteExt.h"

class Level;

namespace QV {
class LuaState;
}

// One entry of the level's timetable: fired once, when the level's elapsed time reaches
// fireTime (ms), by handing name and description to the level script's "fireTrigger". Owned by
// its trigger system's list. Main thread only.
class Trigger : public QV::BaseObject {
public:
    Trigger(const QV::utf8string& name, int32_t fireTime, const QV::LuaVar& description)
        : name(name), fireTime(fireTime), description(description) {}

    QV::utf8string name;       // the entry's "trigger" when it is a string, else empty
    int32_t fireTime = 0;      // ms of level elapsed time
    QV::LuaVar description;    // the entry itself
};

// The level's timetable of scripted happenings: the level description's "triggers" turned, once,
// into triggers sorted by fire time (each entry's "delay" counts from the latest trigger made
// before it, scaled by the level's tuning values "spawnDelay" and "spawnDelayMinimum"); every
// frame in which the level plays, the due ones go in order to the level script's "fireTrigger".
// A node of the level's system layer only so that the tree ticks it; it draws nothing. Named
// "TRIGGERSYSTEM". Registered as "TriggerSystem" (base "SpriteExt"). Owned through its
// reference count (the level's and its layer's); owns its triggers; its level is borrowed
// weakly. Main thread only.
class TriggerSystem : public SpriteExt {
public:
    static constexpr const char* kClassName = "TriggerSystem";

    TriggerSystem();
    ~TriggerSystem() override;

    // ---- GameNode: update.
    void tick(int32_t elapsedMs) override { update(elapsedMs); }

    // ---- LuaObject: SpriteExt's set-up; "triggers" goes into the table as it is (not copied),
    // so that each trigger's description is the entry the level description holds.
    void setup(const QV::LuaVar& desc) override;

    // ---- TriggerSystem
    // Set by the level before it loads the system.
    void setLevel(Level* owner);
    Level* getLevel() const;
    // Makes a trigger of every entry of the table's "triggers" (left there by the set-up), in
    // table order, each counting its delay from lastTriggerTime (0 while
    // that is not above 0). An entry that is no table is logged and skipped.
    void load();
    // One entry (see the source for the steps): dropped when the level's "shouldCreateTrigger"
    // answers exactly false; otherwise a trigger at base + its delay, inserted after every
    // trigger of a fire time not above its own.
    void parseTrigger(const QV::LuaVar& entry, int32_t base);
    // The fire time of the latest trigger; -1 without triggers.
    int32_t lastTriggerTime() const;
    // The tick: SpriteExt's, then, while the level plays and its elapsed time is above 0, every
    // due trigger in order to "fireTrigger"(level, name, description), until one answers
    // "yield" (the rest then go on the next frames).
    void update(int32_t dt);

    const QV::QVVector<boost::shared_ptr<Trigger>>& getTriggers() const { return triggers; }
    int32_t getNextTrigger() const { return nextTrigger; }

    // The Lua class "TriggerSystem" (base "SpriteExt"), in TriggerSystemLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

private:
    // The entry's delay in ms before tuning.
    int32_t readDelay(const QV::LuaVar& entry, const QV::LuaVar& levelTable) const;

    QV::WeakPtr<Level> level;
    QV::QVVector<boost::shared_ptr<Trigger>> triggers;  // ascending fire time; equal times in creation order
    int32_t nextTrigger = 0;                             // the first not yet fired
};
