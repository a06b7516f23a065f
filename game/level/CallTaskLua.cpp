// CallTask's Lua face: the class "CallTask" over "Task", with no names of its own; its "start"
// comes from the data scripts, its "func" from the task's creator.
#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/level/CallTask.h"

void CallTask::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, Task::kClassName)) Task::registerLuaClass(state);
    const QV::LuaVar cls = QV::createCppClass(state, kClassName, Task::kClassName);
    if (!cls.isTable()) QV::log("CallTask: the engine scripts did not create the Lua class \"CallTask\"\n");
}
