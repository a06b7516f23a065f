// TaskSystem's Lua face: the class "TaskSystem".
#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/level/TaskSystem.h"

void TaskSystem::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, "GameNode")) QV::GameNode::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, "GameNode");
    if (!cls.isTable()) QV::log("TaskSystem: the engine scripts did not create the Lua class \"TaskSystem\"\n");
}
