#pragma once
#include <boost/shared_ptr.hpp>

#include "engine/core/SmartPtr.h"
#include "engine/core/WeakPtr.h"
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
// modifier, also inside modifier trees, where its modifier steps route into the same scheduler
// operations. A plain task is a wait: done once its timer has run its duration (0 ends at the
// first step, a negative one never by time). The scheduler calls the task's own operations
// (startTask ... updateTask), named apart from the modifier's start, update and finish. Registered
// as "Task" (base "Modifier"). Owned through shared pointers (the task system's lists, modifier
// trees); an actor's task list holds it weakly. Main thread only.
class Task : public QV::Modifier {
public:
    static constexpr const char* kClassName = "Task";

    // A wait of 0 ms. Every constructor takes the current level's task system (none without a
    // level).
    Task();
    // A wait of duration ms (negative: until something else ends it).
    explicit Task(int32_t duration);
    ~Task() override;

    // ---- Modifier: inside a modifier tree the task is assigned, stepped and finished through
    // its task system (without one it ends at once).
    // The step: the task system's updateTask; done hands the whole dt on (and finishes), else -1.
    int32_t update(int32_t dt) override;
    // Replaces the base start: a script "condition" (the table's "evaluateActorSetting"("condition")
    // answering false) ends it unassigned; else the task system's assignAndStart, whose refusal
    // ends it.
    void start() override;
    // Once: the finished mark, then the task system's finishTask.
    void finish() override;

    // ---- Task, in the order derived tasks override them
    // Whether the task may be queued for its actor; true here.
    virtual bool canBeAdded();
    // Whether the task agrees to start; false makes the scheduler cancel it. True here.
    virtual bool startTask();
    // The step while it is its actor's current task (dt in ms); true: done. updateTask here.
    virtual bool tickTask(int32_t dt);
    // Told when the scheduler finishes it, and when it cancels it. Nothing here.
    virtual void finishTask();
    virtual void cancelTask();
    // A click at (x, y) in the level's space; true takes it. Not taken here.
    virtual bool click(float x, float y);
    // Asked after tickTask while the scheduler is skipping; true: done. True here.
    virtual bool skipTask();
    // Where the actor must stand before the task starts: none here.
    virtual Target getWorkTarget();
    // The object the pointer should highlight while the task runs; none here.
    virtual QV::SmartPtr<Object> getMouseOverObject();
    // The timer test: while the timer is active and finite it runs dt on; true once it has run
    // its duration.
    virtual bool updateTask(int32_t dt);
    // Whether the task walks its actor somewhere (the scheduler can cancel only the walks).
    virtual bool isWalk() const { return false; }

    // ---- Actor
    // Stores the actor and links to the node that carries it (an actor that is no node is never
    // reported by getActor).
    void setActor(Actor* value);
    // The actor while the node that carries it lives; else null. Borrowed.
    Actor* getActor() const;
    // The task system taken at construction while it lives; else null. Borrowed.
    TaskSystem* getTaskSystem() const;

    // The Lua class "Task" (base "Modifier"), in TaskLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

    // The wait: its duration is the task's (Lua "duration").
    Timer timer{0, true};
    // Whether the task may be passed over while the scheduler skips.
    bool skippable = true;
    // For scripts only.
    bool skipped = false;

private:
    Actor* actor = nullptr;              // not owned; counts only while actorNode lives
    QV::WeakPtr<QV::GameNode> actorNode;
    QV::WeakPtr<TaskSystem> taskSystem;
};
