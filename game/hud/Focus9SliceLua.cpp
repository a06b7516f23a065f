// Focus9Slice's Lua face: the class "Focus9Slice" over "Sprite", with no members of its own yet.
#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/hud/Focus9Slice.h"

void Focus9Slice::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, "Sprite")) QV::Sprite::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, "Sprite");
    if (!cls.isTable()) QV::log("Focus9Slice: the engine scripts did not create the Lua class \"Focus9Slice\"\n");
}
