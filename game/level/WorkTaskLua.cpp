// WorkTask's Lua face: the class "WorkTask" with its read-out "workObject". A self that is not a
// WorkTask does nothing and returns nil; none raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/level/WorkTask.h"

namespace {

Object* luaGetWorkObject(WorkTask* self) { return self->getWorkObject(); }

}  // namespace

void WorkTask::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, Task::kClassName)) Task::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, Task::kClassName);
    if (!cls.isTable()) {
        QV::log("WorkTask: the engine scripts did not create the Lua class \"WorkTask\"\n");
        return;
    }
    QV::LuaVar getters = cls.getGettersTable();
    getters["workObject"] = QV::boundFunction(state, &luaGetWorkObject);
}
