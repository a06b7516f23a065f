#pragma once
#include <cstdint>

#include "game/level/Task.h"

namespace QV {
class LuaState;
}

// A turn: when its turn comes the task faces its character the way it names and refuses to run,
// so the scheduler cancels it at once (the cancel hooks run, no update ever does). An actor that
// is no character, or no direction, changes nothing. Registered as "DirectionTask" (base "Task")
// with the property "direction" ("up", "down", "left", "right"; nil for none). Owned like every
// task. Main thread only.
class DirectionTask : public Task {
public:
    static constexpr const char* kClassName = "DirectionTask";
    // The facings of Character, and none.
    static constexpr int32_t kNoDirection = 4;

    DirectionTask();
    ~DirectionTask() override;

    // ---- Task
    // Turns the character; false always.
    bool taskStart() override;

    // The Lua class "DirectionTask" (base "Task"), in DirectionTaskLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

    // Character's facing (up 0, down 1, left 2, right 3), or kNoDirection.
    int32_t direction = 1;
};
