// StationaryCharacter's Lua face: the class "StationaryCharacter" over "KavCharacter" with the
// flag "stationaryActive". A self that is not a StationaryCharacter does nothing and returns nil;
// none raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/shop/StationaryCharacter.h"

namespace {

bool luaGetStationaryActive(StationaryCharacter* self) { return self->stationaryActive; }
// Lua truth, as every boolean setter.
void luaSetStationaryActive(StationaryCharacter* self, bool on) { self->stationaryActive = on; }

}  // namespace

void StationaryCharacter::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, KavCharacter::kClassName)) KavCharacter::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, KavCharacter::kClassName);
    if (!cls.isTable()) {
        QV::log("StationaryCharacter: the engine scripts did not create the Lua class \"StationaryCharacter\"\n");
        return;
    }
    QV::LuaVar getters = cls.getGettersTable();
    getters["stationaryActive"] = QV::boundFunction(state, &luaGetStationaryActive);
    QV::LuaVar setters = cls.getSettersTable();
    setters["stationaryActive"] = QV::boundFunction(state, &luaSetStationaryActive);
}
