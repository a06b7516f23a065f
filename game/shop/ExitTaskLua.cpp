// ExitTask's Lua face: the class "ExitTask" over "WorkTask", with no names of its own; "exit" and
// "exitIdx" are read from the description.
#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/shop/ExitTask.h"

void ExitTask::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, WorkTask::kClassName)) WorkTask::registerLuaClass(state);
    const QV::LuaVar cls = QV::createCppClass(state, kClassName, WorkTask::kClassName);
    if (!cls.isTable()) QV::log("ExitTask: the engine scripts did not create the Lua class \"ExitTask\"\n");
}
