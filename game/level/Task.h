#pragma once
#include <boost/shared_ptr.hpp>

#include "engine/core/SmartPtr.h"
#include "engine/core/WeakPtr.h"
#include "engine/core/utf8string.h"
#include "engine/modifiers/Modifier.h"
#include "game/level/Object.h"
#include "game/level/Target.h"
#include "game/level/Timer.h"

namespace QV {
class GameNode;
class LuaState;
}  // namespace QV

class Actor;
class TaskSystem;

// One unit of work of one actor, run by the level's task scheduler (TaskSystem) and, being a
// modifier, also inside modifier trees, where its modifier steps (modifierStart, modifierUpdate,
// modifierFinish) route into the same scheduler operations. A plain task is a wait: done once its
// timer has run its duration (0 ends at the first step, a negative one never by time). The
// task's own start, update and finish are named taskStart, taskUpdate and taskFinish, apart from
// the modifier's. Registered as "Task" (base "Modifier"). Owned through shared pointers (the task
// system's lists, modifier trees); an actor's task list holds it weakly. Main thread only.
class Task : public QV::Modifier {
public:
    static constexpr const char* kClassName = "Task";

    // A wait of 0 ms. Every constructor takes the current level's task system (none without a
    // level).
    Task();
    // A wait of 0 ms for that actor.
    explicit Task(Actor* actor);
    // A wait of duration ms (negative: until something else ends it).
    explicit Task(int32_t duration);
    ~Task() override;

    // ---- Modifier: inside a modifier tree the task is assigned, stepped and finished through
    // its task system (without one it ends at once).
    int32_t update(int32_t dt) override { return modifierUpdate(dt); }
    void start() override { modifierStart(); }
    void finish() override { modifierFinish(); }

    // ---- Task, in the order derived tasks override them
    // Whether the task may be queued for its actor; true here.
    virtual bool canBeAdded();
    // Whether the task agrees to start; false makes the scheduler cancel it. True here.
    virtual bool taskStart();
    // The step while it is its actor's current task (dt in ms); true: done. taskUpdate here.
    virtual bool tick(int32_t dt);
    // Told when the scheduler finishes it, and when it cancels it. Nothing here.
    virtual void taskFinish();
    virtual void cancel();
    // A click at (x, y) in the level's space; true takes it. Not taken here.
    virtual bool click(float x, float y);
    // Asked after tick while the scheduler is skipping; true: done. True here.
    virtual bool skip();
    // Where the actor must stand before the task starts: none here.
    virtual Target getWorkTarget();
    // The object the pointer should highlight while the task runs; none here.
    virtual QV::SmartPtr<Object> getMouseOverObject();
    // The timer test: while the timer is active and finite it runs dt on (saturating); true once
    // it has run its duration.
    virtual bool taskUpdate(int32_t dt);
    // Whether the task walks its actor somewhere (the scheduler can cancel only the walks).
    virtual bool isWalk() const { return false; }

    // ---- The modifier steps
    // A script "condition" (the table's "evaluateActorSetting"("condition") answering false)
    // ends it unassigned, no hook run; else the task system's assignAndStart, whose refusal ends
    // it.
    void modifierStart();
    // The task system's updateTask; done hands the whole dt on (and finishes), else -1.
    int32_t modifierUpdate(int32_t dt);
    // Once: the finished mark first, then the task system's finishTask.
    void modifierFinish();

    // ---- Actor
    // Stores the actor and links to the node that carries it (an actor that is no node is never
    // reported by getActor).
    void setActor(Actor* value);
    // The actor while the node that carries it lives; else null. Without an actor, a set name is
    // looked up in the current level on every call until it is found. Borrowed.
    Actor* getActor() const;
    // Stores a name to look the actor up by; the actor already set stays.
    void setActorName(const QV::utf8string& name) { actorName = name; }
    const QV::utf8string& getActorName() const { return actorName; }
    // The task system taken at construction while it lives; else null. Borrowed.
    TaskSystem* getTaskSystem() const;

    // The Lua class "Task" (base "Modifier"), in TaskLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

private:
    // The name lookup changes them from the const getActor.
    mutable Actor* actor = nullptr;  // not owned; counts only while actorNode lives
    mutable QV::WeakPtr<QV::GameNode> actorNode;
    QV::utf8string actorName;
    QV::WeakPtr<TaskSystem> taskSystem;

public:
    // The wait: its duration is the task's (Lua "duration").
    Timer timer{0, true};
    // Whether the task may be passed over while the scheduler skips.
    bool skippable = true;
    // For scripts only.
    bool skipped = false;
};
