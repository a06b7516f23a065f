// GameStatistics' Lua face: the class "GameStatistics". A self that is not a GameStatistics does
// nothing and returns nil; none raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/progress/GameStatistics.h"

namespace {

// Each of these free functions takes the object pointer as its first argument, so boundFunction
// can expose it as a method of the Lua class even though it is not a member of GameStatistics.
void luaIncComboCheckoutChain(GameStatistics* self) { ++self->comboCheckoutChain; }
void luaResetComboCheckoutChain(GameStatistics* self) { self->comboCheckoutChain = 0; }
void luaIncNrProductsBurned(GameStatistics* self) { ++self->productsBurned; }

}  // namespace

void GameStatistics::registerLuaClass(QV::LuaState* state) {
    // createCppClass names "LuaObject" as the parent, so that class must already exist; it is
    // registered here only when it is missing.
    if (!QV::isLuaClassDefined(state, "LuaObject")) QV::LuaObject::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, "LuaObject");
    if (!cls.isTable()) {
        QV::log("GameStatistics: the engine scripts did not create the Lua class \"GameStatistics\"\n");
        return;
    }
    cls["incComboCheckoutChain"] = QV::boundFunction(state, &luaIncComboCheckoutChain);
    cls["resetComboCheckoutChain"] = QV::boundFunction(state, &luaResetComboCheckoutChain);
    cls["hiddenObjectFound"] = QV::boundMethod(state, &GameStatistics::hiddenObjectFound);
    cls["incNrProductsBurned"] = QV::boundFunction(state, &luaIncNrProductsBurned);
    // travelProgress goes into the getters table rather than the class table, so Lua reads it as a
    // property instead of calling it as a method.
    cls.getGettersTable()["travelProgress"] = QV::boundMethod(state, &GameStatistics::travelProgress);
}
