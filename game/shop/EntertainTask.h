#pragma once
#include "game/level/WorkTask.h"

namespace QV {
class LuaState;
}

// Work done where the actor stands: a WorkTask without a work place, so no walk precedes it.
// Registered as "EntertainTask" (base "WorkTask"), with no names of its own. Owned like every
// task. Main thread only.
class EntertainTask : public WorkTask {
public:
    static constexpr const char* kClassName = "EntertainTask";

    EntertainTask();
    ~EntertainTask() override;

    // ---- Task
    // No place.
    Target getWorkTarget() override;

    // The Lua class "EntertainTask" (base "WorkTask"), in EntertainTaskLua.cpp.
    static void registerLuaClass(QV::LuaState* state);
};
