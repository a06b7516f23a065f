// Conscience's Lua face: the class "Conscience" over "Object" with "removeSpawnEffect". A self
// that is not a Conscience does nothing and returns nil; none raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/hud/Conscience.h"

void Conscience::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, Object::kClassName)) Object::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, Object::kClassName);
    if (!cls.isTable()) {
        QV::log("Conscience: the engine scripts did not create the Lua class \"Conscience\"\n");
        return;
    }
    cls["removeSpawnEffect"] = QV::boundMethod(state, &Conscience::removeSpawnEffect);
}
