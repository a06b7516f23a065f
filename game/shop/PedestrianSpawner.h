#pragma once
#include <cstdint>

#include "engine/core/Point.h"
#include "engine/core/QVVector.h"
#include "engine/core/utf8string.h"
#include "game/level/Object.h"

namespace QV {
class LuaState;
class LuaVar;
}  // namespace QV

// Passers-by of the street in front of the shop: at random intervals a level object makes a
// KavCharacter "Pedestrian" of a random type from "characters", puts it at a random start point
// and gives it a walk to the matching end point and then its removal. The first one comes after
// 1000 ms of play; the countdown rests while the level plays a story unless spawnInStory. Draws
// come in the order type, walk speed, route, next delay. Pedestrians do not hold up the end of a
// shift. Registered as "PedestrianSpawner" (base "Object") with write-only properties (the
// lists are appended to). Owned like Object; it keeps no pedestrian. Main thread only.
class PedestrianSpawner : public Object {
public:
    static constexpr const char* kClassName = "PedestrianSpawner";
    static constexpr const char* kPedestrianName = "Pedestrian";

    PedestrianSpawner();
    ~PedestrianSpawner() override;

    // Counts down and spawns at most one pedestrian; no Object tick (it neither animates nor
    // works).
    void tick(int32_t elapsedMs) override;

    // One pedestrian now, into the current level; nothing (one log line per spawner) while a
    // list it needs is empty or there are fewer start than end points.
    void spawn();

    int32_t getCountdown() const { return countdown; }

    // The Lua class "PedestrianSpawner" (base "Object"), in PedestrianSpawnerLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

    int32_t minSpawnDelay = 1000;
    int32_t randomSpawnDelay = 1000;  // -1: no random part
    int32_t minWalkSpeed = 500;       // 0: the walk speed is left to the character's type
    int32_t randomWalkSpeed = 200;    // -1: no random part
    bool spawnInStory = false;
    QV::QVVector<QV::utf8string> characters;
    QV::QVVector<QV::Point_t<float>> spawnPositions;
    QV::QVVector<QV::Point_t<float>> endPositions;

private:
    // min plus a draw of 0 ... range (none for -1), within 0 ... the int range.
    static int32_t withRandomPart(int32_t min, int32_t range);

    int32_t countdown = 1000;
    bool listsReported = false;
};
