#pragma once
#include <cstdint>

#include "game/level/Task.h"

namespace QV {
class LuaState;
class LuaVar;
}  // namespace QV

// A task written in Lua: each task operation calls the function of the same name read from the
// task's Lua table (so a script subclass's functions answer too), as a method under a protected
// call; a failing call answers nil. "start" and "skip" refuse only with an explicit false,
// "update" and "click" answer with their truth; without a function the answer is the plain
// task's. A description may give "start", "update", "finish", "cancel" and "click" as functions
// or as code text. The stored "cancel" is never called by the task. Registered as "LuaTask"
// (base "Task"), with no names of its own. Owned like every task. Main thread only.
class LuaTask : public Task {
public:
    static constexpr const char* kClassName = "LuaTask";

    LuaTask();
    ~LuaTask() override;

    // ---- LuaObject
    // The modifier's set-up, then "start", "update", "finish", "cancel" and "click" from the
    // description: code text is compiled as "return " .. text (descriptions come from the data
    // packages only; text that does not compile is logged), and whatever is callable is stored
    // in the task's own table. Other values are not stored.
    void setup(const QV::LuaVar& desc) override;

    // ---- Task
    bool taskStart() override;
    // "update"(task, dt), whatever its source (Task's own timer test when the script has none).
    bool tick(int32_t dt) override;
    // "finish"(task), unless the name reaches only the modifier's native "finish": that is the
    // scheduler's finish sequence itself, which called this one.
    void taskFinish() override;
    bool click(float x, float y) override;
    bool skip() override;
    // "getWorkTarget"(task) made a target; none without the function.
    Target getWorkTarget() override;
    // The object behind "getMouseOverObject"(task); null for anything else.
    QV::SmartPtr<Object> getMouseOverObject() override;

    // The Lua class "LuaTask" (base "Task"), in LuaTaskLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

private:
    // The value read under the name from the task's table, metatables honoured; nil without a
    // table.
    QV::LuaVar lookUp(const char* name) const;
};
