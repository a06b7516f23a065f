#pragma once
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/QVVector.h"
#include "engine/core/SmartPtr.h"
#include "engine/scene/GameNode.h"

namespace QV {
class LuaState;
}

class Actor;
class Task;

// The level's task scheduler: a node named "TASKSYSTEM" that is never linked into the scene; the
// level keeps it and ticks it. What it has so far: the queued tasks not yet given to an actor
// (pending) and the started ones (running), both in order, which the level and the objects
// search and the level asks about the pointer. Registered as "TaskSystem" (base "GameNode").
// Owned by the level through its reference count; holds every listed task. Main thread only.
class TaskSystem : public QV::GameNode {
public:
    static constexpr const char* kClassName = "TaskSystem";
    // A test of one task; the task is held while it runs.
    using TaskPredicate = boost::function<bool(Task&)>;

    TaskSystem();
    ~TaskSystem() override;

    // ---- GameNode
    // The per-frame step (dt in ms); the scripted animations it will run come later.
    void tick(int32_t elapsedMs) override;

    // ---- TaskSystem
    // The per-frame task step of one actor (dt in ms); the scheduling comes later.
    void updateActor(Actor* actor, int32_t dt);
    // The number of running, then pending, tasks that the predicate accepts.
    int32_t countTasksMatching(const TaskPredicate& predicate);
    // The first pending task that the predicate accepts, or null.
    boost::shared_ptr<Task> findPendingTask(const TaskPredicate& predicate);
    // Whether a scripted animation holds the actor; none runs yet, so never.
    bool isActorInAnimation(const Actor* actor) const;
    // Runs the skippable scripted animations to their end; there are none yet.
    void skipAnimations() {}
    const QV::QVVector<boost::shared_ptr<Task>>& getRunning() const { return running; }
    const QV::QVVector<boost::shared_ptr<Task>>& getPending() const { return pending; }

    // The Lua class "TaskSystem" (base "GameNode"), in TaskSystemLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

private:
    QV::SmartPtr<TaskSystem> hold();

public:
    // Queued tasks not yet given to an actor, in queue order.
    QV::QVVector<boost::shared_ptr<Task>> pending;
    // The started tasks in start order; each is held while it runs.
    QV::QVVector<boost::shared_ptr<Task>> running;
};
