// Room's Lua face: the class "Room" over "Area"; it binds nothing of its own.
#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/level/Room.h"

void Room::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, Area::kClassName)) Area::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, Area::kClassName);
    if (!cls.isTable()) QV::log("Room: the engine scripts did not create the Lua class \"Room\"\n");
}
