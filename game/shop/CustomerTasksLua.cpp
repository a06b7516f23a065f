// The customer visit tasks' Lua faces: the classes "OrderTask", "PayTask" and
// "RequestAttentionTask" over "Task", with no names of their own.
#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/shop/CustomerTasks.h"

namespace {

void registerOverTask(QV::LuaState* state, const char* className) {
    if (!QV::isLuaClassDefined(state, Task::kClassName)) Task::registerLuaClass(state);
    const QV::LuaVar cls = QV::createCppClass(state, className, Task::kClassName);
    if (!cls.isTable()) QV::logf("%s: the engine scripts did not create the Lua class \"%s\"\n", className, className);
}

}  // namespace

void OrderTask::registerLuaClass(QV::LuaState* state) { registerOverTask(state, kClassName); }

void PayTask::registerLuaClass(QV::LuaState* state) { registerOverTask(state, kClassName); }

void RequestAttentionTask::registerLuaClass(QV::LuaState* state) { registerOverTask(state, kClassName); }
