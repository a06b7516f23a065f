// StationaryCharacter's Lua face: the class "StationaryCharacter" over "KavCharacter" with its
// spot, its return switch, its kind, the class list kept for the scripts and the timer's reset. A
// self that is not a StationaryCharacter does nothing and returns nil; none raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/shop/StationaryCharacter.h"

namespace {

// A new table {x, y}.
QV::LuaVar luaGetWaitPosition(StationaryCharacter* self) {
    QV::LuaVar point = self->getLuaTable().newTable();
    const QV::Point_t<float> spot = self->getWaitPosition();
    point.setNamedField("x", QV::LuaVar::fromNumber(point.getState(), spot.x));
    point.setNamedField("y", QV::LuaVar::fromNumber(point.getState(), spot.y));
    return point;
}
void luaSetWaitPosition(StationaryCharacter* self, const QV::LuaVar& table) { self->readWaitPosition(table); }
bool luaGetStationaryActive(StationaryCharacter* self) { return self->stationaryActive; }
// Lua truth, as every boolean setter.
void luaSetStationaryActive(StationaryCharacter* self, bool on) { self->stationaryActive = on; }
QV::utf8string luaGetHelperType(StationaryCharacter* self) { return self->getHelperType(); }
void luaSetHelperType(StationaryCharacter* self, const QV::utf8string& value) { self->setHelperType(value); }
// Appended, each value as text, in the table's order.
void luaSetDisallowWorkAtPlaceClasses(StationaryCharacter* self, const QV::LuaVar& table) {
    if (!table.isTable()) return;
    for (const auto& entry : table) self->disallowWorkAtPlaceClasses.push_back(entry.value().toString());
}
void luaResetStationaryTimer(StationaryCharacter* self) { self->resetStationaryTimer(); }

}  // namespace

void StationaryCharacter::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, KavCharacter::kClassName)) KavCharacter::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, KavCharacter::kClassName);
    if (!cls.isTable()) {
        QV::log("StationaryCharacter: the engine scripts did not create the Lua class \"StationaryCharacter\"\n");
        return;
    }
    QV::LuaVar getters = cls.getGettersTable();
    getters["waitPosition"] = QV::boundFunction(state, &luaGetWaitPosition);
    getters["stationaryActive"] = QV::boundFunction(state, &luaGetStationaryActive);
    getters["helperType"] = QV::boundFunction(state, &luaGetHelperType);
    QV::LuaVar setters = cls.getSettersTable();
    setters["waitPosition"] = QV::boundFunction(state, &luaSetWaitPosition);
    setters["stationaryActive"] = QV::boundFunction(state, &luaSetStationaryActive);
    setters["helperType"] = QV::boundFunction(state, &luaSetHelperType);
    setters["disallowWorkAtPlaceClasses"] = QV::boundFunction(state, &luaSetDisallowWorkAtPlaceClasses);
    cls["resetStationaryTimer"] = QV::boundFunction(state, &luaResetStationaryTimer);
}
