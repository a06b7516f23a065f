// LeaveQueueTask's Lua face: the class "LeaveQueueTask" over "Task", with no names of its own.
#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/shop/LeaveQueueTask.h"

void LeaveQueueTask::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, Task::kClassName)) Task::registerLuaClass(state);
    const QV::LuaVar cls = QV::createCppClass(state, kClassName, Task::kClassName);
    if (!cls.isTable()) QV::log("LeaveQueueTask: the engine scripts did not create the Lua class \"LeaveQueueTask\"\n");
}
