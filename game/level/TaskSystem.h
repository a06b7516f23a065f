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
// "createAnimation", looked up by name, run to their end at once), the queued tasks not yet given
// to an actor (pending) and the started ones (running), both in order, which the level and the
// objects search and the level asks about the pointer, and the skipping mode. Registered as
// "TaskSystem" (base "GameNode"). Owned by the level through its reference count; holds every
// listed animation and task. Main thread only.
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
    // Whether a scripted animation holds the actor; animations hold no actors yet, so never.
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
