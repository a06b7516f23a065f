#pragma once
#include <cstdint>

#include "engine/core/Point.h"
#include "engine/core/QVVector.h"
#include "engine/core/SmartPtr.h"
#include "engine/core/utf8string.h"
#include "game/level/Timer.h"
#include "game/shop/KavCharacter.h"

namespace QV {
class LuaState;
class LuaVar;
}  // namespace QV

// A member of the shop's staff (the entertainer, the cleaner): a character with a spot of its own
// (its wait position) that goes off to work when the scripts give it tasks and, once idle for the
// stationary timer's duration while the shift runs outside a story, calls its Lua
// "backToWaitPosition", which walks it back. While active a new walk replaces its current one
// instead of queueing behind it. Its helper type names its kind for the rest of the game and
// selects its images; a staff member of type "cleaner" or "entertainer" takes the level's global
// of that name with it when it goes. Registered as "StationaryCharacter" (base "KavCharacter").
// Owned like Object. Main thread only.
class StationaryCharacter : public KavCharacter {
public:
    static constexpr const char* kClassName = "StationaryCharacter";
    // The idle time before the return to the spot, ms.
    static constexpr int32_t kDefaultBackToSpotDuration = 4000;
    // The appearance part the helper type sets, and its flag word.
    static constexpr const char* kHelperPart = "helper";
    static constexpr uint32_t kHelperFlags = 8u;

    StationaryCharacter();
    // KavCharacter's copy, the wait position and the timer; active, no type, an empty list.
    StationaryCharacter(const StationaryCharacter& other);
    // A "cleaner" or an "entertainer" takes the level's global of that name with it.
    ~StationaryCharacter() override;

    // ---- LuaObject: Character's set-up, then "waitPosition" (a table: "x" or [1], "y" or [2];
    // else the position at set-up) and "backToSpotDuration" (a number: the timer's duration, ms,
    // with its time back to 0).
    void setup(const QV::LuaVar& desc) override;

    // ---- GameNode
    // KavCharacter's step; then, while a shift runs (states 2 to 7) outside a story and the
    // character is active: a work task re-arms the timer at 0, else the running timer counts and
    // its expiry calls backToWaitPosition.
    void tick(int32_t elapsedMs) override;

    // ---- Actor
    // While active outside a story, a new walk first cancels the character's walks, pending or
    // running; then the task's own canBeAdded.
    bool canAddTask(Task* task) override;

    // ---- KavCharacter
    QV::SmartPtr<KavCharacter> cloneCharacter() const override;

    // ---- StationaryCharacter, in the order derived classes override them
    virtual QV::Point_t<float> getWaitPosition() const { return waitPosition; }
    // Stops the timer, then the Lua "backToWaitPosition"(self); a failed call is logged.
    virtual void backToWaitPosition();

    // The appearance part "helper" (flags 8) set to the value, which is then the helper type.
    void setHelperType(const QV::utf8string& value);
    const QV::utf8string& getHelperType() const { return helperType; }
    // The timer's time back to 0, running.
    void resetStationaryTimer();
    // "x" (or [1]) and "y" (or [2]) of the table; a coordinate that is not a number keeps its
    // value.
    void readWaitPosition(const QV::LuaVar& table);

    // The Lua class "StationaryCharacter" (base "KavCharacter"), in StationaryCharacterLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

    QV::Point_t<float> waitPosition{0.0f, 0.0f};  // level coordinates
    Timer stationaryTimer{kDefaultBackToSpotDuration, true};
    // While clear the character does not go back to its spot by itself, and walks queue.
    bool stationaryActive = true;
    QV::utf8string helperType;
    // Kept for the scripts; appended to, never cleared.
    QV::QVVector<QV::utf8string> disallowWorkAtPlaceClasses;
};
