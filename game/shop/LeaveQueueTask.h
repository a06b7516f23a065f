#pragma once
#include "game/level/Task.h"

namespace QV {
class LuaState;
}

// A character's step out of the queue place it holds: its start gives the place up and lets the
// queue tidy up by its flags ("collapse", "groupedLines", "rearrange"), and a cancel does the
// same, so a character whose tasks are all cancelled still frees its place. Then it waits like a
// plain task (done at its first update by default). An actor that is no character, or holds no
// place, changes nothing. Registered as "LeaveQueueTask" (base "Task"), with no names of its own.
// Owned like every task. Main thread only.
class LeaveQueueTask : public Task {
public:
    static constexpr const char* kClassName = "LeaveQueueTask";

    LeaveQueueTask();
    ~LeaveQueueTask() override;

    // ---- Task
    // Leaves the queue; true.
    bool taskStart() override;
    // Leaves the queue as well.
    void cancel() override;

    // The Lua class "LeaveQueueTask" (base "Task"), in LeaveQueueTaskLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

private:
    void leaveQueue();
};
