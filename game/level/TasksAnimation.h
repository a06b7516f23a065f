#pragma once
#include <cstdint>

#include "engine/core/QVVector.h"
#include "engine/modifiers/ModifierGroup.h"
#include "game/level/Actor.h"
#include "game/level/Timer.h"

namespace QV {
class LuaState;
}

// A scripted animation: a modifier group whose contents are tasks and modifiers of several
// actors, played as one staged sequence (a story scene, the introductions, the end of a shift).
// It starts once its actors are free (all of the level's tasks, when exclusive), then holds one
// lock on each so that they pick no other work, counts the time since its start, runs its
// contents, and is finished once its contents and continuations are empty, which lets the actors
// go. The level's task system keeps the running ones, creates them from scripts and skips
// them. Registered as "TasksAnimation" (base "ModifierGroup") with the write-only properties
// "exclusive", "animSkippable", "allowAutoSkip" and the method "getActors". Owned through shared
// pointers like every modifier; its actor list does not own the actors. Main thread only.
class TasksAnimation : public QV::ModifierGroup {
public:
    static constexpr const char* kClassName = "TasksAnimation";
    // The time after its start from which the player may skip an animation seen before.
    static constexpr int32_t kSkipAfterMs = 1000;

    TasksAnimation();
    // The locks still held are released with their handles.
    ~TasksAnimation() override;

    // ---- Modifier
    // Before the start: dt back while it cannot start, else it locks each listed actor once and
    // starts (the task system's Lua "onAnimationStarted"(self)). Then the timer, the group's own
    // step, the purge of its finished members; once contents and continuations are empty it
    // finishes and, the first time, unless the task system reported the end already, calls the
    // task system's "onAnimationFinished"(self).
    int32_t updateChildren(int32_t dt, int32_t key) override;
    // Once: sets the finished state and releases every lock (the contents stay as they are).
    void finish() override;

    // ---- TasksAnimation
    // Exclusive: no task of the current level's task system runs (also true without a level or
    // task system). Otherwise: none of the listed actors has a task.
    bool canStart() const;
    // The current level's task system's Lua function of that name, when its script defined one,
    // called as a method with this animation.
    void callTaskSystemHook(const char* name);
    // Whether some task at any depth below the animation (its continuations, its contents and
    // theirs) is not skippable.
    bool hasUnskippableTask() const;

    // The Lua class "TasksAnimation" (base "ModifierGroup"), in TasksAnimationLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

    // Fields in their order; the task system reads and writes them.
    QV::QVVector<Actor*> actors;  // taking part; not owned, so an actor must leave before it goes
    QV::QVVector<ActorLockHandle> locks;  // one per actor while it plays
    bool exclusive = false;       // needs the whole task system: waits for no task at all
    bool started = false;
    Timer timer{kSkipAfterMs, true};  // time since the start
    bool animSkippable = true;        // the player may skip it at any time
    bool finishReported = false;      // the task system reported the end of all animations
    bool allowAutoSkip = true;        // the task system's skip-all may skip it
};
