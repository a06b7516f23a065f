// Task's Lua face: the class "Task".
#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/level/Task.h"

void Task::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, "Modifier")) QV::Modifier::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, "Modifier");
    if (!cls.isTable()) QV::log("Task: the engine scripts did not create the Lua class \"Task\"\n");
}
