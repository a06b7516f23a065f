#pragma once
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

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
class Object;
class Target;
class Task;
class TasksAnimation;

// The level's task scheduler: a node named "TASKSYSTEM" that is never linked into the scene; the
// level keeps it and ticks it. It keeps the scripted animations (made by its script's
// "createAnimation", looked up by name, stepped every frame, run to their end at once), the
// queued tasks not yet given to an actor (pending) and the started ones (running), both in
// order, and the skipping mode. An actor's step runs its current task and, once it has none,
// hands it the first pending task that is its own or no one's and that its Lua "acceptsTask"
// takes, walking it to the task's work target first (through the walk maker that the game
// installs). Every step is told to the actor's and the scheduler's Lua hooks; the hooks may add,
// cancel or finish tasks and destroy nodes, so every walk here goes over a copy or by index and
// holds what it stands on. Registered as "TaskSystem" (base "GameNode"). Owned by the level
// through its reference count; holds every listed animation and task. Main thread only.
class TaskSystem : public QV::GameNode {
public:
    static constexpr const char* kClassName = "TaskSystem";
    // A test of one task; the task is held while it runs.
    using TaskPredicate = boost::function<bool(Task&)>;
    // Makes the walk of an actor to a target (null: no walk). The walk class lives with the
    // characters above this library, which install the maker when the game's classes register.
    using WalkMaker = boost::function<boost::shared_ptr<Task>(Actor*, const Target&)>;

    TaskSystem();
    ~TaskSystem() override;

    // ---- GameNode
    // The per-frame step (dt in ms): every listed scripted animation stepped by dt (stepAnimation),
    // in list order over a copy; one that is then removed or finished is finished and unlisted.
    // One that was removed or finished before its turn (by a skip or a script earlier in this
    // step) is not stepped again, only finished and unlisted. Nothing while the current level is
    // suspended.
    void tick(int32_t elapsedMs) override;

    // ---- Queueing
    // The value as a modifier (Modifier::modifierFromLua): a task is queued at the end (or the
    // front) of pending unless its actor's canAddTask refuses it. The task, or null for anything
    // else and for a refused task.
    Task* addTask(const QV::LuaVar& value);
    Task* addTaskAtFront(const QV::LuaVar& value);
    // The same test and insertion at the front for a task; false for null or a refused one.
    bool addTaskAtFront(const boost::shared_ptr<Task>& task);

    // ---- Scheduling
    // The first pending task that reports no actor or this one and that the actor's Lua
    // "acceptsTask"(task) takes; it stays pending. Null for a null actor or when none is taken.
    boost::shared_ptr<Task> pickNextTask(Actor* actor);
    // Gives the task to the actor (may be null): set on the task, appended to the actor's list
    // and told ("onTaskAssigned"); then the scheduler's "onTaskStart" (true refuses) and
    // Task::taskStart (false refuses). Refused: the cancel sequence, false. Started: the actor's
    // "onTaskStart", appended to running, out of pending. While skipping, the mode becomes the
    // task's skippable either way.
    bool assignAndStart(const boost::shared_ptr<Task>& task, Actor* actor);
    // One step of a started task (dt in ms): the actor's runTaskUpdate (with an actor),
    // Task::tick, then, only while skipping, Task::skip; all are asked, true when any is done.
    bool updateTask(Task* task, Actor* actor, int32_t dt);
    // The actor's "onTaskFinishing", the scheduler's "onTaskFinish", Task::taskFinish, the
    // actor's "onTaskFinished" and the task out of its list; removed and finished; out of running.
    void finishTask(Task* task, Actor* actor);
    // Task::cancel, the actor's "onTaskCancel", the scheduler's "onTaskCancel", the task out of
    // the actor's list; removed and finished. Pending and running stay as they are: the callers
    // that cancel listed tasks unlist them themselves.
    void cancelTask(Task* task, Actor* actor);
    // A single cancellation (the Lua "cancelTask", the actor's cancelTasks and
    // cancelCurrentTask): cancelTask, then the task's first entries out of pending and running,
    // so that a cancelled task takes no clicks, is not counted and is never picked again.
    void cancelSingleTask(Task* task, Actor* actor);
    // The per-frame task step of one actor (dt in ms): its current task (the first live entry
    // of its list) stepped by updateTask and finished when done; only when its list is empty
    // (and it accepts tasks and no scripted animation holds it) are pending tasks picked, at most
    // 999 tries: a task whose work target is elsewhere gets the walk there first (and is picked
    // again after it), a refused one is dropped, the first start ends the tries. Nothing for null.
    void updateActor(Actor* actor, int32_t dt);
    // Cancels the actor's pending tasks (taking them out of pending), then the tasks of its own
    // list, in order; with walksOnly only those whose Task::isWalk is true. Nothing for null.
    void cancelAllTasksFor(Actor* actor, bool walksOnly = false);
    // The same for the actor's work tasks at that object.
    void abortWorkTasksFor(Actor* actor, Object* object);

