#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/QVVector.h"
#include "engine/scene/GameNode.h"

namespace QV {
class LuaState;
}

class Task;

// The level's task scheduler: a node named "TASKSYSTEM" that is never linked into the scene; the
// level keeps it and ticks it. What it has so far: the running tasks, in start order, which the
// level asks about the pointer and offers clicks to. Registered as "TaskSystem" (base
// "GameNode"). Owned by the level through its reference count. Main thread only.
class TaskSystem : public QV::GameNode {
public:
    static constexpr const char* kClassName = "TaskSystem";

    TaskSystem();
    ~TaskSystem() override;

    // ---- GameNode
    // The per-frame step (dt in ms); the scripted animations it will run come later.
    void tick(int32_t elapsedMs) override;

    // ---- TaskSystem
    // Runs the skippable scripted animations to their end; there are none yet.
    void skipAnimations() {}
    const QV::QVVector<boost::shared_ptr<Task>>& getRunning() const { return running; }

    // The Lua class "TaskSystem" (base "GameNode"), in TaskSystemLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

    // The started tasks in start order; each is held while it runs.
    QV::QVVector<boost::shared_ptr<Task>> running;
};
