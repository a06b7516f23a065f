#pragma once
#include "game/level/Task.h"

namespace QV {
class LuaState;
}

// A call made when the task's turn comes: its start runs the Lua "start" found through the task's
// table (its own field first, then its class and the bases) with the task. Only an explicit false
// refuses the start; nothing, nil, a failing call or no "start" at all let it start, after which
// it waits like a plain task. The creators put what is to run under "func"; the game's data
// scripts give the class a "start" that calls it. Registered as "CallTask" (base "Task"), with no
// names of its own. Owned like every task. Main thread only.
class CallTask : public Task {
public:
    static constexpr const char* kClassName = "CallTask";

    CallTask();
    ~CallTask() override;

    // ---- Task
    bool taskStart() override;

    // The Lua class "CallTask" (base "Task"), in CallTaskLua.cpp.
    static void registerLuaClass(QV::LuaState* state);
};
