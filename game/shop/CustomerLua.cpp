// Customer's Lua face: the class "Customer" over "KavCharacter" with "group" (nil without one or
// once it is gone), "wantsToPay", "stationName" (empty without a station holding the group), the
// write-only "showCustomerMoodAppearance", and the methods "onAddWorkTaskOn" and
// "handleCustomerPay". A self that is not a Customer does nothing and returns nil; none raises a
// Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/level/WorkTask.h"
#include "game/shop/Customer.h"
#include "game/shop/CustomerGroup.h"

namespace {

CustomerGroup* luaGetGroup(Customer* self) { return self->getGroup(); }
bool luaWantsToPay(Customer* self) { return self->wantsToPay(); }
QV::utf8string luaStationName(Customer* self) { return self->getStationName(); }
void luaSetShowMoodAppearance(Customer* self, bool value) { self->showCustomerMoodAppearance = value; }
void luaOnAddWorkTaskOn(Customer* self, WorkTask* task) { self->onAddWorkTaskOn(task); }
int32_t luaHandleCustomerPay(Customer* self) { return self->handleCustomerPay(); }

}  // namespace

void Customer::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, KavCharacter::kClassName)) KavCharacter::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, KavCharacter::kClassName);
    if (!cls.isTable()) {
        QV::log("Customer: the engine scripts did not create the Lua class \"Customer\"\n");
        return;
    }
    QV::LuaVar getters = cls.getGettersTable();
    QV::LuaVar setters = cls.getSettersTable();
    getters["group"] = QV::boundFunction(state, &luaGetGroup);
    getters["wantsToPay"] = QV::boundFunction(state, &luaWantsToPay);
    getters["stationName"] = QV::boundFunction(state, &luaStationName);
    setters["showCustomerMoodAppearance"] = QV::boundFunction(state, &luaSetShowMoodAppearance);
    cls["onAddWorkTaskOn"] = QV::boundFunction(state, &luaOnAddWorkTaskOn);
    cls["handleCustomerPay"] = QV::boundFunction(state, &luaHandleCustomerPay);
}
