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

// The task-owning part of every level object (Object's second base): the tasks the level's task
// system assigned to it (held weakly, in assignment order; the first is the current one), a weak
// link to that task system taken when the actor is made, whether it takes tasks at all, and a
// lock count that pauses its task processing while above zero. The owner answers where its work
// happens, its position and its Lua table. Lives inside its owner. Main thread only.
class Actor : public QV::Interface {
public:
    // Links to the current level's task system, when there is one.
    Actor();
    // A fresh actor, as a new one: no tasks, its own link and lock, accepting.
    Actor(const Actor& other);
    Actor& operator=(const Actor&) = delete;
    ~Actor() override;

    // ---- Actor, in the order derived classes override them
    // The per-frame task step: while the task-system link lives and the lock count is below 1,
    // the task system's updateActor for this actor. Returns dt.
    virtual int32_t updateTasks(int32_t dt);
    // The owning object's Lua table (an Object answers its own, hiding the LuaObject accessor
    // of the same name).
    virtual const QV::LuaVar& getLuaTable() const = 0;
    // Where work for the actor happens and walks to it end.
    virtual Target getTarget() const = 0;
    // The grid node of getTarget in the current level's grid; null without one.
    virtual GridNode* getTargetNode() const;
    // The owner's position in level coordinates. Named apart from GameNode::getPosition, which
    // an object inherits too and whose meaning (the node's own x and y) must not change.
    virtual QV::Point_t<float> getActorPosition() const = 0;

    // ---- Tasks
    // Sets this actor on the task; then, while the task system lives, queues it at the end of
    // its pending list when the task agrees (Task::canBeAdded). The task; null for null.
    Task* addTask(const boost::shared_ptr<Task>& task);
    // The entries of the task list, live or not.
    int32_t taskCount() const { return tasks.size(); }
    // The task system behind the link, or null. Borrowed.
    TaskSystem* getTaskSystem() const;
    bool isAcceptingTasks() const { return acceptingTasks; }
    void setAcceptingTasks(bool on) { acceptingTasks = on; }
    // The lock's count: above 0 the actor's tasks stand still.
    int32_t getLockCount() const;
    const boost::shared_ptr<QV::Lockable>& getLock() const { return lock; }

    // Binds the actor's Lua members into an owner's class, before the class's own: the setter
    // "acceptingTasks" (Lua truth). In ActorLua.cpp.
    static void bindMembers(QV::LuaState* state, QV::LuaVar& cls);

    // Read and changed by the task system and the owners.
    QV::QVVector<boost::weak_ptr<Task>> tasks;
    QV::WeakPtr<TaskSystem> taskSystem;
    bool acceptingTasks = true;
    boost::shared_ptr<QV::Lockable> lock;
};
