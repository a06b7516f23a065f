// Step's Lua face: the class "Step" over "LuaObject" with "numProductsLeft" and "productNames".
// A self that is not a Step does nothing and returns nil; none raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/shop/Step.h"

namespace {

int32_t luaGetNumProductsLeft(Step* self) { return self->numProductsLeft(); }
// A new array on every read.
QV::LuaVar luaGetProductNames(Step* self) {
    QV::LuaVar list = self->getLuaTable().newTable();
    for (const QV::utf8string& name : self->productNames) list.appendValue(QV::LuaVar::fromString(list.getState(), name));
    return list;
}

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
}
