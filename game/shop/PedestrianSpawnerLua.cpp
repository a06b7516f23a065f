// PedestrianSpawner's Lua face: the class "PedestrianSpawner" over "Object" with write-only
// properties; the lists "characters", "spawnPositions" and "endPositions" append every value of
// the table written. None raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/shop/PedestrianSpawner.h"

namespace {

// x from "x" or entry 1, y from "y" or entry 2; 0 where neither is a number.
QV::Point_t<float> pointOf(const QV::LuaVar& value) {
    // Example: {x=3, y=4} and {3, 4} both give (3, 4); {5, y=7} gives (5, 7); a non-table gives
    // (0, 0).
    QV::Point_t<float> point{0.0f, 0.0f};
    if (!value.isTable()) return point;
    if (!value.tryGetFloat("x", point.x)) value.tryGetFloatAt(1, point.x);
    if (!value.tryGetFloat("y", point.y)) value.tryGetFloatAt(2, point.y);
    return point;
}

void appendPoints(QV::QVVector<QV::Point_t<float>>& list, const QV::LuaVar& table) {
    if (!table.isTable()) return;
    // Every entry is appended, a non-table one as (0, 0), so the list grows by one point per table
    // entry.
    for (const auto& entry : table) list.push_back(pointOf(entry.value()));
}

// The numbers are stored as given; -1 marks no random part, and other negative values are handled
// by withRandomPart's clamping or the countdown's clamp at 0.
void luaSetMinSpawnDelay(PedestrianSpawner* self, int32_t value) { self->minSpawnDelay = value; }
void luaSetRandomSpawnDelay(PedestrianSpawner* self, int32_t value) { self->randomSpawnDelay = value; }
void luaSetMinWalkSpeed(PedestrianSpawner* self, int32_t value) { self->minWalkSpeed = value; }
void luaSetRandomWalkSpeed(PedestrianSpawner* self, int32_t value) { self->randomWalkSpeed = value; }
void luaSetSpawnInStory(PedestrianSpawner* self, bool on) { self->spawnInStory = on; }
// A non-table value is ignored; a table appends to the existing list, so writing the same list
// twice doubles its entries and Lua cannot empty it.
void luaSetCharacters(PedestrianSpawner* self, const QV::LuaVar& table) {
    if (!table.isTable()) return;
    for (const auto& entry : table) self->characters.push_back(entry.value().toString());
}
void luaSetSpawnPositions(PedestrianSpawner* self, const QV::LuaVar& table) {
    appendPoints(self->spawnPositions, table);
}
void luaSetEndPositions(PedestrianSpawner* self, const QV::LuaVar& table) { appendPoints(self->endPositions, table); }

}  // namespace

// Only setters are bound, so the properties can be written from Lua but not read back.
void PedestrianSpawner::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, Object::kClassName)) Object::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, Object::kClassName);
    if (!cls.isTable()) {
        QV::log("PedestrianSpawner: the engine scripts did not create the Lua class \"PedestrianSpawner\"\n");
        return;
    }
    QV::LuaVar setters = cls.getSettersTable();
    setters["minSpawnDelay"] = QV::boundFunction(state, &luaSetMinSpawnDelay);
    setters["randomSpawnDelay"] = QV::boundFunction(state, &luaSetRandomSpawnDelay);
    setters["minWalkSpeed"] = QV::boundFunction(state, &luaSetMinWalkSpeed);
    setters["randomWalkSpeed"] = QV::boundFunction(state, &luaSetRandomWalkSpeed);
    setters["spawnInStory"] = QV::boundFunction(state, &luaSetSpawnInStory);
    setters["characters"] = QV::boundFunction(state, &luaSetCharacters);
    setters["spawnPositions"] = QV::boundFunction(state, &luaSetSpawnPositions);
    setters["endPositions"] = QV::boundFunction(state, &luaSetEndPositions);
}
