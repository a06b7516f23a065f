// Order's Lua face: the class "Order" over "LuaObject" with "currentStep". A self that is not an
// Order does nothing and returns nil; none raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/shop/Order.h"
#include "game/shop/Step.h"

namespace {

Step* luaGetCurrentStep(Order* self) { return self->currentStep(); }

}  // namespace

void Order::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, "LuaObject")) QV::LuaObject::registerLuaClass(state);
    if (!QV::isLuaClassDefined(state, Step::kClassName)) Step::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, "LuaObject");
    if (!cls.isTable()) {
        QV::log("Order: the engine scripts did not create the Lua class \"Order\"\n");
        return;
    }
    QV::LuaVar getters = cls.getGettersTable();
    getters["currentStep"] = QV::boundFunction(state, &luaGetCurrentStep);
}
