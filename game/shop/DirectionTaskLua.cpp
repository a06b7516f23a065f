// DirectionTask's Lua face: the class "DirectionTask" over "Task" with the property "direction":
// one of the four names exactly, nil for none; any other value stores none. A self that is not a
// DirectionTask does nothing and returns nil; none raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/shop/Character.h"
#include "game/shop/DirectionTask.h"

namespace {

QV::LuaVar luaGetDirection(DirectionTask* self) {
    QV::LuaState* state = self->getLuaTable().getState();
    const int32_t d = self->direction;
    if (d < 0 || d >= DirectionTask::kNoDirection) return QV::LuaVar(state);
    return QV::LuaVar::fromString(state, Character::kDirectionNames[d]);
}

void luaSetDirection(DirectionTask* self, const QV::LuaVar& value) {
    self->direction = DirectionTask::kNoDirection;
    if (!value.isString()) return;
    const QV::utf8string name = value.toString();
    for (int32_t d = 0; d < DirectionTask::kNoDirection; ++d) {
        if (name == Character::kDirectionNames[d]) self->direction = d;
    }
}

}  // namespace

void DirectionTask::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, Task::kClassName)) Task::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, Task::kClassName);
    if (!cls.isTable()) {
        QV::log("DirectionTask: the engine scripts did not create the Lua class \"DirectionTask\"\n");
        return;
    }
    cls.getGettersTable()["direction"] = QV::boundFunction(state, &luaGetDirection);
    cls.getSettersTable()["direction"] = QV::boundFunction(state, &luaSetDirection);
}
