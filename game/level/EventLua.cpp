// Event's Lua face: the class "Event". Its hooks are the scripts' own functions.
#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/level/Event.h"

void Event::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, "LuaObject")) QV::LuaObject::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, "LuaObject");
    if (!cls.isTable()) QV::log("Event: the engine scripts did not create the Lua class \"Event\"\n");
}
