// Hero's Lua face: the class "Hero" over "KavCharacter", with no names of its own.
#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/shop/Hero.h"

void Hero::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, KavCharacter::kClassName)) KavCharacter::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, KavCharacter::kClassName);
    if (!cls.isTable()) QV::log("Hero: the engine scripts did not create the Lua class \"Hero\"\n");
}
