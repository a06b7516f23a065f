// EventBar's Lua face: the class "EventBar" over "Sprite", with no members of its own.
#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/hud/EventBar.h"

void EventBar::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, "Sprite")) QV::Sprite::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, "Sprite");
    if (!cls.isTable()) QV::log("EventBar: the engine scripts did not create the Lua class \"EventBar\"\n");
}
