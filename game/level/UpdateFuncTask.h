#pragma once
#include <cstdint>
#include <functional>

#include "game/level/Task.h"

namespace QV {
class LuaState;
}

// A wait for a condition: the task's Lua "func"(task), when the table holds a true value there,
// ends it by its truth; otherwise the native condition its creator gives it. With neither there is
// nothing to wait for: the task is done at its first update (logged). The timer is not used.
// Registered as "UpdateFuncTask" (base "Task"), with no names of its own. Owned like every task.
// Main thread only.
class UpdateFuncTask : public Task {
public:
    static constexpr const char* kClassName = "UpdateFuncTask";

    UpdateFuncTask();
    ~UpdateFuncTask() override;

    // ---- Task
    bool taskUpdate(int32_t dt) override;

    // Asked once a frame while the table has no true "func"; empty: none.
    std::function<bool()> nativeCondition;

    // The Lua class "UpdateFuncTask" (base "Task"), in UpdateFuncTaskLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

private:
    bool reportedNoCondition = false;
};
