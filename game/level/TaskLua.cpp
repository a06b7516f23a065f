// Task's Lua face: the class "Task" with "duration", "skippable", "skipped" and the read-out
// "workTarget". A self that is not a Task does nothing and returns nil; none raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/level/Task.h"

namespace {

// Through the virtual table, so that derived tasks answer.
Target luaGetWorkTarget(Task* self) { return self->getWorkTarget(); }
int32_t luaGetDuration(Task* self) { return self->timer.getDuration(); }
// Only the duration: the time already run and the running flag stay.
void luaSetDuration(Task* self, double value) { self->timer.setDuration(QV::luaNumberToInteger<int32_t>(value)); }
bool luaGetSkippable(Task* self) { return self->skippable; }
void luaSetSkippable(Task* self, bool on) { self->skippable = on; }
bool luaGetSkipped(Task* self) { return self->skipped; }
void luaSetSkipped(Task* self, bool on) { self->skipped = on; }

}  // namespace

void Task::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, "Modifier")) QV::Modifier::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, "Modifier");
    if (!cls.isTable()) {
        QV::log("Task: the engine scripts did not create the Lua class \"Task\"\n");
        return;
    }
    QV::LuaVar getters = cls.getGettersTable();
    getters["duration"] = QV::boundFunction(state, &luaGetDuration);
    getters["skippable"] = QV::boundFunction(state, &luaGetSkippable);
    getters["skipped"] = QV::boundFunction(state, &luaGetSkipped);
    getters["workTarget"] = QV::boundFunction(state, &luaGetWorkTarget);
    QV::LuaVar setters = cls.getSettersTable();
    setters["duration"] = QV::boundFunction(state, &luaSetDuration);
    setters["skippable"] = QV::boundFunction(state, &luaSetSkippable);
    setters["skipped"] = QV::boundFunction(state, &luaSetSkipped);
}
