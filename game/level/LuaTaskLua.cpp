// LuaTask's Lua face: the class "LuaTask" over "Task", with no names of its own; its set-up
// reads the five described functions itself.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/level/LuaTask.h"

void LuaTask::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, Task::kClassName)) Task::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, Task::kClassName);
    if (!cls.isTable()) {
        QV::log("LuaTask: the engine scripts did not create the Lua class \"LuaTask\"\n");
        return;
    }
    // Only callables are stored: the generic copy must not store text or other values.
    QV::bindSetupKeys(cls, {"start", "update", "finish", "cancel", "click"});
}
