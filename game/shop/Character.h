#pragma once
#include "game/level/Object.h"

namespace QV {
class LuaState;
}

// The base of every figure that walks over the shop floor: customers, the hero, the staff and
// the passers-by. What it has so far: the flag that tells the end of the shift whether to send it
// to an exit and wait for it, and its answer to the level's question whether an object is a
// walking character. Registered as "Character" (base "Object"). Owned like Object: by its parent
// node. Main thread only.
class Character : public Object {
public:
    static constexpr const char* kClassName = "Character";

    Character();
    ~Character() override;

    // ---- Object
    bool isCharacter() const override { return true; }

    // The Lua class "Character" (base "Object"), in CharacterLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

    // Whether the end of the shift sends this character to an exit and waits for it to leave;
    // the passers-by clear it.
    bool needsToExitForLevelEnd = true;
};
