// UpdateFuncTask's Lua face: the class "UpdateFuncTask" over "Task", with no names of its own;
// "func" is a plain field of the task's table.
#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/level/UpdateFuncTask.h"

void UpdateFuncTask::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, Task::kClassName)) Task::registerLuaClass(state);
    const QV::LuaVar cls = QV::createCppClass(state, kClassName, Task::kClassName);
    if (!cls.isTable()) QV::log("UpdateFuncTask: the engine scripts did not create the Lua class \"UpdateFuncTask\"\n");
}
