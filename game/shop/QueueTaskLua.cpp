// QueueTask's Lua face: the class "QueueTask" over "WorkTask", with no names of its own.
#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/shop/QueueTask.h"

void QueueTask::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, WorkTask::kClassName)) WorkTask::registerLuaClass(state);
    const QV::LuaVar cls = QV::createCppClass(state, kClassName, WorkTask::kClassName);
    if (!cls.isTable()) QV::log("QueueTask: the engine scripts did not create the Lua class \"QueueTask\"\n");
}
