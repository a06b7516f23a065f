#pragma once
#include <cfloat>
#include <cstdint>

#include "engine/core/Point.h"
#include "game/level/WorkTask.h"

namespace QV {
class LuaState;
class LuaVar;
}  // namespace QV

// A character's way out of the level: its work place is an exit of the level's first area (the
// one its "exitIdx" names, else one drawn at random, once per task; or the point its "exit"
// gives), so the scheduler walks the character there first; its start then takes the character
// out of the level (its node obsolete) and refuses, so the task ends cancelled. While no exit can
// be found the task names no place, so the character leaves where it stands (logged once), rather
// than walking for ever. Registered as "ExitTask" (base "WorkTask"), with no names of its own.
// Owned like every task. Main thread only.
class ExitTask : public WorkTask {
public:
    static constexpr const char* kClassName = "ExitTask";
    // The exit position until one is known.
    static constexpr float kUnknown = FLT_MAX;
    // Exits beyond this many are not drawn: the draw's range (count × 10000) stays an int.
    static constexpr int32_t kMaxDrawnExits = 214748;

    ExitTask();
    ~ExitTask() override;

    // ---- LuaObject
    // The work's set-up, then "exit" (a table: {x, y} or {x = , y = }; a coordinate without a
    // number keeps kUnknown, and the exit counts as known), else "exitIdx" (a number, truncated).
    void setup(const QV::LuaVar& desc) override;

    // ---- Task
    // The work's start (its answer unused), the actor's node made obsolete; false.
    bool taskStart() override;
    // The exit as a point; no place while none is known.
    Target getWorkTarget() override;

    // ---- ExitTask
    bool isResolved() const { return resolved; }
    const QV::Point_t<float>& getExitPosition() const { return exitPosition; }
    int32_t getExitIndex() const { return exitIdx; }
    // Uniform below exits (capped at kMaxDrawnExits), drawn from the application's generator; 0
    // without one.
    static int32_t drawExitIndex(int32_t exits);

    // The Lua class "ExitTask" (base "WorkTask"), in ExitTaskLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

private:
    // Fields in their order.
    bool resolved = false;
    QV::Point_t<float> exitPosition{kUnknown, kUnknown};
    int32_t exitIdx = -1;
    bool reportedNoExit = false;
};
