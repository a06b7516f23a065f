#pragma once
#include "engine/core/SmartPtr.h"
#include "engine/modifiers/Modifier.h"
#include "game/level/Object.h"

namespace QV {
class LuaState;
}

// One unit of work of one actor, run by the level's task scheduler (TaskSystem) and, being a
// modifier, also inside modifier trees. What it has so far: the two questions the level asks
// its running tasks about the pointer. Registered as "Task" (base "Modifier"). Owned through
// shared pointers. Main thread only.
class Task : public QV::Modifier {
public:
    static constexpr const char* kClassName = "Task";

    Task();
    ~Task() override;

    // ---- Task, in the order derived tasks override them
    // A click at (x, y) in the level's space; true takes it. Not taken here.
    virtual bool click(float x, float y);
    // The object the pointer should highlight while the task runs; none here.
    virtual QV::SmartPtr<Object> getMouseOverObject();

    // The Lua class "Task" (base "Modifier"), in TaskLua.cpp.
    static void registerLuaClass(QV::LuaState* state);
};
