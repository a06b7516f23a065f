// Customer's Lua face: the class "Customer" over "KavCharacter"; nothing of its own yet.
#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/shop/Customer.h"

void Customer::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, KavCharacter::kClassName)) KavCharacter::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, KavCharacter::kClassName);
    if (!cls.isTable()) QV::log("Customer: the engine scripts did not create the Lua class \"Customer\"\n");
}
