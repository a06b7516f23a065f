#pragma once
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/QVVector.h"
#include "engine/core/SmartPtr.h"
#include "engine/core/utf8string.h"
#include "engine/scene/GameNode.h"

namespace QV {
class LuaState;
class LuaVar;
class Modifier;
}  // namespace QV

class Actor;
class Task;
class TasksAnimation;

// The level's task scheduler: a node named "TASKSYSTEM" that is never linked into the scene; the
// level keeps it and ticks it. What it has so far: the scripted animations (made by its script's
// "createAnimation", looked up by name, stepped every frame, run to their end at once), the
// queued tasks not yet given to an actor (pending) and the started ones (running), both in
// order, which the level and the objects search and the level asks about the pointer, and the
// skipping mode. An actor's step runs its current task and, once it has none, starts the first
// pending task queued for it (tasks without an actor wait: no script picks them yet; nor does a
// walk to the work target come first yet). Registered as "TaskSystem" (base "GameNode"). Owned by
// the level through its reference count; holds every listed animation and task. Main thread only.
class TaskSystem : public QV::GameNode {
public:
    static constexpr const char* kClassName = "TaskSystem";
    // A test of one task; the task is held while it runs.
    using TaskPredicate = boost::function<bool(Task&)>;

    TaskSystem();
    ~TaskSystem() override;

    // ---- GameNode
    // The per-frame step (dt in ms): every listed scripted animation stepped by dt (stepAnimation),
    // in list order over a copy; one that is then removed or finished is finished and unlisted.
    // Nothing while the current level is suspended.
    void tick(int32_t elapsedMs) override;

    // ---- TaskSystem
    // The per-frame task step of one actor (dt in ms): its current task (the first live entry
    // of its list) stepped by updateTask and finished when done; only when it has no task at all
    // (and accepts tasks and no scripted animation holds it), the first pending task queued for
    // it is started (assignAndStart), refused ones dropped, at most 999 tries. Nothing for null.
    void updateActor(Actor* actor, int32_t dt);
    // The first pending task that reports this actor while the actor accepts tasks, or null.
    boost::shared_ptr<Task> pickNextTask(Actor* actor);
    // Whether a pending task waits for the actor (pickNextTask finds one). The actor's own list
    // holds only started tasks: between two of them, as in the frame after one finished, only
    // this tells that more is to come.
    bool hasTaskFor(Actor* actor) { return pickNextTask(actor) != nullptr; }
    // Gives the task to the actor (may be null): set on the task and appended to the actor's
    // list, then Task::startTask; a refusal cancels it (false). Started: appended to running and
    // taken out of pending. While skipping, the mode becomes the task's skippable.
    bool assignAndStart(const boost::shared_ptr<Task>& task, Actor* actor);
    // One step of a started task (dt in ms): Task::tickTask, then, while skipping, Task::skipTask;
    // true when either is done. Both are asked.
    bool updateTask(Task* task, Actor* actor, int32_t dt);
    // Task::finishTask, the task out of the actor's list, removed and finished, out of running.
    void finishTask(Task* task, Actor* actor);
    // Task::cancelTask, the task out of the actor's list, removed and finished. The lists of
    // the task system stay as they are.
    void cancelTask(Task* task, Actor* actor);
    // Cancels the actor's pending tasks (taking them out of pending), then the tasks of its own
    // list, in order; with walksOnly only those whose Task::isWalk is true. Nothing for null.
    void cancelAllTasksFor(Actor* actor, bool walksOnly = false);
    // The number of running, then pending, tasks that the predicate accepts.
    int32_t countTasksMatching(const TaskPredicate& predicate);
    // The first pending task that the predicate accepts, or null.
    boost::shared_ptr<Task> findPendingTask(const TaskPredicate& predicate);
    // Whether a listed scripted animation holds the actor: an exclusive one holds every actor,
    // another the actors it lists.
    bool isActorInAnimation(const Actor* actor) const;
    // Runs the skippable scripted animations to their end; not yet (skipAnimation runs one).
    void skipAnimations() {}

    // ---- Scripted animations
    // The object that the task system's Lua "createAnimation"(self, name, params, root) returns,
    // when it is a TasksAnimation; else (no such function, a failing call, another value) null.
    // Not listed here: the script lists what it makes. Borrowed: the script's owner keeps it.
    TasksAnimation* createAnimation(const QV::utf8string& name, const QV::LuaVar& params, const QV::LuaVar& root);
    // The first listed animation of exactly that name, or null. Borrowed.
    TasksAnimation* getScriptedAnimation(const QV::utf8string& name);
    // One step of dt ms of the modifier, as a frame steps it; what was attached in the current
    // frame takes part (so a script's newly built animation moves before its first frame). Held
    // meanwhile. True when it is removed or finished afterwards; false for null.
    bool stepAnimation(QV::Modifier* animation, int32_t dt);
    // Runs the modifier to its end at once: with the skipping mode on, steps of 16,777,215 ms
    // until it is removed or finished, then its finish(); the mode comes back as it was. False,
    // not finished, when 1000 steps did not end it (and for null). The modifier is held meanwhile.
    bool skipAnimation(QV::Modifier* animation);
    // Whether the player may skip now: some listed animation is skippable at any time, or its
    // timer has run out and it holds no task that must not be skipped.
    bool hasSkippableAnimation() const;
    const QV::QVVector<boost::shared_ptr<Task>>& getRunning() const { return running; }
    const QV::QVVector<boost::shared_ptr<Task>>& getPending() const { return pending; }

    // The Lua class "TaskSystem" (base "GameNode"), in TaskSystemLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

private:
    QV::SmartPtr<TaskSystem> hold();

public:
    // Scripted animations in creation order.
    QV::QVVector<boost::shared_ptr<TasksAnimation>> animations;
    // Queued tasks not yet given to an actor, in queue order.
    QV::QVVector<boost::shared_ptr<Task>> pending;
    // The started tasks in start order; each is held while it runs.
    QV::QVVector<boost::shared_ptr<Task>> running;
    // The skipping mode: on while an animation is skipped.
    bool skipping = false;
};
