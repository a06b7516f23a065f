// Task's Lua face: the class "Task" with "actor", "duration", "skippable", "skipped", the
// read-outs "workTarget" and "timer", and "update". A self that is not a Task does nothing and
// returns nil; none raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaObjectCast.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/level/Actor.h"
#include "game/level/Task.h"

namespace {

Actor* luaGetActor(Task* self) { return self->getActor(); }
// A name is only stored for the lookup (an actor already set stays); an empty one does nothing;
// anything else is the actor itself, nil or a value that is no actor clearing it.
void luaSetActor(Task* self, QV::LuaVar value) {
    if (value.isString()) {
        const QV::utf8string name = value.toString();
        if (!name.empty()) self->setActorName(name);
        return;
    }
    self->setActor(QV::castLuaObject<Actor>(value.getCppPointer()));
}
// Through the virtual table, so that derived tasks answer.
Target luaGetWorkTarget(Task* self) { return self->getWorkTarget(); }
bool luaUpdate(Task* self, int32_t dt) { return self->taskUpdate(dt); }
Timer* luaGetTimer(Task* self) { return &self->timer; }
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
    QV::LuaVar setters = cls.getSettersTable();
    getters["actor"] = QV::boundFunction(state, &luaGetActor);
    setters["actor"] = QV::boundFunction(state, &luaSetActor);
    getters["duration"] = QV::boundFunction(state, &luaGetDuration);
    setters["duration"] = QV::boundFunction(state, &luaSetDuration);
    getters["skippable"] = QV::boundFunction(state, &luaGetSkippable);
    setters["skippable"] = QV::boundFunction(state, &luaSetSkippable);
    getters["skipped"] = QV::boundFunction(state, &luaGetSkipped);
    setters["skipped"] = QV::boundFunction(state, &luaSetSkipped);
    getters["workTarget"] = QV::boundFunction(state, &luaGetWorkTarget);
    getters["timer"] = QV::boundFunction(state, &luaGetTimer);
    cls["update"] = QV::boundFunction(state, &luaUpdate);
}
