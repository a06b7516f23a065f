// Order's Lua face: the class "Order" over "LuaObject" with "currentStep" and
// "allDeliveredProductNames" (a new array on every read), "countProduct", "deliver" and
// "countItemsToDeliver". A self that is not an Order does nothing and returns nil; none raises a
// Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/shop/Order.h"
#include "game/shop/Step.h"
#include "game/shop/Tray.h"

namespace {

Step* luaGetCurrentStep(Order* self) { return self->currentStep(); }

QV::LuaVar luaGetAllDeliveredProductNames(Order* self) {
    QV::LuaVar list = self->getLuaTable().newTable();
    for (const boost::shared_ptr<Step>& step : self->steps) {
        for (const QV::utf8string& name : step->deliveredProductNames) {
            list.appendValue(QV::LuaVar::fromString(list.getState(), name));
        }
    }
    return list;
}

int32_t luaCountProduct(Order* self, const QV::utf8string& name) { return self->countProduct(name); }

// A tray that is not one (nil included) delivers nothing.
QV::LuaVar luaDeliver(Order* self, const QV::LuaVar& target, const QV::LuaVar& tray) {
    return self->deliver(target, QV::LuaArgument<Tray*>::from(tray));
}

int32_t luaCountItemsToDeliver(Order* self, const QV::LuaVar& tray) {
    return self->countItemsToDeliver(QV::LuaArgument<Tray*>::from(tray), nullptr);
}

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
    getters["allDeliveredProductNames"] = QV::boundFunction(state, &luaGetAllDeliveredProductNames);
    cls["countProduct"] = QV::boundFunction(state, &luaCountProduct);
    cls["deliver"] = QV::boundFunction(state, &luaDeliver);
    cls["countItemsToDeliver"] = QV::boundFunction(state, &luaCountItemsToDeliver);
}
