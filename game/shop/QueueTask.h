#pragma once
#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include <functional>

#include "game/level/WorkTask.h"

namespace QV {
class LuaState;
}

// A character's wait in a queue: the character first walks to the queue place it holds (the walk
// waits there until the place is at the front), then the object the place belongs to becomes the
// work object and the work starts as any work does. A cancel does not reach the object's
// "onWorkCancel": it raises the task's cancelled signal instead, so that the queue can react.
// Registered as "QueueTask" (base "WorkTask"), with no names of its own. Owned like every task.
// Main thread only.
class QueueTask : public WorkTask {
public:
    static constexpr const char* kClassName = "QueueTask";

    QueueTask();
    ~QueueTask() override;

    // ---- Task
    // The place's object becomes the work object (when the actor is a character holding a place
    // that names an object), then the work's start.
    bool taskStart() override;
    // The cancelled signal; the work object hears nothing.
    void cancel() override;
    // The actor's queue place; no place for an actor that is no character or holds none.
    Target getWorkTarget() override;

    // ---- QueueTask
    // The caller keeps the connection (in a scoped connection, for instance).
    boost::signals2::connection connectCancelled(const std::function<void()>& slot);

    // The Lua class "QueueTask" (base "WorkTask"), in QueueTaskLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

private:
    boost::signals2::signal<void()> cancelledSignal;
};
