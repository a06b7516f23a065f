#pragma once
// The Lua classes every shop bench's characters stand on, base first: a bench's level, its
// sprites and objects, and the character classes up to the game's own.
#include "engine/lua/LuaState.h"
#include "game/level/Level.h"
#include "game/level/Object.h"
#include "game/level/SpriteExt.h"
#include "game/shop/Character.h"
#include "game/shop/KavCharacter.h"

namespace shopbench {

inline void registerCharacterClasses(QV::LuaState& state) {
    Level::registerLuaClass(&state);
    SpriteExt::registerLuaClass(&state);
    Object::registerLuaClass(&state);
    Character::registerLuaClass(&state);
    KavCharacter::registerLuaClass(&state);
}

}  // namespace shopbench
