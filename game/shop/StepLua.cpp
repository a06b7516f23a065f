// Step's Lua face: the class "Step" over "LuaObject" with its read-only lists and counts and its
// product calls. The lists are new arrays on every read. A self that is not a Step does nothing
// and returns nil; none raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/shop/Step.h"

namespace {

QV::LuaVar arrayOf(const Step* self, const QV::QVVector<QV::utf8string>& names) {
    QV::LuaVar list = self->getLuaTable().newTable();
    for (const QV::utf8string& name : names) list.appendValue(QV::LuaVar::fromString(list.getState(), name));
    return list;
}

int32_t luaGetNumProductsLeft(Step* self) { return self->numProductsLeft(); }
int32_t luaGetNumProducts(Step* self) { return self->originalProductNames.size(); }
QV::LuaVar luaGetProductNames(Step* self) { return arrayOf(self, self->productNames); }
QV::LuaVar luaGetDeliveredProductNames(Step* self) { return arrayOf(self, self->deliveredProductNames); }
QV::LuaVar luaGetOriginalProductNames(Step* self) { return arrayOf(self, self->originalProductNames); }
int32_t luaCountProduct(Step* self, const QV::utf8string& name) { return self->countProduct(name); }
void luaAddProduct(Step* self, const QV::utf8string& name) { self->addProduct(name); }
// (name) or (name, deliver), the second form gathered into one array; an absent flag is false.
bool luaRemoveProduct(Step* self, const QV::LuaVar& args) {
    if (args.isTable()) return self->removeProduct(args.getIndex(1).toString(), args.getIndex(2).toBool());
    return self->removeProduct(args.toString(), false);
}
void luaDeliverAll(Step* self) { self->deliverAll(); }

}  // namespace

void Step::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, "LuaObject")) QV::LuaObject::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, "LuaObject");
    if (!cls.isTable()) {
        QV::log("Step: the engine scripts did not create the Lua class \"Step\"\n");
        return;
    }
    QV::LuaVar getters = cls.getGettersTable();
    getters["productNames"] = QV::boundFunction(state, &luaGetProductNames);
    getters["numProductsLeft"] = QV::boundFunction(state, &luaGetNumProductsLeft);
    getters["numProducts"] = QV::boundFunction(state, &luaGetNumProducts);
    getters["deliveredProductNames"] = QV::boundFunction(state, &luaGetDeliveredProductNames);
    getters["originalProductNames"] = QV::boundFunction(state, &luaGetOriginalProductNames);
    cls["countProduct"] = QV::boundFunction(state, &luaCountProduct);
    cls["addProduct"] = QV::boundFunction(state, &luaAddProduct);
    cls["removeProduct"] = QV::boundFunction(state, &luaRemoveProduct);
    cls["deliverAll"] = QV::boundFunction(state, &luaDeliverAll);
}
