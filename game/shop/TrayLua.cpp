// Tray's Lua face: the class "Tray" over "Object" with the read-only property "maxSize". A self
// that is not a Tray does nothing and returns nil; none raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/shop/Tray.h"

namespace {

int32_t luaGetMaxSize(Tray* self) { return self->maxSize; }

}  // namespace

void Tray::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, Object::kClassName)) Object::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, Object::kClassName);
    if (!cls.isTable()) {
        QV::log("Tray: the engine scripts did not create the Lua class \"Tray\"\n");
        return;
    }
    QV::LuaVar getters = cls.getGettersTable();
    getters["maxSize"] = QV::boundFunction(state, &luaGetMaxSize);
}
