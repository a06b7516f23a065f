#pragma once
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <cstdint>

#include "engine/core/Interface.h"
#include "engine/core/Point.h"
#include "engine/core/QVVector.h"
#include "engine/core/WeakPtr.h"
#include "game/level/Target.h"

namespace QV {
class Lockable;
class LuaState;
class LuaVar;
}  // namespace QV

class GridNode;
class Task;
class TaskSystem;

// A hold on an actor's lock (Actor::lockTasks): while locked it owns exactly one count on the
// counter. A copy of a locked handle takes a count of its own, assigning over a locked handle
// releases its count first, and destroying a locked handle releases it once. A plain value.
class ActorLockHandle {
public:
    ActorLockHandle() = default;
    // Takes a count on the counter in that mode; locked is the lock's answer (true without a
    // counter).
    ActorLockHandle(boost::shared_ptr<QV::Lockable> counter, int32_t mode);
    ActorLockHandle(const ActorLockHandle& other);
    ActorLockHandle& operator=(const ActorLockHandle& other);
    ~ActorLockHandle();

    // Gives the count back (a handle without a counter just stops being locked).
    void release();
    bool isLocked() const { return locked; }

private:
    boost::shared_ptr<QV::Lockable> counter;
    int32_t mode = 0;
    bool locked = false;
};

// The task-owning part of every level object (Object's second base): the tasks the level's task
// system assigned to it (held weakly, in assignment order; the first is the current one), a weak
// link to that task system taken when the actor is made, whether it takes tasks at all, and a
// lock count that pauses its task processing while above zero. The hooks from acceptsTask to
// onTaskCancel are the native bodies of the Lua names of the same name; the scheduler calls them
// through the owner's Lua table, so a script's function replaces them. The owner answers where
// its work happens, its position and its Lua table. Lives inside its owner. Main thread only.
class Actor : public QV::Interface {
public:
    // Links to the current level's task system, when there is one.
    Actor();
    // A fresh actor, as a new one: no tasks, its own link and lock, accepting.
    Actor(const Actor& other);
    Actor& operator=(const Actor&) = delete;
    // Leaves every scripted animation of its task system; its tasks are not cancelled, but its
    // running ones leave the running list (nothing else could ever finish them).
    ~Actor() override;

    // ---- Actor, in the order derived classes override them
    // The per-frame task step: while the task-system link lives and the lock count is below 1,
    // the task system's updateActor for this actor. Returns dt. Named apart from the node's
    // update, which an object inherits too.
    virtual int32_t updateTasks(int32_t dt);
    // Whether the task may be queued: the task's own canBeAdded.
    virtual bool canAddTask(Task* task);
    // True only while accepting and when the task's actor is this one.
    virtual bool acceptsTask(Task* task) const;
    virtual void onTaskAssigned(Task* task);
    virtual bool onTaskStart(Task* task);
    // True would end the task.
    virtual bool default_onTaskUpdate(Task* task, int32_t dt);
    virtual void onTaskFinishing(Task* task);
    virtual void onTaskFinished(Task* task);
    virtual void onTaskCancel(Task* task);
    // The owning object's Lua table (an Object answers its own, hiding the LuaObject accessor
    // of the same name).
    virtual const QV::LuaVar& getLuaTable() const = 0;
    // Where work for the actor happens and walks to it end.
    virtual Target getTarget() const = 0;
    // The grid node of getTarget in the current level's grid; null without one.
    virtual GridNode* getGridNode() const;
    // The owner's position in level coordinates. Named apart from GameNode::getPosition, which
    // an object inherits too and whose meaning (the node's own x and y) must not change.
    virtual QV::Point_t<float> getActorPosition() const = 0;

    // ---- Tasks
    // Sets this actor on the task; then, while the task system lives, queues it at the end of
    // its pending list when the task's actor agrees (canAddTask; a task reporting no actor is
    // queued as it is). The task; null for null.
    Task* addTask(const boost::shared_ptr<Task>& task);
    // The same, at the front of the pending list.
    Task* addTaskAtFront(const boost::shared_ptr<Task>& task);
    // Cancels every task of the list through the task system, in list order, over a copy; one
    // that a hook already took out of the list is passed over.
    void cancelTasks();
    // Cancels the current task (the first entry, while it lives) through the task system.
    void cancelCurrentTask();
    // Takes the entries of this task, and those of tasks that are gone, out of the list.
    void removeTask(const Task* task);
    // The current task's per-frame hook: the owner's Lua "onTaskUpdate"(task, dt) when its table
    // has a true value there, else default_onTaskUpdate. True ends the task.
    bool runTaskUpdate(Task* task, int32_t dt);
    // A handle holding the lock in mode 1 (locked when the lock agreed).
    ActorLockHandle lockTasks();
    // No task in the list, and no pending task for the actor (which asks its "acceptsTask").
    bool isIdle();
    // Whether the list still names the task.
    bool hasTask(const Task* task) const;
    // The entries of the task list, live or not.
    int32_t taskCount() const { return tasks.size(); }
    // The task system behind the link, or null. Borrowed.
    TaskSystem* getTaskSystem() const;
    bool isAcceptingTasks() const { return acceptingTasks; }
    void setAcceptingTasks(bool on) { acceptingTasks = on; }
    // The lock's count: above 0 the actor's tasks stand still.
    int32_t getLockCount() const;
    const boost::shared_ptr<QV::Lockable>& getLock() const { return lock; }

    // Binds the actor's Lua members into an owner's class, before the class's own: the hooks,
    // "cancelTasks", "cancelCurrentTask" and the setter "acceptingTasks". In ActorLua.cpp.
    static void bindMembers(QV::LuaState* state, QV::LuaVar& cls);

    // Read and changed by the task system and the owners.
    QV::QVVector<boost::weak_ptr<Task>> tasks;
    QV::WeakPtr<TaskSystem> taskSystem;
    bool acceptingTasks = true;
    boost::shared_ptr<QV::Lockable> lock;
};