    // ---- Questions
    // Whether a pending task waits for the actor (pickNextTask finds one). The actor's own list
    // holds only started tasks: between two of them only this tells that more is to come.
    bool hasTaskFor(Actor* actor) { return pickNextTask(actor) != nullptr; }
    // hasTaskFor, or a scripted animation holds the actor.
    bool hasAnyTaskFor(Actor* actor) { return hasTaskFor(actor) || isActorInAnimation(actor); }
    // The first running (pending) task that the predicate accepts, or null.
    boost::shared_ptr<Task> findRunningTask(const TaskPredicate& predicate);
    boost::shared_ptr<Task> findPendingTask(const TaskPredicate& predicate);
    // The number of running, then pending, tasks that the predicate accepts.
    int32_t countTasksMatching(const TaskPredicate& predicate);
    // Whether the task is a work task at that object.
    static bool isWorkTaskOn(const Object* object, const Task& task);
    // Whether the task is a work task of that actor.
    static bool isWorkTaskOfActor(const Actor* actor, const Task& task);
    // Whether a listed scripted animation holds the actor: an exclusive one holds every actor,
    // another the actors it lists.
    bool isActorInAnimation(const Actor* actor) const;
    // Takes the actor's first entry out of every listed animation's actors.
    void removeActorFromAnimations(const Actor* actor);
    // Takes the listed tasks out of `running`, with no hook and no cancel: their actor is being
    // destroyed, and only that actor's updates could ever finish them, so they would stay listed
    // (and grow the list) for the rest of the level.
    void dropRunningTasks(const QV::QVVector<boost::weak_ptr<Task>>& tasks);

    // The maker of the walks in front of tasks; an empty one makes none (the task is then
    // assigned where the actor stands). Shared by every task system.
    static void setWalkMaker(const WalkMaker& maker);

// ---- Scripted animations
    // A new scripted animation set up from the description and listed. When there is a current
    // profile and it had not seen the animation's name at its episode, shift and level (which
    // records it), the timer is stopped at 0: a first showing offers no skip by time. Every value
    // of the actors table that is a live object with an actor part joins its actors once; other
    // values are passed over. The animation's Lua table.
    QV::LuaVar newAnimation(const QV::LuaVar& description, const QV::LuaVar& actors);
    // A level trigger: only the type "animation" with a string "name" is taken (true): a string
    // "upgradeGroup" appends "-" and the profile's selection for that group (empty, and entered
    // empty, when the profile has none), then createAnimation(name, "params", "root"), whose
    // result is not used. Anything else: false, nothing changed.
    bool handleTrigger(const QV::utf8string& type, const QV::LuaVar& trigger);
    // The object that the task system's Lua "createAnimation"(self, name, params, root) returns,
    // when it is a TasksAnimation; else (no such function, a failing call, another value) null.
    // Not listed here: the script lists what it makes. Borrowed: the script's owner keeps it.
    TasksAnimation* createAnimation(const QV::utf8string& name, const QV::LuaVar& params, const QV::LuaVar& root);
    // The first listed animation of exactly that name, or null. Borrowed.
    TasksAnimation* getScriptedAnimation(const QV::utf8string& name);
    // Marks the first listed animation of exactly that name removed: the next tick finishes and
    // unlists it. Nothing when no animation has the name.
    void removeAnimation(const QV::utf8string& name);
    // The end of the level: every listed animation, in order, marked as reported and told to the
    // current level's task system's Lua "onAnimationFinished"(animation). The list stays.
    void onAnimationFinished();
    // One step of dt ms of the modifier, as a frame steps it; what was attached in the current
    // frame takes part (so a script's newly built animation moves before its first frame). Held
    // meanwhile. True when it is removed or finished afterwards; false for null.
    bool stepAnimation(QV::Modifier* animation, int32_t dt);
    // Runs the modifier to its end at once: with the skipping mode on, steps of 16,777,215 ms
    // until it is removed or finished, then its finish(); the mode comes back as it was. False,
    // not finished, when 1000 steps did not end it (and for null). The modifier is held meanwhile.
    bool skipAnimation(QV::Modifier* animation);
    // The skip control: with the skipping mode on, the front animation run to its end by
    // skipAnimation and unlisted, again and again (at most 999 times), while the front allows the
    // skip-all; it stops at an empty list, at a front that does not allow it, at a skip that
    // gives up, and once a task that must not be skipped switched the mode off. The mode comes
    // back as it was.
    void skipAnimations();
    // Whether the player may skip now: some listed animation is skippable at any time, or its
    // timer has run out and it holds no task that must not be skipped.
    bool hasSkippableAnimation() const;
    const QV::QVVector<boost::shared_ptr<Task>>& getRunning() const { return running; }
    const QV::QVVector<boost::shared_ptr<Task>>& getPending() const { return pending; }

    // The Lua class "TaskSystem" (base "GameNode"), in TaskSystemLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

private:
    QV::SmartPtr<TaskSystem> hold();
    // Queues the task unless its actor refuses it.
    bool queueTask(const boost::shared_ptr<Task>& task, bool atFront);
    // Cancels the actor's listed and own tasks that the test accepts (cancelAllTasksFor).
    void cancelTasksOf(Actor* actor, const boost::function<bool(Task&)>& qualifies);
    // The first task of the list that the predicate accepts, or null.
    boost::shared_ptr<Task> findIn(const QV::QVVector<boost::shared_ptr<Task>>& list, const TaskPredicate& predicate);
    // The scheduler's own Lua hook of that name, called as a method with the task.
    QV::LuaVar callHook(const char* name, Task* task);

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
