#pragma once
#include "game/level/Task.h"

namespace QV {
class LuaState;
}

// A request, made when its turn comes, that the running shift send its characters out once more
// before it ends (asked again however often it is made before the shift reads it); the task
// itself never runs: its start refuses, and a skip also makes the request. Without a running
// shift it only answers. Registered as "ExitAllCharactersTask" (base "Task"), with no names of its
// own. Owned like every task. Main thread only.
class ExitAllCharactersTask : public Task {
public:
    static constexpr const char* kClassName = "ExitAllCharactersTask";

    ExitAllCharactersTask();
    ~ExitAllCharactersTask() override;

    // ---- Task
    // The request; false.
    bool taskStart() override;
    // The request; true.
    bool skip() override;

    // The Lua class "ExitAllCharactersTask" (base "Task"), in ExitAllCharactersTaskLua.cpp.
    static void registerLuaClass(QV::LuaState* state);
};
