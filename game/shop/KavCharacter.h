#pragma once
#include "game/shop/Character.h"

namespace QV {
class LuaState;
}

// The game's own character class: the passers-by, and the common base of the customers, the
// hero and the staff. Adds nothing to Character yet. Registered as "KavCharacter" (base
// "Character"). Owned like Object. Main thread only.
class KavCharacter : public Character {
public:
    static constexpr const char* kClassName = "KavCharacter";

    KavCharacter();
    ~KavCharacter() override;

    // The Lua class "KavCharacter" (base "Character"), in KavCharacterLua.cpp.
    static void registerLuaClass(QV::LuaState* state);
};
