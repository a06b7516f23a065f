#pragma once
#include "game/level/Object.h"

namespace QV {
class LuaState;
}

// The base of every figure that walks over the shop floor: customers, the hero, the staff and
// the passers-by. What it has so far: the flag that tells the end of the shift whether to send it
// to an exit and wait for it, its answer to the level's question whether an object is a walking
// character, the way it faces (its images do not follow the facing yet) and its walk speed. Registered as "Character" (base "Object"). Owned like Object: by its parent
// node. Main thread only.
class Character : public Object {
public:
    static constexpr const char* kClassName = "Character";

    Character();
    ~Character() override;

    // Facings (direction).
    static constexpr int32_t kUp = 0;
    static constexpr int32_t kDown = 1;
    static constexpr int32_t kLeft = 2;
    static constexpr int32_t kRight = 3;

    // ---- Object
    bool isCharacter() const override { return true; }

    // ---- Character
    // Faces d (kUp .. kRight); another value is ignored.
    void setDirection(int32_t d);
    int32_t getDirection() const { return direction; }
    // The walk speed from the character's values: "animationWalkSpeed" while its actor is locked
    // (as in a scripted animation), else "walkSpeed"; 600 when the value is not set.
    void updateWalkSpeed();

    // The Lua class "Character" (base "Object"), in CharacterLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

    // Whether the end of the shift sends this character to an exit and waits for it to leave;
    // the passers-by clear it.
    bool needsToExitForLevelEnd = true;
    int32_t direction = kDown;
    float walkSpeed = 0.0f;  // units a second, as updateWalkSpeed found it
};
