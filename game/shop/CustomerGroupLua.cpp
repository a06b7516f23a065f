// CustomerGroup's Lua face: the class "CustomerGroup" over "GameNode" with "mood" (nil without a
// main customer), "main", "place", and the methods "addCustomer" (a value that is not a customer
// does nothing), "onInitialized", "resetMoodDropTimer" and "playAnimation". The description's
// "customers" is read by the native setup. None raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/shop/Customer.h"
#include "game/shop/CustomerGroup.h"

namespace {

QV::LuaVar luaGetMood(CustomerGroup* self) {
    int32_t mood = 0;
    if (!self->getMood(mood)) return QV::LuaVar(self->getLuaTable().getState());
    return QV::LuaVar::fromNumber(self->getLuaTable().getState(), mood);
}
void luaSetMood(CustomerGroup* self, int32_t value) { self->setMood(value); }
Customer* luaGetMain(CustomerGroup* self) { return self->getMainCustomer(); }
QV::utf8string luaGetPlace(CustomerGroup* self) { return self->place; }
void luaSetPlace(CustomerGroup* self, const QV::utf8string& value) { self->place = value; }
void luaAddCustomer(CustomerGroup* self, Customer* customer) { self->addCustomer(customer); }
void luaOnInitialized(CustomerGroup* self) { self->onInitialized(); }
void luaResetMoodDropTimer(CustomerGroup* self) { self->resetMoodDropTimer(); }
void luaPlayAnimation(CustomerGroup* self, const QV::LuaVar& value) { self->playAnimation(value); }

}  // namespace

void CustomerGroup::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, "GameNode")) QV::GameNode::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, "GameNode");
    if (!cls.isTable()) {
        QV::log("CustomerGroup: the engine scripts did not create the Lua class \"CustomerGroup\"\n");
        return;
    }
    QV::LuaVar getters = cls.getGettersTable();
    QV::LuaVar setters = cls.getSettersTable();
    getters["mood"] = QV::boundFunction(state, &luaGetMood);
    setters["mood"] = QV::boundFunction(state, &luaSetMood);
    getters["main"] = QV::boundFunction(state, &luaGetMain);
    getters["place"] = QV::boundFunction(state, &luaGetPlace);
    setters["place"] = QV::boundFunction(state, &luaSetPlace);
    cls["addCustomer"] = QV::boundFunction(state, &luaAddCustomer);
    cls["onInitialized"] = QV::boundFunction(state, &luaOnInitialized);
    cls["resetMoodDropTimer"] = QV::boundFunction(state, &luaResetMoodDropTimer);
    cls["playAnimation"] = QV::boundFunction(state, &luaPlayAnimation);
    QV::bindSetupKeys(cls, {"customers"});
}
