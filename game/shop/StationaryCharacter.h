#pragma once
#include "game/shop/KavCharacter.h"

namespace QV {
class LuaState;
}

// A member of the shop's staff (the entertainer, the cleaner): a character with a spot of its own
// that it returns to when idle. What it has so far: the flag that switches that behaviour on,
// which the level clears on the staff it sends home at the end of a shift. Registered as
// "StationaryCharacter" (base "KavCharacter") with the property "stationaryActive". Owned like
// Object. Main thread only.
class StationaryCharacter : public KavCharacter {
public:
    static constexpr const char* kClassName = "StationaryCharacter";

    StationaryCharacter();
    ~StationaryCharacter() override;

    // The Lua class "StationaryCharacter" (base "KavCharacter"), in StationaryCharacterLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

    // While clear the character does not go back to its spot by itself.
    bool stationaryActive = true;
};
