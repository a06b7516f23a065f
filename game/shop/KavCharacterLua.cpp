// KavCharacter's Lua face: the class "KavCharacter" over "Character"; nothing of its own yet.
#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/shop/KavCharacter.h"

void KavCharacter::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, Character::kClassName)) Character::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, Character::kClassName);
    if (!cls.isTable()) QV::log("KavCharacter: the engine scripts did not create the Lua class \"KavCharacter\"\n");
}
