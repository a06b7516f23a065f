// FloaterManager's Lua face: the class "FloaterManager" over "LuaObject", without members: only
// native code adds floaters.
#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/hud/FloaterManager.h"

void FloaterManager::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, "LuaObject")) QV::LuaObject::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, "LuaObject");
    if (!cls.isTable()) QV::log("FloaterManager: the engine scripts did not create the Lua class \"FloaterManager\"\n");
}
