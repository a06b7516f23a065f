// TasksAnimation's Lua face: the class "TasksAnimation" over "ModifierGroup" with its three
// write-only switches and "getActors". A self that is not a TasksAnimation does nothing and
// returns nil; none raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/level/Actor.h"
#include "game/level/TasksAnimation.h"

namespace {

// Lua truth, as every boolean setter.
void luaSetExclusive(TasksAnimation* self, bool on) { self->exclusive = on; }
void luaSetAnimSkippable(TasksAnimation* self, bool on) { self->animSkippable = on; }
void luaSetAllowAutoSkip(TasksAnimation* self, bool on) { self->allowAutoSkip = on; }

// A new array of the actors' tables, in list order.
QV::LuaVar luaGetActors(TasksAnimation* self) {
    QV::LuaVar list = self->getLuaTable().newTable();
    for (const Actor* actor : self->actors) {
        if (actor) list.appendValue(actor->getLuaTable());
    }
    return list;
}

}  // namespace

void TasksAnimation::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, "ModifierGroup")) QV::ModifierGroup::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, "ModifierGroup");
    if (!cls.isTable()) {
        QV::log("TasksAnimation: the engine scripts did not create the Lua class \"TasksAnimation\"\n");
        return;
    }
    QV::LuaVar setters = cls.getSettersTable();
    setters["exclusive"] = QV::boundFunction(state, &luaSetExclusive);
    setters["animSkippable"] = QV::boundFunction(state, &luaSetAnimSkippable);
    setters["allowAutoSkip"] = QV::boundFunction(state, &luaSetAllowAutoSkip);
    cls["getActors"] = QV::boundFunction(state, &luaGetActors);
}
