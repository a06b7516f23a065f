// Vehicle's Lua face: the class "Vehicle" over "Object" with the methods "openDoors"(open, name)
// and "showChild"(name, visible); a name that finds no door or sprite does nothing. None raises
// a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/shop/Vehicle.h"

namespace {

// A name that is not a string counts as empty (every door).
void luaOpenDoors(Vehicle* self, bool open, const QV::LuaVar& name) {
    self->openDoors(open, name.isString() ? name.toString() : QV::utf8string());
}
void luaShowChild(Vehicle* self, const QV::LuaVar& name, bool visible) {
    if (name.isString()) self->showChild(name.toString(), visible);
}

}  // namespace

void Vehicle::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, Object::kClassName)) Object::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, Object::kClassName);
    if (!cls.isTable()) {
        QV::log("Vehicle: the engine scripts did not create the Lua class \"Vehicle\"\n");
        return;
    }
    cls["openDoors"] = QV::boundFunction(state, &luaOpenDoors);
    cls["showChild"] = QV::boundFunction(state, &luaShowChild);
    QV::bindSetupKeys(cls, {"vehicleType"});
}
